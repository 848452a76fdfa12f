#ifndef KELVANE_INTRANGE_H
#define KELVANE_INTRANGE_H

#include <QtGlobal>

#include <cmath>
#include <limits>

// Positions and extents are ints, but sums of the values an object file
// gives can pass the int range: they are computed wide and cut to it.
namespace IntRange {

inline int clamp(qint64 value)
{
    return int(qBound<qint64>(std::numeric_limits<int>::min(), value, std::numeric_limits<int>::max()));
}

// Truncated toward zero like a plain conversion; not a number gives 0.
// Files and scripts may hand in any value, and converting one outside the
// range is undefined.
inline int truncate(double value)
{
    if (std::isnan(value))
        return 0;
    return int(qBound<double>(std::numeric_limits<int>::min(), value, std::numeric_limits<int>::max()));
}
}

#endif
