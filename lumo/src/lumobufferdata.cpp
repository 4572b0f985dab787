/*
 * Holds one byte block from a settable allocator, or from the Lumo pool when none is set, with a
 * used size that can move up to its capacity. A mutex-guarded total keeps the summed capacity of
 * all live blocks.
 */
#include "lumo/lumobufferdata.h"

#include "lumobufferdata_p.h"

#include <atomic>
#include <cstring>

#include <QMutex>
#include <QMutexLocker>

#include "lumo/lumo.h"
#include "lumo/lumolog.h"

namespace {

const QString kBufferDataUnit = QStringLiteral("lumobufferdata");

QMutex gCounterMutex;
qint64 gBytesInUse = 0;

// Null means Lumo::poolAllocate is used.
std::atomic<LumoBufferAllocator> gAllocator{nullptr};

void count(qint64 delta)
{
    QMutexLocker lock(&gCounterMutex);
    gBytesInUse += delta;
}

} // namespace

void lumoBufferSetAllocator(LumoBufferAllocator allocator)
{
    gAllocator = allocator;
}

LumoBufferData::LumoBufferData(unsigned int size, unsigned int userValue)
    : allocation(nullptr), data(nullptr), size(size), capacity(size), userValue(userValue)
{
    // A zero-size buffer allocates nothing and is not counted.
    if (capacity == 0)
        return;
    const LumoBufferAllocator allocate = gAllocator.load();
    allocation = allocate ? allocate(capacity) : Lumo::poolAllocate(capacity);
    // On failure the buffer is left empty and uncounted, so its destructor subtracts 0.
    if (!allocation) {
        lumoLogOutput(1, kBufferDataUnit, __LINE__, "LumoBuffer allocate of %zd bytes failed\n", size_t(capacity));
        this->size = 0;
        capacity = 0;
        return;
    }
    data = static_cast<unsigned char*>(allocation);
    count(capacity);
}

LumoBufferData::~LumoBufferData()
{
    Lumo::poolFree(allocation);
    count(-qint64(capacity));
}

qint64 LumoBufferData::bytesInUse()
{
    QMutexLocker lock(&gCounterMutex);
    return gBytesInUse;
}

bool LumoBufferData::setSize(unsigned int n)
{
    // Size may move anywhere within capacity, and the bytes themselves are not touched.
    if (n > capacity) {
        lumoLogOutput(1, kBufferDataUnit, __LINE__, "Can't set buffer size to 0x%X, capacity is only 0x%X\n", n,
                      capacity);
        return false;
    }
    size = n;
    return true;
}

bool LumoBufferData::copyFromExtBuffer(void const* src, unsigned int n)
{
    if (n > capacity)
        return false;
    // Skipping a zero count keeps a null pointer from ever reaching memcpy.
    if (n)
        memcpy(data, src, n);
    return true;
}

bool LumoBufferData::copyToExtBuffer(void* dst, unsigned int n)
{
    if (n > capacity)
        return false;
    if (n)
        memcpy(dst, data, n);
    return true;
}
