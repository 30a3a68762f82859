/*
 * Supplies the vector and matrix arithmetic for placing, turning and measuring atoms. Rotations
 * are built per axis, combined with *= and applied to points by rotate. Components are stored as
 * floats, while scaling, products and distances are computed in wider types to limit rounding.
 */
#include "model/geometry.h"

#include <cmath>

TPoint& TPoint::operator+=(const TPoint& p) {
    x += p.x;
    y += p.y;
    z += p.z;
    return *this;
}

TPoint& TPoint::operator-=(const TPoint& p) {
    x -= p.x;
    y -= p.y;
    z -= p.z;
    return *this;
}

TPoint TPoint::operator*(double s) const {
    return TPoint(static_cast<float>(x * s), static_cast<float>(y * s), static_cast<float>(z * s));
}

TPoint TPoint::operator/(double s) const {
    return TPoint(static_cast<float>(x / s), static_cast<float>(y / s), static_cast<float>(z / s));
}

TPoint operator*(double s, const TPoint& p) {
    return p * s;
}

void TPoint::rotate(const TMatrix& m) {
    const float old[3] = {x, y, z};
    float out[3] = {0.0f, 0.0f, 0.0f};
    // Each product is exact in double precision; each partial sum is stored as a float.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i] = static_cast<float>(static_cast<double>(out[i]) +
                                        static_cast<double>(m.a[i][j]) * old[j]);
    x = out[0];
    y = out[1];
    z = out[2];
}

double distance(const TPoint& p, const TPoint& q) {
    const long double dx = static_cast<long double>(p.x) - q.x;
    const long double dy = static_cast<long double>(p.y) - q.y;
    const long double dz = static_cast<long double>(p.z) - q.z;
    // Bond finding compares this result strictly with a limit, so another precision or order of
    // summation could flip a borderline pair.
    const long double sum = dy * dy + dx * dx + dz * dz;
    return std::sqrt(static_cast<double>(sum));
}

TMatrix::TMatrix(float s) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = i == j ? s : 0.0f;
}

TMatrix::TMatrix(int axis, float angle) : TMatrix(0.0f) {
    if (axis < 0 || axis > 2) {
        a[0][0] = a[1][1] = a[2][2] = 1.0f;
        return;
    }
    // Taking the other two axes in cyclic order gives all three rotations the same sense. For axis
    // 1, p is 2 and q is 0, so (0, 0, 1) goes to (-sin, 0, cos).
    const int p = (axis + 1) % 3;
    const int q = (axis + 2) % 3;
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    a[axis][axis] = 1.0f;
    a[q][q] = static_cast<float>(c);
    a[p][p] = static_cast<float>(c);
    a[p][q] = static_cast<float>(s);
    a[q][p] = static_cast<float>(-s);
}

void TMatrix::operator*=(const TMatrix& b) {
    // Each column of the old matrix is needed for all three result rows, so it must survive while
    // a is overwritten.
    const TMatrix old = *this;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Unlike in rotate, the sum stays in double and is rounded once per entry.
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += static_cast<double>(b.a[i][k]) * old.a[k][j];
            a[i][j] = static_cast<float>(sum);
        }
}
