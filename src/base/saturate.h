#pragma once

// Numbers held at the ends of a smaller integer range: the 16-bit window coordinates and
// pixel lengths, the 16-bit element numbers and the int counts read from files.

#include <cmath>
#include <cstdint>
#include <limits>

namespace base {

// What not-a-number becomes in saturate16. A point and a length need different answers: a
// point that is not a number goes as far up and left as the range reaches, out of any picture,
// while a length that is not a number is none, so nothing of that size is drawn (the lowest
// value would be a circle or pen 65,536 pixels across).
enum class NanTo {
    Lowest, // a coordinate
    Zero,   // a length
};

// Truncated toward zero into the 16-bit range, held at its ends.
inline int16_t saturate16(double v, NanTo nan) {
    if (std::isnan(v))
        return nan == NanTo::Zero ? int16_t{0} : std::numeric_limits<int16_t>::min();
    if (v <= std::numeric_limits<int16_t>::min())
        return std::numeric_limits<int16_t>::min();
    if (v >= std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(v);
}

// An integer held at the ends of the 16-bit range. Every long long beyond 2^53 that its double
// rounds lies far outside the range, so the rounding never changes the answer.
inline int16_t saturate16(long long v) {
    return saturate16(static_cast<double>(v), NanTo::Lowest);
}

// An integer held at the ends of the range of int.
inline int saturateInt(long long v) {
    constexpr long long lo = std::numeric_limits<int>::min();
    constexpr long long hi = std::numeric_limits<int>::max();
    return static_cast<int>(v < lo ? lo : v > hi ? hi : v);
}

} // namespace base
