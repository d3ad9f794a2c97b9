#pragma once
// Rounding of the layouts' computed lengths, in twips.
#include <cmath>

// The nearest whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2). An int, not a 16-bit value: a window wider than 32767 twips (about 2200
// pixels) must not overflow.
inline int RoundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double fraction = value - lower;
    double result = lower;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0))
        result = lower + 1.0;
    return static_cast<int>(result);
}
