/*
 * Ends the process through qFatal with the broken rule's line.
 */
#include "fiber/rules.h"

namespace fiber {

void Broken(const char* rule)
{
    qFatal("Strand rule broken: %s", rule);
}

} // namespace fiber
