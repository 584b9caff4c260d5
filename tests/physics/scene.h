#pragma once
// Small scenes for the physics tests and benchmarks: a floor, items, walls like the maze's.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/physics/physics.h"

namespace vd::physics::scene {

inline const glm::quat quarter_turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));

// A static box whose top is y = 0, covering x and z in [-half, half] around `centre`.
inline BodyId add_floor(World& world, std::uint64_t user = 1, float half = 600.0f,
                        glm::vec3 centre = glm::vec3(0.0f)) {
    BodyDef def;
    def.type = Type::Static;
    def.shape = Shape::box({half, 0.5f, half});
    def.position = centre + glm::vec3(0.0f, -0.5f, 0.0f);
    def.user = user;
    return world.create(def);
}

// An item: a dynamic box of side 0.5.
inline BodyDef item_def(glm::vec3 position, std::uint64_t user) {
    BodyDef def;
    def.shape = Shape::box(glm::vec3(0.25f));
    def.position = position;
    def.user = user;
    return def;
}

// A bullet: a sphere of radius 0.05 at `speed` along `direction`.
inline BodyDef bullet_def(glm::vec3 position, glm::vec3 direction, std::uint64_t user,
                          float speed = 30.0f) {
    BodyDef def;
    def.shape = Shape::sphere(0.05f);
    def.position = position;
    def.velocity = glm::normalize(direction) * speed;
    def.mass = 0.05f;
    def.user = user;
    return def;
}

// `count` walls of the maze's size end to end along x, centred on z = 0, from x = -5·count;
// wall i has user 100 + i.
inline std::vector<Wall> wall_row(int count) {
    std::vector<Wall> walls;
    for (int i = 0; i < count; ++i) {
        walls.push_back({{-5.0f * count + 10.0f * i + 5.0f, 2.5f, 0.0f}, {1, 0, 0, 0},
                         100u + static_cast<std::uint64_t>(i)});
    }
    return walls;
}

// The walls of a perfect maze of `cells` × `cells` cells of 10 units (a random spanning tree of
// the grid, by Kruskal's method): 10,201 walls for 100 × 100. Cell (x, y) spans x from 10x − 7.5
// to 10x + 2.5 and z likewise with y. Wall i has user i + 1.
inline std::vector<Wall> maze_walls(int cells = 100, std::uint32_t seed = 7) {
    const int n = cells;
    // Inner walls between cells: horizontal ones (between rows y−1 and y) then vertical ones.
    struct Inner {
        bool vertical;
        int x, y;
    };
    std::vector<Inner> inner;
    for (int y = 1; y < n; ++y)
        for (int x = 0; x < n; ++x) inner.push_back({false, x, y});
    for (int x = 1; x < n; ++x)
        for (int y = 0; y < n; ++y) inner.push_back({true, x, y});
    std::shuffle(inner.begin(), inner.end(), std::mt19937(seed));

    std::vector<int> parent(static_cast<std::size_t>(n * n));
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](int c) {
        while (parent[c] != c) c = parent[c] = parent[parent[c]];
        return c;
    };
    std::vector<Wall> walls;
    auto add = [&](bool vertical, int x, int y) {
        const std::uint64_t user = walls.size() + 1;
        if (vertical) {
            walls.push_back({{10.0f * x - 7.5f, 2.5f, 10.0f * y - 2.5f}, quarter_turn, user});
        } else {
            walls.push_back({{10.0f * x - 2.5f, 2.5f, 10.0f * y - 7.5f}, {1, 0, 0, 0}, user});
        }
    };
    for (const Inner& w : inner) {
        const int a = root(w.vertical ? (w.x - 1) * n + w.y : w.x * n + w.y - 1);
        const int b = root(w.x * n + w.y);
        if (a != b) {
            parent[a] = b;
        } else {
            add(w.vertical, w.x, w.y);
        }
    }
    for (int i = 0; i < n; ++i) {
        add(false, i, 0);
        add(false, i, n);
        add(true, 0, i);
        add(true, n, i);
    }
    return walls;
}

}  // namespace vd::physics::scene
