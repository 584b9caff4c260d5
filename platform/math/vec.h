#pragma once
// Vectors and quaternions of the game world: x right, y up, z forward, units of the maze.
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cmath>

namespace vd {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;  // glm stores w, x, y, z; construct with Quat(w, x, y, z)

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

// The farthest a position may lie from the origin on each axis, units: a hundred times the
// maze's size. Beyond it a float position is too coarse for the physics (a hundredth of a
// unit at 100,000).
constexpr float kWorldLimit = 100'000;

constexpr Vec3 kForward{0, 0, 1};
constexpr Vec3 kUp{0, 1, 0};
constexpr Vec3 kRight{1, 0, 0};

// Unit vector in the direction of v; a vector shorter than 0.00001 becomes zero, so aiming at
// something from its own position never yields NaNs.
inline Vec3 normalized(Vec3 v) {
    const float length = glm::length(v);
    return length > 1e-5f ? v / length : Vec3(0);
}

inline float distance(Vec3 a, Vec3 b) { return glm::distance(a, b); }
inline float dot(Vec3 a, Vec3 b) { return glm::dot(a, b); }
inline double atan2(double y, double x) { return std::atan2(y, x); }

}  // namespace vd
