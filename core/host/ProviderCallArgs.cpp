/*
 * Frees the array of argument values along with the pack.
 */
#include "ProviderCallArgs.h"

ProviderCallArgs::~ProviderCallArgs()
{
    delete[] values;
    values = nullptr;
}
