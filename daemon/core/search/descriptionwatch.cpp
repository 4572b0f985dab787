#include "descriptionwatch.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace {

// Events of one write or copy come together: one look after them.
const int kSettleMs = 200;

quint64 Mix(quint64 hash, quint64 value)
{
    // FNV-1a over the value's bytes.
    for (int i = 0; i < 8; ++i) {
        hash ^= (value >> (8 * i)) & 0xFF;
        hash *= 1099511628211ull;
    }
    return hash;
}

quint64 MixStat(quint64 hash, const QString& path)
{
    const QByteArray name = path.toLocal8Bit();
    for (char c : name)
        hash = Mix(hash, quint64(quint8(c)));
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return Mix(hash, 0);
    hash = Mix(hash, quint64(st.st_ino));
    hash = Mix(hash, quint64(st.st_size));
    hash = Mix(hash, quint64(st.st_mtim.tv_sec));
    hash = Mix(hash, quint64(st.st_mtim.tv_nsec));
    hash = Mix(hash, quint64(st.st_ctim.tv_sec));
    return Mix(hash, quint64(st.st_ctim.tv_nsec));
}

QStringList EntriesUnder(const QString& dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && entries.size() < DescriptionWatch::kMaxEntries)
        entries.append(it.next());
    entries.sort();
    return entries;
}

}

DescriptionWatch::DescriptionWatch()
{
    _settle.setSingleShot(true);
    _settle.setInterval(kSettleMs);
    connect(&_settle, &QTimer::timeout, this, [this] {
        Rearm();
        if (_onChange)
            _onChange();
    });
    const auto changed = [this] {
        if (!_dir.isEmpty())
            _settle.start();
    };
    connect(&_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
}

quint64 DescriptionWatch::StateOf(const QString& typesDir)
{
    quint64 hash = MixStat(14695981039346656037ull, typesDir);
    for (const QString& entry : EntriesUnder(typesDir))
        hash = MixStat(hash, entry);
    return hash;
}

void DescriptionWatch::Watch(const QString& typesDir, quint64 seenState, std::function<void()> onChange)
{
    _onChange = std::move(onChange);
    if (_dir == typesDir)
        return;
    Stop();
    _dir = typesDir;
    Rearm();
    // What changed between that look and the watch's start sent no event.
    if (StateOf(_dir) != seenState)
        _settle.start();
}

void DescriptionWatch::Stop()
{
    _dir.clear();
    _settle.stop();
    const QStringList watched = _watcher.files() + _watcher.directories();
    if (!watched.isEmpty())
        _watcher.removePaths(watched);
}

// A file written anew or replaced by a rename leaves the watch: every entry
// under the folder is watched again after each change.
void DescriptionWatch::Rearm()
{
    if (_dir.isEmpty())
        return;
    const QStringList watched = _watcher.files() + _watcher.directories();
    if (!watched.isEmpty())
        _watcher.removePaths(watched);
    QStringList paths = EntriesUnder(_dir);
    // The folder itself may be missing: its parent tells when it comes.
    paths.prepend(QFileInfo::exists(_dir) ? _dir : QFileInfo(_dir).absolutePath());
    _watcher.addPaths(paths);
}
