/*
 * Default callbacks that take no data and return false, so a receiver overrides just what it
 * needs.
 */
#include "Format3DS.h"

bool Format3DS::mesh(int, const float*, int, const int*, int, const float*)
{
    return false;
}

bool Format3DS::material(const char*, const float*, const float*, const float*, float, float, const char*)
{
    return false;
}

bool Format3DS::faceDomain(int, const int*, int)
{
    return false;
}
