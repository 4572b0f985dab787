/*
 * Plays a playlist as one read-only stream. open checks the list, opens the first entry's engine
 * and reports the frame count of the whole list. Each read maps the overall frame number to an
 * entry and an offset, and swaps in that entry's engine when the entry changes. Only one entry
 * engine exists at a time; it is owned here and deleted when the entry switches or the stream
 * closes.
 */
#include "lumo/lumoplaylistengine.h"

#include <cerrno>

#include "lumo/lumo.h"
#include "lumo/lumolog.h"

namespace {

const QString kPlayListEngineUnit = QStringLiteral("lumoplaylistengine");

} // namespace

LumoPlayListEngine::LumoPlayListEngine(QObject* parent)
    : LumoStreamEngine(parent), _entryEngine(nullptr), _totalFrameCount(0)
{
}

LumoPlayListEngine::~LumoPlayListEngine()
{
    close();
}

LumoError LumoPlayListEngine::open(QVariant const& desc, int mode, LumoStreamInfo& info)
{
    if (mode != Lumo::ReadOnly) {
        lumoLogOutput(1, kPlayListEngineUnit, __LINE__, "Open mode %d invalid.  Can only open playlist in ReadOnly\n",
                      mode);
        return EINVAL;
    }
    static const int listType = qRegisterMetaType<LumoPlayList>("LumoPlayList");
    Q_UNUSED(listType);
    _playList = qvariant_cast<LumoPlayList>(desc);
    _totalFrameCount = _playList.length();
    // An empty list, or one whose counts add to zero, is rejected.
    if (_totalFrameCount == 0) {
        lumoLogOutput(1, kPlayListEngineUnit, __LINE__, "Playlist is empty\n");
        return EINVAL;
    }
    if (!entryOpen(0))
        return EINVAL;
    // The reported info is the first entry's, except the frame count, which is the total over all
    // entries.
    info = _entryInfo;
    info->frameCount = _totalFrameCount;
    return 0;
}

void LumoPlayListEngine::close()
{
    entryClose();
}

bool LumoPlayListEngine::entryOpen(int index)
{
    entryClose();
    // _currentEntry is set before validation. After a failed open, later reads of this same entry
    // do not retry and get EINVAL, because no engine is left.
    _currentEntry = _playList.at(index);
    if (!_currentEntry.isValid()) {
        lumoLogOutput(1, kPlayListEngineUnit, __LINE__, "Entry %d is invalid\n", index);
        return false;
    }
    QVariant const& desc = _currentEntry.constData()->desc;
    _entryEngine = lumoStreamEngineCreateForDesc(desc, this);
    if (!_entryEngine) {
        lumoLogOutput(1, kPlayListEngineUnit, __LINE__, "Engine create failed for entry %d\n", index);
        return false;
    }
    // Read-only opens get a fresh value to describe the source in.
    _entryInfo = LumoStreamInfo();
    const LumoError result = _entryEngine->open(desc, Lumo::ReadOnly, _entryInfo);
    if (result == 0)
        return true;
    lumoLogOutput(1, kPlayListEngineUnit, __LINE__, "Open failed with %d for entry %d\n", result, index);
    delete _entryEngine;
    _entryEngine = nullptr;
    return false;
}

void LumoPlayListEngine::entryClose()
{
    if (!_entryEngine)
        return;
    _entryEngine->close();
    delete _entryEngine;
    _entryEngine = nullptr;
}

LumoError LumoPlayListEngine::read(int fnum, LumoFrame& frame)
{
    const LumoPlayListIndex idx = _playList.indexOfFrameNumber(fnum);
    // Rejects frames outside the list (the default index) and the negative offset produced by a
    // negative frame number.
    if (idx->entryIndex < 0 || idx->offset < 0 || !idx->entry.isValid() || idx->playList.isEmpty())
        return EINVAL;
    // Reads within the current entry reuse its engine. A failed switch leaves no engine, which the
    // next check catches.
    if (idx->entry != _currentEntry)
        entryOpen(idx->entryIndex);
    if (!_entryEngine)
        return EINVAL;
    // The entry engine sees the offset within its own entry, not the overall frame number.
    const LumoError result = _entryEngine->read(idx->offset, frame);
    if (result != 0)
        return result;
    static const int indexType = qRegisterMetaType<LumoPlayListIndex>("LumoPlayListIndex");
    Q_UNUSED(indexType);
    // The index is attached to the frame so its receiver can tell which entry and offset produced
    // it.
    frame.setMetadata(18, QVariant::fromValue(idx));
    return 0;
}

// Playlists open only read-only, so writing is never supported.
LumoError LumoPlayListEngine::write(int, LumoFrame const&)
{
    return EOPNOTSUPP;
}

LumoError LumoPlayListEngine::flush()
{
    return 0;
}
