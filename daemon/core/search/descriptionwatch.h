// Watches the hardware description files while a converter waits for them:
// State() is a cheap fingerprint of the types folder (each entry's name,
// size, times and inode), and Changed() follows any change under it
// (inotify), a burst of changes once.
#ifndef PORTVANE_DESCRIPTIONWATCH_H
#define PORTVANE_DESCRIPTIONWATCH_H

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class DescriptionWatch : public QObject {
    Q_OBJECT
public:
    // Entries looked at, at most: the shipped folder has about 50.
    static constexpr int kMaxEntries = 4096;

    DescriptionWatch();

    // The fingerprint of the folder and everything under it as it stands.
    static quint64 StateOf(const QString& typesDir);

    // Watches typesDir (and what lies under it now) until Stop; onChange
    // runs on the event loop after a change, also after one made since the
    // folder stood at seenState (StateOf), before the watch began.
    void Watch(const QString& typesDir, quint64 seenState, std::function<void()> onChange);
    void Stop();
    bool IsWatching() const { return !_dir.isEmpty(); }

private:
    void Rearm();

    QString _dir;
    std::function<void()> _onChange;
    QFileSystemWatcher _watcher;
    QTimer _settle;
};

#endif
