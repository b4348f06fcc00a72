// 4x4 affine matrix, row-major, acting on row vectors: p' = p * M, the
// translation in row 3. A * B applies A first, then B.
#pragma once

#include "Vector3f.h"

class MatAff4f {
public:
    MatAff4f() { makeIdentity(); }
    explicit MatAff4f(const float v[16]) { setValue(v); }

    void makeIdentity();
    bool isIdentity() const;
    void setValue(const float v[16]);
    void getValue(float v[16]) const;
    const float* data() const { return &m[0][0]; }
    float* operator[](int r) { return m[r]; }
    const float* operator[](int r) const { return m[r]; }

    MatAff4f operator*(const MatAff4f& b) const;
    bool operator==(const MatAff4f& o) const;

    Vector3f multPoint(const Vector3f& p) const;
    Vector3f multDirection(const Vector3f& d) const;
    // Determinant of the linear 3x3 part (negative under a mirror).
    float determinant() const;
    // Inverse of an affine matrix; identity when singular.
    MatAff4f inverse() const;
    MatAff4f transpose() const;

    static MatAff4f translation(const Vector3f& t);
    static MatAff4f scaling(const Vector3f& s);
    // Rotation of angle radians about a unit axis.
    static MatAff4f rotation(const Vector3f& axis, float angle);

    void translate(const Vector3f& t) { *this = *this * translation(t); }
    void scale(const Vector3f& s) { *this = *this * scaling(s); }
    // Rotation applied before this matrix.
    void multLeftByRotate(const Vector3f& axis, float angle) { *this = rotation(axis, angle) * *this; }

private:
    float m[4][4];
};
