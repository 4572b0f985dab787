// Built into each test program by tovik_add_test: the toolkit's own waits
// end with what is left of the running case's time-out, as the program's
// do.
#include "casebound.h"
#include "toolkitbound.h"

namespace {

const bool kToolkitBoundByTheCase = (tovik::test::SetToolkitBound(&tovik::test::CaseLeftMs), true);

} // namespace
