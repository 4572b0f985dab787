// The daemon's messages in double quotes, as Qt 4's debug stream printed a
// string: the text as it is between the quotes. Qt 5's stream would escape
// quotes, backslashes and control characters (a tab became "\t"). A text
// that ends its line (a trace line, "...\n") is closed before its line end,
// which the message handler writes: a line of its own holding the closing
// quote alone would be a journal entry that says nothing.
#ifndef PORTVANE_QUOTEDDEBUG_H
#define PORTVANE_QUOTEDDEBUG_H

#include <QDebug>
#include <QString>

// For a stream in noquote() mode: qDebug().noquote() << Quoted(text).
inline QString Quoted(const QString& text)
{
    const QString line = text.endsWith(QLatin1Char('\n')) ? text.left(text.size() - 1) : text;
    return QLatin1Char('"') + line + QLatin1Char('"');
}

inline void DebugQuoted(const QString& text)
{
    qDebug().noquote() << Quoted(text);
}

inline void WarnQuoted(const QString& text)
{
    qWarning().noquote() << Quoted(text);
}

#endif
