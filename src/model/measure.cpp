/*
 * Computes distances, angles and dihedrals in double precision, and the range such a value covers
 * along a vibration. Both public calculations convert float points to Vec and pass them to
 * value(), which picks the formula from the number of points. NaN stands for an undefined value
 * throughout, and the range search steps over it.
 */
#include "model/measure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using Vec = std::array<double, 3>;

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

Vec vec(const TPoint& p) {
    return {p.x, p.y, p.z};
}
Vec sub(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const Vec& a) {
    return std::sqrt(dot(a, a));
}

double value(const Vec* p, std::size_t n) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (n == 2)
        return norm(sub(p[1], p[0]));
    if (n == 3) {
        const Vec a = sub(p[0], p[1]), b = sub(p[2], p[1]);
        if (norm(a) == 0.0 || norm(b) == 0.0)
            return nan;
        // atan2 of the sine and cosine parts stays accurate near 0 and 180 degrees, where an
        // arccosine loses digits. Arms (1, 0, 0) and (0, 1, 0) give atan2(1, 0), which is 90.
        return std::atan2(norm(cross(a, b)), dot(a, b)) * kDegrees;
    }
    if (n == 4) {
        const Vec b1 = sub(p[1], p[0]), b2 = sub(p[2], p[1]), b3 = sub(p[3], p[2]);
        const Vec n1 = cross(b1, b2), n2 = cross(b2, b3);
        if (norm(n1) == 0.0 || norm(n2) == 0.0)
            return nan; // three of the atoms on one line
        // Both arguments carry the same factor |n1||n2|, which cancels, so no normalising is
        // needed. Points (1,0,0), (0,0,0), (0,0,1), (0,1,1) give b1·n2 = 1 and n1·n2 = 0, hence
        // +90.
        return std::atan2(norm(b2) * dot(b1, n2), dot(n1, n2)) * kDegrees;
    }
    return nan;
}

} // namespace

double measureValue(const std::vector<TPoint>& points) {
    Vec p[4];
    // Also keeps the copy below within the four elements of p.
    if (points.size() < 2 || points.size() > 4)
        return std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < points.size(); ++i)
        p[i] = vec(points[i]);
    return value(p, points.size());
}

MeasureRange measureOverCycle(const std::vector<TPoint>& rest,
                              const std::vector<TPoint>& displacement, double amplitude) {
    const std::size_t n = std::min(rest.size(), displacement.size());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (n < 2 || n > 4 || !std::isfinite(amplitude))
        return {nan, nan};
    auto at = [&](double s) {
        Vec p[4];
        for (std::size_t i = 0; i < n; ++i) {
            const Vec r = vec(rest[i]), d = vec(displacement[i]);
            p[i] = {r[0] + s * d[0], r[1] + s * d[1], r[2] + s * d[2]};
        }
        return value(p, n);
    };
    // The value is smooth in s except where it wraps (a dihedral through 180): an even grid
    // finds each extreme's neighbourhood, a golden-section search then settles it.
    constexpr int kSteps = 512;
    // An amplitude of 1 gives steps of 2/512 = 0.00390625 and 513 samples, both ends included. An
    // amplitude of 0 samples the rest position only, and low equals high.
    const double a = std::abs(amplitude), h = 2.0 * a / kSteps;
    double low = std::numeric_limits<double>::infinity(), high = -low;
    double lowS = -a, highS = -a;
    for (int k = 0; k <= kSteps; ++k) {
        const double s = -a + k * h, v = at(s);
        if (std::isnan(v))
            continue;
        if (v < low) {
            low = v;
            lowS = s;
        }
        if (v > high) {
            high = v;
            highS = s;
        }
    }
    // low is still infinite only if no sample gave a finite value.
    if (!std::isfinite(low))
        return {nan, nan};
    // A sign of -1 turns the search for a maximum into one for a minimum. The bracket is one grid
    // step to each side, cut off at the ends of the cycle, and best starts from the grid's value,
    // so the result is never worse than the grid's.
    auto settle = [&](double s, double sign, double best) {
        double lo = std::max(-a, s - h), hi = std::min(a, s + h);
        const double g = (std::sqrt(5.0) - 1.0) / 2.0;
        // Each round keeps about 0.618 of the bracket. For an amplitude of 1 it starts no wider
        // than 0.0078125 and falls below 1e-12 in about 48 rounds, within the cap of 60.
        for (int i = 0; i < 60 && hi - lo > 1e-12 * std::max(1.0, a); ++i) {
            const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
            const double v1 = at(m1), v2 = at(m2);
            if (sign * v1 < sign * v2)
                hi = m2;
            else
                lo = m1;
            if (!std::isnan(v1) && sign * v1 < sign * best)
                best = v1;
            if (!std::isnan(v2) && sign * v2 < sign * best)
                best = v2;
        }
        return best;
    };
    return {settle(lowS, 1.0, low), settle(highS, -1.0, high)};
}

// Comparing with 0.0 also catches negative zero, so a flat dihedral prints without a minus sign.
// The escaped bytes are the UTF-8 forms of the angstrom and degree signs.
std::string measureText(std::size_t points, double v) {
    char text[64];
    if (points == 2)
        std::snprintf(text, sizeof text, "%.3f \xC3\x85", v);
    else if (points == 3 || points == 4)
        std::snprintf(text, sizeof text, "%.2f\xC2\xB0", v == 0.0 ? 0.0 : v);
    else
        return std::string();
    return text;
}
