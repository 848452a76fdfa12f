#ifndef KELVANE_SATURATEDINT_H
#define KELVANE_SATURATEDINT_H

#include <climits>
#include <cmath>

// Truncates towards zero, holding the result to the int range; NaN gives 0.
// Files and scripts may hand in any value, and converting one outside the
// range is undefined.
inline int saturatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0)
        return INT_MAX;
    if (value <= -2147483649.0)
        return INT_MIN;
    return int(value);
}

#endif
