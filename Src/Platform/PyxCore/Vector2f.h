#pragma once

struct Vector2f {
    float x = 0, y = 0;
    Vector2f() = default;
    Vector2f(float x_, float y_) : x(x_), y(y_) {}
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }
    Vector2f operator+(const Vector2f& o) const { return {x + o.x, y + o.y}; }
    Vector2f operator-(const Vector2f& o) const { return {x - o.x, y - o.y}; }
    Vector2f operator*(float s) const { return {x * s, y * s}; }
    bool operator==(const Vector2f&) const = default;
};
