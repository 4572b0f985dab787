/*
 * Keeps a queue of frames ahead of a play position in a LumoStream (behind it, with negative
 * speed), issuing asynchronous reads or writes through the stream and matching their completions
 * back by token. In read mode engage() fills the cache from _requestPosition up to _cacheSize, and
 * readIsDone appends only the frame whose number matches _expectedPosition; read() hands frames
 * out and moves _position. In write mode write() queues frames and writeLoop() passes them to the
 * stream. Each request carries a token made of a generation count and a record index, so
 * completions of requests issued before setStream, a stream's destruction or abandonRequests are
 * recognised and ignored.
 */
#include "lumo/lumostreamcache.h"

#include <climits>
#include <cmath>

#include "lumo/lumolog.h"
#include "lumo/lumostream.h"
#include "lumo/lumotimecode.h"

namespace {

const QString kStreamCacheUnit = QStringLiteral("lumostreamcache");
// Size of the fixed record pool and the starting value of _maxPending; raising _maxPending above
// it never lets more than 16 reads out, as readLoop also needs a free record.
const int kRecords = 16;
// Index part of a request's user pointer; writes carry no record.
const quintptr kIndexBits = 8;
// Write tokens use this index; it lies past the 16 records, so recordOf never maps a write
// completion to a record.
const quintptr kWriteIndex = 0xFF;

// Truncation toward zero, held to the int range (NaN gives 0).
int toFrameNumber(double position)
{
    if (std::isnan(position))
        return 0;
    if (position >= double(INT_MAX))
        return INT_MAX;
    if (position <= double(INT_MIN))
        return INT_MIN;
    return int(position);
}

void logFailed(QByteArray const& statement)
{
    lumoLogOutput(2, kStreamCacheUnit, __LINE__, "FAILED: %s\n", statement.constData());
}

// The stream's signals the cache follows; completions of reads and writes
// always come through the event loop.
struct StreamLink {
    char const* signal;
    char const* slot;
    Qt::ConnectionType type;
};

const StreamLink kStreamLinks[] = {
    {SIGNAL(openIsDone(int, const LumoError &)), SLOT(openIsDone(int, const LumoError &)), Qt::AutoConnection},
    {SIGNAL(closeIsDone()), SLOT(closeIsDone()), Qt::AutoConnection},
    {SIGNAL(readIsDone(int, const LumoFrame &, const LumoError &, void *)),
     SLOT(readIsDone(int, const LumoFrame &, const LumoError &, void *)), Qt::QueuedConnection},
    {SIGNAL(writeIsDone(int, const LumoError &, void *)), SLOT(writeIsDone(int, const LumoError &, void *)),
     Qt::QueuedConnection},
    {SIGNAL(destroyed(QObject *)), SLOT(streamDestroyed(QObject *)), Qt::AutoConnection},
};

} // namespace

// Bookkeeping for one issued read: the frame number asked for (possibly outside the stream), its
// offset timecode and whether the record is in use; index is fixed at construction and goes into
// the request token.
struct LumoStreamCache::ReadMetadata {
    bool active = false;
    bool outsideStream = false;
    qint32 position = 0;
    LumoTimecode timecode;
    qint32 pendingAtIssue = 0;
    int index = 0; // place among the records
};

LumoStreamCache::LumoStreamCache(QObject* parent)
    : QObject(parent),
      _stream(nullptr),
      _maxPending(kRecords),
      _pending(0),
      _cacheSize(1),
      _position(0.0),
      _expectedPosition(0.0),
      _requestPosition(0.0),
      _speed(1.0),
      _readOutsideStream(false),
      _generation(1)
{
    // Every record lives in _records for the object's lifetime, is deleted in the destructor, and
    // starts out in _freeRecords.
    for (int i = 0; i < _maxPending; ++i) {
        ReadMetadata* record = new ReadMetadata;
        record->index = i;
        _records.append(record);
        _freeRecords.append(record);
    }
}

LumoStreamCache::~LumoStreamCache()
{
    qDeleteAll(_records);
}

// --- request tokens -------------------------------------------------------------

void* LumoStreamCache::token(int recordIndex) const
{
    // Generation in the upper bits, record index in the low 8 bits: generation 3 and index 5 give
    // 0x305. _generation starts at 1, so a token is never null.
    return reinterpret_cast<void*>((_generation << kIndexBits) | quintptr(recordIndex));
}

bool LumoStreamCache::isCurrent(void* token) const
{
    // A token is current only if it was made since the last abandonRequests; its index bits are
    // shifted out before comparing.
    return (reinterpret_cast<quintptr>(token) >> kIndexBits) == _generation;
}

LumoStreamCache::ReadMetadata* LumoStreamCache::recordOf(void* token) const
{
    if (!token || !isCurrent(token))
        return nullptr;
    // Masks the low 8 bits; an index past the records, such as the write index, gives null.
    const quintptr index = reinterpret_cast<quintptr>(token) & ((quintptr(1) << kIndexBits) - 1);
    return index < quintptr(_records.size()) ? _records.at(int(index)) : nullptr;
}

void LumoStreamCache::abandonRequests()
{
    // Forgets every request in flight: the counter restarts, all records return to the free list,
    // and the generation bump makes their completions fail isCurrent, so readIsDone and
    // writeIsDone do not decrement _pending for them a second time.
    _pending = 0;
    for (ReadMetadata* record : _records)
        record->active = false;
    _freeRecords = _records;
    ++_generation;
}

void LumoStreamCache::giveBack(ReadMetadata* record)
{
    // Keeps each record at most once in the free list, so a record already returned is not handed
    // out twice.
    if (!_freeRecords.contains(record))
        _freeRecords.append(record);
}

// --- position ---------------------------------------------------------------------

bool LumoStreamCache::atStartOfStream() const
{
    if (!_stream)
        return true;
    return toFrameNumber(_position) < _stream->info()->firstFrameNumber;
}

bool LumoStreamCache::atEndOfStream() const
{
    if (!_stream)
        return true;
    const LumoStreamInfo info = _stream->info();
    // A stream with no frame count is never at its end.
    if (info->frameCount == 0)
        return false;
    // Example: first frame 10 and count 100: position 110 gives 100 >= 100, the end; 109 does not.
    return qint64(toFrameNumber(_position)) - info->firstFrameNumber >= info->frameCount;
}

LumoFrame LumoStreamCache::peek() const
{
    return _frames.isEmpty() ? LumoFrame() : _frames.first();
}

LumoFrame LumoStreamCache::read()
{
    if (_frames.isEmpty())
        return LumoFrame();
    const LumoFrame frame = _frames.takeFirst();
    // _gaps runs parallel to _frames; each entry counts failed frames lying right after that
    // frame, which the position steps over too. With gap 2 and speed 1 the position moves by 3.
    const int gap = _gaps.takeFirst();
    for (int i = 0; i <= gap; ++i)
        _position += _speed;
    // Taking a frame frees cache room, so more requests may go out.
    engage();
    return frame;
}

void LumoStreamCache::write(LumoFrame const& frame)
{
    _frames.append(frame);
    // A written frame has no gap; the position advances one step per frame queued.
    _gaps.append(0);
    _position += _speed;
    engage();
}

void LumoStreamCache::seek(int fnum)
{
    if (!_stream || _position == double(fnum))
        return;
    const int current = toFrameNumber(_position);
    // Distance to the target in the playing direction, so with negative speed moving backwards
    // counts as positive.
    const qint64 d = _speed > 0 ? qint64(fnum) - current : qint64(current) - fnum;
    // Fast path when read-only, at unit speed, with the target inside the cached frames ahead.
    // Example: position 10, speed 1, five frames cached, seek(13) gives d = 3 and consumes three
    // frames instead of dropping the cache.
    if (_stream->mode() == Lumo::ReadOnly && (_speed == 1.0 || _speed == -1.0) && d >= 1 && d < _frames.size()) {
        // The frames up to fnum are in the cache already. A failed frame
        // skipped on the way can carry the position past fnum.
        for (qint64 i = 0; i < d; ++i) {
            const int at = toFrameNumber(_position);
            if (_speed > 0 ? at >= fnum : at <= fnum)
                break;
            read();
        }
        engage();
        return;
    }
    // Otherwise jump: drop the cache and restart the request and expected positions at fnum.
    _position = fnum;
    clear();
    engage();
}

void LumoStreamCache::seekToFirstFrame()
{
    if (_stream)
        seek(_stream->info()->firstFrameNumber);
}

void LumoStreamCache::seekToLastFrame()
{
    if (!_stream)
        return;
    const LumoStreamInfo info = _stream->info();
    // The last frame is first + count - 1, computed in 64 bits and held to the int range; first 0
    // and count 100 give 99.
    seek(int(qBound(qint64(INT_MIN), qint64(info->firstFrameNumber) + info->frameCount - 1, qint64(INT_MAX))));
}

// --- refill -----------------------------------------------------------------------

void LumoStreamCache::engage()
{
    // Nothing is issued while the request limit is reached, without a stream or while it closes;
    // modes other than read-only and write-only issue nothing.
    if (_pending >= _maxPending || !_stream || _stream->state() == LumoStream::Closing)
        return;
    if (_stream->mode() == Lumo::ReadOnly)
        readLoop();
    else if (_stream->mode() == Lumo::WriteOnly)
        writeLoop();
}

void LumoStreamCache::readLoop()
{
    const LumoStreamInfo info = _stream->info();
    const int count = info->frameCount;
    // Stops once the cache holds _cacheSize frames, the request limit is reached or no record is
    // free.
    while (_frames.size() < _cacheSize && _pending < _maxPending && !_freeRecords.isEmpty()) {
        const int n = toFrameNumber(_requestPosition);
        // Frame numbers below 0 or at or past frameCount are outside; unless
        // setReadOutsideStream(true) was called, the loop stops there and the request position
        // stays put.
        const bool outside = n < 0 || n >= count;
        if (outside && !_readOutsideStream)
            return;

        LumoTimecode timecode = info->timecode;
        // The stream's timecode moved forward by n frames: a timecode at frame 100 and n = 5 give
        // 105. Outside the int range the stream's timecode is kept unchanged.
        const qint64 labelled = qint64(n) + timecode->frameNumber();
        if (labelled >= INT_MIN && labelled <= INT_MAX)
            timecode->setFromFrameNumber(int(labelled), timecode->fps, timecode->isDropFrame());

        ReadMetadata* record = _freeRecords.takeFirst();
        record->position = n;
        record->outsideStream = outside;
        record->timecode = timecode;
        record->active = true;
        record->pendingAtIssue = _pending;
        ++_pending;
        // An outside frame number reads the nearest stream frame, first or last, in its place;
        // readIsDone later relabels it.
        _stream->read(n < 0 ? 0 : n >= count ? count - 1 : n, token(record->index));
        _requestPosition += _speed;
    }
}

void LumoStreamCache::writeLoop()
{
    while (!_frames.isEmpty()) {
        const LumoFrame frame = _frames.takeFirst();
        _gaps.removeFirst();
        // Each write goes to the frame number at _requestPosition with the write-index token;
        // writes take no record, so the pool does not limit them.
        _stream->write(toFrameNumber(_requestPosition), frame, token(int(kWriteIndex)));
        ++_pending;
        _requestPosition += _speed;
        // Stops at the limit; the remaining frames stay cached for the next engage.
        if (_pending >= _maxPending)
            return;
    }
}

// --- completions ------------------------------------------------------------------

void LumoStreamCache::skipExpected()
{
    // Called when the expected frame failed: expected moves past it. If frames are cached, the
    // last one's gap grows so read() later steps over the failed frame; with none cached, the
    // position itself moves.
    _expectedPosition += _speed;
    if (_gaps.isEmpty())
        _position += _speed; // the application had reached the failed frame
    else
        ++_gaps.last();
}

void LumoStreamCache::readIsDone(int, LumoFrame const& f, LumoError const&, void* pdata)
{
    ReadMetadata* record = recordOf(pdata);
    // Stale token from an earlier generation: abandonRequests already zeroed _pending, so it is
    // not decremented again.
    if (!record) {
        engage();
        return;
    }
    if (_pending > 0)
        --_pending;
    // Only the frame at the expected position is taken, keeping cached frames in order; any other
    // completion is dropped without moving the expected position.
    const bool expected = record->position == toFrameNumber(_expectedPosition);
    // A frame is dropped when it is not the expected one, lies outside the stream while outside
    // reads are off, has no images, or its record is no longer active.
    const bool accepted = expected && !(record->outsideStream && !_readOutsideStream) && !f->images.isEmpty() &&
                          record->active;
    if (!accepted) {
        // An expected frame that failed is skipped so the following frames can still be accepted.
        if (expected && record->active)
            skipExpected();
        giveBack(record);
        engage();
        return;
    }
    LumoFrame frame = f;
    // A substituted frame from outside the stream gets the requested frame number, the offset
    // timecode and true under metadata keys 1, 12 and 26.
    if (record->outsideStream) {
        static const int registered = qRegisterMetaType<LumoTimecode>("LumoTimecode");
        Q_UNUSED(registered);
        frame.setMetadata(1, record->position);
        frame.setMetadata(12, QVariant::fromValue(record->timecode));
        frame.setMetadata(26, true);
    }
    _frames.append(frame);
    _gaps.append(0);
    _expectedPosition += _speed;
    emit ready();
    giveBack(record);
    engage();
}

void LumoStreamCache::writeIsDone(int pos, LumoError const& err, void* pdata)
{
    // Null tokens pass; tokens from an earlier generation only trigger a refill.
    if (pdata && !isCurrent(pdata)) {
        engage();
        return;
    }
    const int wasPending = _pending;
    if (_pending > 0)
        --_pending;
    // A completion counts only when something was pending and it matches the expected frame
    // number; only then is an error reported and ready() emitted, the latter while the cache has
    // room.
    if (wasPending != 0 && toFrameNumber(_expectedPosition) == pos) {
        _expectedPosition += _speed;
        if (err != 0)
            emit error(pos, err);
        if (_frames.size() < _cacheSize)
            emit ready();
    }
    engage();
}

// --- settings ---------------------------------------------------------------------

void LumoStreamCache::clear()
{
    _frames.clear();
    _gaps.clear();
    // Requests already in flight are not withdrawn here; the expected and request positions both
    // restart at the current position.
    _expectedPosition = _position;
    _requestPosition = _position;
    engage();
}

void LumoStreamCache::reset()
{
    seekToFirstFrame();
}

void LumoStreamCache::setSpeed(double val)
{
    // Cached frames were fetched with the old step, so a new speed drops them.
    if (val == _speed)
        return;
    _speed = val;
    clear();
}

void LumoStreamCache::setCacheSize(int val)
{
    _cacheSize = val;
}

void LumoStreamCache::setMaxPending(int val)
{
    // Values below 1 are ignored; a larger limit may issue requests at once.
    if (val < 1 || val == _maxPending)
        return;
    _maxPending = val;
    engage();
}

void LumoStreamCache::setReadOutsideStream(bool val)
{
    _readOutsideStream = val;
}

void LumoStreamCache::pushCachedToPending(int count)
{
    if (_frames.isEmpty())
        return;
    const int remembered = _maxPending;
    // Raises the limit for one engage so up to count more requests go out (all cached frames when
    // count is 0), then restores it. Example: 2 pending, 5 cached and count 0 give a limit of 7.
    _maxPending = _pending + (count != 0 ? count : _frames.size());
    engage();
    _maxPending = remembered;
}

// --- the stream -------------------------------------------------------------------

void LumoStreamCache::setStream(LumoStream* stm)
{
    // Old tokens are invalidated first, so completions from the previous stream are ignored.
    abandonRequests();
    if (_stream) {
        // The previous stream is synced before its connections are cut in both directions.
        _stream->sync();
        if (!disconnect(_stream, nullptr, this, nullptr))
            logFailed("disconnect(stm, 0, this, 0)");
        if (!disconnect(this, nullptr, _stream, nullptr))
            logFailed("disconnect(this, 0, stm, 0)");
    }
    _stream = stm;
    if (stm) {
        for (StreamLink const& link : kStreamLinks) {
            const bool queued = link.type == Qt::QueuedConnection;
            if (!connect(stm, link.signal, this, link.slot, link.type))
                logFailed(QByteArray("connect(stm, SIGNAL(") + (link.signal + 1) + "), this, SLOT(" + (link.slot + 1) +
                          ")" + (queued ? ", Qt::QueuedConnection" : "") + ")");
        }
        // Treated as an open completion, so the position starts at the stream's first frame.
        openIsDone(stm->mode(), 0);
    }
    clear();
    engage();
}

void LumoStreamCache::openIsDone(int, LumoError const&)
{
    _pending = 0;
    _position = _stream ? _stream->info()->firstFrameNumber : 0;
    clear();
}

void LumoStreamCache::closeIsDone()
{
    _pending = 0;
    _position = 0.0;
    clear();
}

void LumoStreamCache::streamDestroyed(QObject*)
{
    // The stream is gone: requests in flight are abandoned, and clear() leaves an empty cache
    // since engage does nothing without a stream.
    _stream = nullptr;
    abandonRequests();
    clear();
}
