#pragma once

struct Vector2i {
    int x = 0, y = 0;
    Vector2i() = default;
    Vector2i(int x_, int y_) : x(x_), y(y_) {}
    Vector2i operator-(const Vector2i& o) const { return {x - o.x, y - o.y}; }
    bool operator==(const Vector2i&) const = default;
};
