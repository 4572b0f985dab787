/*
 * Maps a playlist's overall frame numbers to its entries. Each entry holds a name, a description
 * and a frame count. A frame number resolves to an entry plus an offset inside it. Sums are kept
 * in 64 bits and clamped to int range, so large counts cannot wrap.
 */
#include "lumo/lumoplaylist.h"

#include "lumosaturate_p.h"

bool LumoPlayListEntryData::operator==(LumoPlayListEntryData const& other) const
{
    return name == other.name && desc == other.desc && frameCount == other.frameCount;
}

LumoPlayListEntry::LumoPlayListEntry(QString const& name, QVariant const& desc, int frameCount)
{
    (*this)->name = name;
    (*this)->desc = desc;
    (*this)->frameCount = frameCount;
}

bool LumoPlayListEntry::isValid() const
{
    LumoPlayListEntryData const& e = **this;
    // An entry with zero or negative frames is invalid.
    return !e.name.isEmpty() && e.desc.isValid() && e.frameCount >= 1;
}

int LumoPlayList::length() const
{
    qint64 total = 0;
    for (LumoPlayListEntry const& entry : *this)
        total += entry->frameCount;
    return lumoSaturate(total);
}

int LumoPlayList::firstFrameOfEntry(int index) const
{
    if (index < 0 || index >= size())
        return -1;
    qint64 first = 0;
    for (int i = 0; i < index; ++i)
        first += at(i)->frameCount;
    return lumoSaturate(first);
}

LumoPlayListIndex LumoPlayList::indexOfFrameNumber(int fnum) const
{
    qint64 r = fnum;
    for (int i = 0; i < size(); ++i) {
        LumoPlayListEntry const& entry = at(i);
        // Each entry's count is subtracted until the remainder fits. With counts 10 and 5, frame
        // 12 gives entry 1, offset 2. A negative fnum lands in entry 0 with a negative offset. A
        // frame past the end returns a default index.
        if (r < entry->frameCount) {
            LumoPlayListIndex index;
            index->playList = *this;
            index->entry = entry;
            index->entryIndex = i;
            index->offset = int(r);
            return index;
        }
        r -= entry->frameCount;
    }
    return LumoPlayListIndex();
}

bool LumoPlayListIndexData::operator==(LumoPlayListIndexData const& other) const
{
    return playList == other.playList && entry == other.entry && entryIndex == other.entryIndex &&
           offset == other.offset;
}
