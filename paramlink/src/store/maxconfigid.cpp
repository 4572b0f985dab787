/*
 * Gives the same constant on every call; nothing here reads a table or a store.
 */
#include "paramlink/maxconfigid.h"

int GetMaxConfigID()
{
    return 10;
}
