// The bound of a wait that has none of its own in the product: what it
// waits for surely comes, or the process it waits on ends, so only a hang
// outlasts it, and the case's own time-out (tovik_add_test's TIMEOUT) is
// the guard. The toolkit's own waits end with it too (toolkitbound.h). A
// wait the product bounds takes the product's bound instead, from the
// product's header.
#ifndef TOVIK_TEST_CASEBOUND_H
#define TOVIK_TEST_CASEBOUND_H

#include <gtest/gtest.h>

#include <chrono>

#ifndef TOVIK_CASE_TIMEOUT_S
#error "a test program made by tovik_add_test knows its case time-out"
#endif

namespace tovik {
namespace test {

constexpr int kCaseTimeOutMs = TOVIK_CASE_TIMEOUT_S * 1000;

// What is left of the running case's time-out, less its last tenth, which
// is left for the case to say why it failed and to stop what it started.
inline int CaseLeftMs()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const long long ran = info ? now - static_cast<long long>(info->result()->start_timestamp()) : 0;
    const long long left = kCaseTimeOutMs - kCaseTimeOutMs / 10 - ran;
    return left > 0 ? int(left) : 0;
}

} // namespace test
} // namespace tovik

#endif
