#pragma once

#include <cmath>

struct Vector3f {
    float x = 0, y = 0, z = 0;
    Vector3f() = default;
    Vector3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    explicit Vector3f(const float* p) : x(p[0]), y(p[1]), z(p[2]) {}

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    Vector3f operator+(const Vector3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3f operator-(const Vector3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3f operator-() const { return {-x, -y, -z}; }
    Vector3f operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3f& operator+=(const Vector3f& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3f& operator-=(const Vector3f& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    bool operator==(const Vector3f&) const = default;

    float dot(const Vector3f& o) const { return x * o.x + y * o.y + z * o.z; }
    Vector3f cross(const Vector3f& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    float length() const { return std::sqrt(dot(*this)); }
    // Unit vector; a zero vector stays zero.
    Vector3f normalized() const
    {
        const float l = length();
        return l > 0 ? *this * (1.0f / l) : *this;
    }
    bool equalsEps(const Vector3f& o, float eps) const
    {
        return std::fabs(x - o.x) <= eps && std::fabs(y - o.y) <= eps && std::fabs(z - o.z) <= eps;
    }
};
