#pragma once

#include <cstdint>

struct TMatrix;

// A point or vector of three 32-bit floats: x across the pane, y the depth (larger is farther),
// z up the pane.
struct TPoint {
    float x;
    float y;
    float z;

    TPoint() : x(0.0f), y(0.0f), z(0.0f) {}
    TPoint(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    TPoint operator+(const TPoint& p) const { return TPoint(x + p.x, y + p.y, z + p.z); }
    TPoint operator-(const TPoint& p) const { return TPoint(x - p.x, y - p.y, z - p.z); }
    TPoint& operator+=(const TPoint& p);
    TPoint& operator-=(const TPoint& p);
    // Each component is scaled in double precision and stored as a float.
    TPoint operator*(double s) const;
    TPoint operator/(double s) const;

    // Replaces the point by m times the point (the point is a column vector).
    void rotate(const TMatrix& m);
};

TPoint operator*(double s, const TPoint& p);

// Euclidean distance, summed in extended precision and returned unrounded.
double distance(const TPoint& p, const TPoint& q);

// A 3 x 3 matrix acting on column vectors; a[row][column].
struct TMatrix {
    float a[3][3];

    // s on the diagonal, 0 elsewhere: TMatrix(1.0) is the identity.
    explicit TMatrix(float s = 1.0f);
    // Elementary rotation about axis 0 (x), 1 (y) or 2 (z) by angle radians. A positive angle
    // turns a point clockwise seen from the tip of the axis: about z, (1, 0, 0) goes to
    // (cos, -sin, 0). Any other axis number gives the identity.
    TMatrix(int axis, float angle);

    // *this becomes b times *this: rotating by the result applies the old matrix first, b after.
    void operator*=(const TMatrix& b);
};

// Rectangle in user units (angstrom); the vertical axis points up, so top > bottom.
struct realArea {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// Rectangle in pixels; the vertical axis points down, so top < bottom.
struct intArea {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};
