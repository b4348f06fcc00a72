// General 4x4 matrices of the core library and their decomposition into the
// pieces scene-graph formats store: translation, rotation, scale and scale
// orientation. Same convention as MatAff4f: row-major, acting on row vectors
// (p' = p * M), the translation in row 3.
#pragma once

#include "Vector3f.h"

// A pure rotation, row-vector convention.
class MatRot4f {
public:
    MatRot4f();
    float m[3][3];
};

class Mat4fBase {
public:
    Mat4fBase();
    explicit Mat4fBase(const float v[16]);

    // M = scaleOrientation^-1 * scale * scaleOrientation * rotation *
    // translation (row vectors), about center when given. A mirror makes
    // every scale negative; a zero scale keeps a rotation all the same.
    void getTransform(Vector3f& translation, MatRot4f& rotation, Vector3f& scale, MatRot4f& scaleOrientation,
                      const Vector3f* center = nullptr) const;

    float m[4][4];
};

class Matrix4f : public Mat4fBase {
public:
    Matrix4f() = default;
    explicit Matrix4f(const float v[16]) : Mat4fBase(v) {}
};

// The math provider of the core library.
class EnhancedMathFunctions {
public:
    virtual ~EnhancedMathFunctions() = default;
    static const EnhancedMathFunctions* getCurrent();
    // The axis (unit) and angle (radians, right-handed about the axis, as
    // the scene formats give it) of a rotation; the x axis and 0 for the
    // identity.
    virtual void rotationToAxisAngle(const MatRot4f& r, Vector3f& axis, float& angle) const;
};
