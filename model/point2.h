// Two 32-bit floats, x then y: positions, offsets, sizes, directions,
// velocities. There is deliberately no operator returning a new sum.
#pragma once

namespace motes {

struct Point2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Point2() = default;
  constexpr Point2(float px, float py) : x(px), y(py) {}

  constexpr Point2& operator+=(const Point2& q) {
    x += q.x;
    y += q.y;
    return *this;
  }
  constexpr Point2& operator-=(const Point2& q) {
    x -= q.x;
    y -= q.y;
    return *this;
  }
  constexpr Point2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  friend constexpr Point2 operator-(Point2 p, const Point2& q) { return p -= q; }
  friend constexpr Point2 operator*(Point2 p, float s) { return p *= s; }
  friend constexpr Point2 operator*(float s, Point2 p) { return p *= s; }
  friend constexpr bool operator==(const Point2&, const Point2&) = default;
};

}  // namespace motes
