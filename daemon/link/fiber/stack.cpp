/*
 * Maps each fiber stack with one page more than its usable size and makes the lowest page
 * inaccessible, so the usable region starts one page above the mapping.
 */
#include "fiber/stack.h"

#include <QtGlobal>

#include <sys/mman.h>
#include <unistd.h>

namespace fiber {

namespace {

std::size_t PageSize()
{
    // sysconf runs once; the static keeps the page size for every later stack.
    static const std::size_t size = std::size_t(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

Stack::Stack()
{
    const std::size_t guard = PageSize();
    _mapping = ::mmap(nullptr, kSize + guard, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (_mapping == MAP_FAILED || ::mprotect(_mapping, guard, PROT_NONE) != 0)
        qFatal("Cannot map a stack of %zu bytes for a fiber", kSize);
    _base = static_cast<char*>(_mapping) + guard;
    Unpoison(_base, kSize);
}

Stack::~Stack()
{
    // Poison left by earlier frames goes before the memory is unmapped.
    Unpoison(_base, kSize);
    ::munmap(_mapping, kSize + PageSize());
}

} // namespace fiber
