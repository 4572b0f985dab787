// The bound of the toolkit's own waits for what surely comes (a program
// serving, a link made, a dump's end, a converter taken): only a hang
// outlasts it. In a test program it is what is left of the running case's
// time-out (casebound.h; tovik_add_test builds casebound.cpp into each
// test program, which hands it over here as the program starts); in a
// program without cases (a benchmark), kWithoutCaseMs.
#ifndef TOVIK_TEST_TOOLKITBOUND_H
#define TOVIK_TEST_TOOLKITBOUND_H

namespace tovik {
namespace test {

// A test's case time-out where tovik_add_test is given none: the guard a
// benchmark's waits get too.
constexpr int kWithoutCaseMs = 120 * 1000;

int ToolkitBoundMs();
// What ToolkitBoundMs returns from now on.
void SetToolkitBound(int (*leftMs)());

} // namespace test
} // namespace tovik

#endif
