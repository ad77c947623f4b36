/*
 * Defines rule() as 1, including nothing beyond its own header.
 */
#include "logic/Rule.h"

int rule()
{
    return 1;
}
