/*
 * Defines rule() as 2 and includes a look header too.
 */
#include "logic/Rule.h"
#include "look/Look.h"

int rule()
{
    return 2;
}
