// The bound of a wait that has none of its own in the product: what it
// waits for surely comes, or the process it waits on ends, so only a hang
// outlasts it, and the case's own time-out (tovik_add_test's TIMEOUT) is
// the guard. A wait the product bounds takes the product's bound instead.
#ifndef TOVIK_TEST_CASEBOUND_H
#define TOVIK_TEST_CASEBOUND_H

#ifndef TOVIK_CASE_TIMEOUT_S
#error "a test program made by tovik_add_test knows its case time-out"
#endif

namespace tovik {
namespace test {

constexpr int kCaseTimeOutMs = TOVIK_CASE_TIMEOUT_S * 1000;

} // namespace test
} // namespace tovik

#endif
