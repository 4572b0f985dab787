/*
 * Keeps the function that SetToolkitBound hands over; ToolkitBoundMs calls it, and gives
 * kWithoutCaseMs while none is set.
 */
#include "toolkitbound.h"

namespace tovik {
namespace test {

namespace {

int (*g_leftMs)() = nullptr;

} // namespace

int ToolkitBoundMs()
{
    return g_leftMs ? g_leftMs() : kWithoutCaseMs;
}

void SetToolkitBound(int (*leftMs)())
{
    g_leftMs = leftMs;
}

} // namespace test
} // namespace tovik
