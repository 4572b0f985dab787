/*
 * Loads shared-library plug-ins from one directory and initializes them in dependency order. The
 * set scans the directory and opens each library as an item, keyed by the name the library
 * reports. Items that fail to open are logged and deleted. Each item resolves its entry points and
 * checks the library's interface version against the set's; on any error it marks itself Failed
 * and unloads. Initializing an item first initializes, through the set, the plug-ins it lists as
 * required, then calls its own init entry.
 */
#include "lumo/lumoplugininterface.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QList>
#include <QStringList>

#include "lumo/lumo.h"
#include "lumo/lumolog.h"

namespace {

const QString kPluginInterfaceUnit = QStringLiteral("lumoplugininterface");

// A plug-in's own symbols take precedence over those already loaded. The
// sanitizer runtimes refuse such libraries, so sanitized builds load
// plainly.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const int kOpenFlags = RTLD_NOW;
#else
const int kOpenFlags = RTLD_NOW | RTLD_DEEPBIND;
#endif

// Plug-ins that left their set (displaced by a later one of the same name,
// or outliving the set) stay loaded, and reachable, until the process ends:
// the list is never destroyed.
QList<LumoPluginItem*>* retainedItems()
{
    static QList<LumoPluginItem*>* const items = new QList<LumoPluginItem*>;
    return items;
}

void logError(QString const& text)
{
    LumoLogStream(LumoLog::defaultLog(), kPluginInterfaceUnit, __LINE__, 1) << text;
}

} // namespace

// --- the set ------------------------------------------------------------------------

LumoPluginInterface::LumoPluginInterface(int interfaceVersion, QString const& directory)
    : _interfaceVersion(interfaceVersion), _directory(directory)
{
    _directory.replace(QLatin1String("${ORIGIN}"), QCoreApplication::applicationDirPath());
    open();
}

LumoPluginInterface::~LumoPluginInterface()
{
    if (!_items.isEmpty())
        retainedItems()->append(_items.values());
}

void LumoPluginInterface::open()
{
    const bool debugBuild = Lumo::isBuiltInDebug();
    const QStringList entries = QDir(_directory).entryList(QDir::Files, QDir::NoSort);
    for (QString const& entry : entries) {
        QString path = _directory + QLatin1Char('/') + entry;
        // In a debug build, both a.so and a_dbg.so resolve to a_dbg.so. The same library is then
        // opened twice, and whichever comes later displaces the other.
        if (!debugBuild) {
            if (path.endsWith(QLatin1String("_dbg.so")))
                continue;
        } else {
            // Drops the last three characters, so for a.so the candidate is a_dbg.so.
            const QString candidate = path.left(path.size() - 3) + QLatin1String("_dbg.so");
            if (QFileInfo(candidate).isFile())
                path = candidate;
        }
        // Files whose names are not library names are skipped without being opened.
        if (!QLibrary::isLibrary(path))
            continue;
        LumoPluginItem* item = new LumoPluginItem(this, path);
        if (item->state() == LumoPluginItem::Failed) {
            logError(QStringLiteral("Plugin open failed: %1").arg(item->error()));
            delete item;
            continue;
        }
        // A later plug-in with a name already present replaces the earlier one. The earlier one is
        // moved to the retained list rather than deleted.
        if (LumoPluginItem* displaced = _items.value(item->name()))
            retainedItems()->append(displaced);
        _items.insert(item->name(), item);
    }
}

int LumoPluginInterface::init()
{
    // Each failure is logged by init(name), and this overall call returns 0 regardless.
    const QStringList names = _items.keys();
    for (QString const& name : names)
        init(name);
    return 0;
}

bool LumoPluginInterface::init(QString const& name)
{
    LumoPluginItem* item = _items.value(name);
    if (!item) {
        logError(QStringLiteral("Failed to init plugin '%1': No plugin by that name found").arg(name));
        return false;
    }
    // The early return also means a requirement shared by several plug-ins is initialized once.
    if (item->state() == LumoPluginItem::Initialised)
        return true;
    LumoLogStream(LumoLog::defaultLog(), kPluginInterfaceUnit, __LINE__, 3)
        << QStringLiteral("Loading plugin '%1': %2").arg(item->name(), item->filePath());
    if (!item->init()) {
        logError(QStringLiteral("Plugin '%1' error: %2").arg(item->name(), item->error()));
        return false;
    }
    return true;
}

// --- one plug-in ----------------------------------------------------------------------

LumoPluginItem::LumoPluginItem(LumoPluginInterface* owner, QString const& filePath)
    : _owner(owner),
      _filePath(filePath),
      _state(Opened),
      _handle(nullptr),
      _initEntry(nullptr),
      _cleanupEntry(nullptr),
      _nameEntry(nullptr),
      _requiredEntry(nullptr),
      _versionEntry(nullptr)
{
    open();
}

LumoPluginItem::~LumoPluginItem()
{
    close();
}

void* LumoPluginItem::resolve(char const* symbol, bool required)
{
    // dlerror is cleared first so that any error read after a null result belongs to this lookup.
    // A missing optional symbol sets no error.
    dlerror();
    void* entry = dlsym(_handle, symbol);
    if (!entry && required) {
        char const* text = dlerror();
        setError(text ? QString::fromLocal8Bit(text) : QStringLiteral("%1: null symbol").arg(QLatin1String(symbol)));
    }
    return entry;
}

void LumoPluginItem::open()
{
    // RTLD_NOW makes unresolved symbols fail here rather than at first use.
    _handle = dlopen(QFile::encodeName(_filePath).constData(), kOpenFlags);
    if (!_handle) {
        setError(QString::fromLocal8Bit(dlerror()));
        return;
    }
    // The three required entry points are resolved in order, and the first missing one ends the
    // open. resolve has already set the error and unloaded the library.
    if (!(_nameEntry = reinterpret_cast<NameEntry>(resolve("__lumoplugin_name", true))) ||
        !(_versionEntry = reinterpret_cast<VersionEntry>(resolve("__lumoplugin_version", true))) ||
        !(_initEntry = reinterpret_cast<InitEntry>(resolve("__lumoplugin_init", true))))
        return;
    _requiredEntry = reinterpret_cast<RequiredEntry>(resolve("__lumoplugin_required", false));
    _cleanupEntry = reinterpret_cast<CleanupEntry>(resolve("__lumoplugin_cleanup", false));

    const int version = _versionEntry();
    // A version mismatch marks the item Failed, so the set deletes it and never maps it by name.
    if (version != _owner->interfaceVersion()) {
        setError(QStringLiteral("Interface version mismatch.  Expected %1, got %2")
                     .arg(_owner->interfaceVersion())
                     .arg(version));
        return;
    }
    _name = QString::fromLatin1(_nameEntry());
    if (_name.isEmpty())
        setError(QStringLiteral("Plugin has no name."));
}

bool LumoPluginItem::init()
{
    if (_state == Failed)
        return false;
    if (_state == Initialised)
        return true;
    // The state is set before requirements are walked. A requirement cycle therefore returns true
    // at the repeated item instead of recursing forever. For A requiring B and B requiring A, B's
    // init entry runs before A's.
    _state = Initialised;
    // A null list is taken as no requirement.
    char const* const* required = _requiredEntry ? _requiredEntry() : nullptr;
    // The list ends at a null pointer.
    for (; required && *required; ++required) {
        const QString name = QString::fromLatin1(*required);
        // A missing or failing requirement fails this item too, and unloads it.
        if (!_owner->init(name)) {
            setError(QStringLiteral("Failed to init required plugin '%1'").arg(name));
            return false;
        }
    }
    // The init entry reports failure by returning zero.
    if (_initEntry() == 0) {
        setError(QStringLiteral("Initialize failed"));
        return false;
    }
    return true;
}

void LumoPluginItem::setError(QString const& text)
{
    // Every failure passes through here, so a Failed item holds no library handle.
    _state = Failed;
    _error = text;
    close();
}

void LumoPluginItem::close()
{
    if (_handle) {
        dlclose(_handle);
        _handle = nullptr;
    }
}
