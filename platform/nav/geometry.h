#pragma once
// What the navigation mesh is baked from: static solid boxes and the region to cover.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace vd::nav {

// A solid oriented box; the floor is one of them (a big thin box whose top is the walking surface).
struct Box {
    glm::vec3 center{0.0f};
    glm::vec3 half{0.5f};                        // half extents along the box's own axes
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // identity: axes are world x, y, z
};

struct Geometry {
    std::vector<Box> boxes;
    // The tiles cover [min, max]; when min is not below max on every axis, the boxes' bounds are used.
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

}  // namespace vd::nav
