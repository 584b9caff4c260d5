// Wall sets: thousands of static boxes of one size, sharing one Bullet shape.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <unordered_map>
#include <vector>

#include "platform/physics/impl.h"

namespace vd::physics {

namespace {

// A fixed seed: the same walls always build the same world.
constexpr std::uint32_t shuffle_seed = 0x5eed;

// A compound only tests the children whose bounding boxes overlap the other body's: boxes
// grown by the contact reach let a body see a wall before it sinks into it.
struct WallBox : btBoxShape {
    using btBoxShape::btBoxShape;
    void getAabb(const btTransform& pose, btVector3& min, btVector3& max) const override {
        btBoxShape::getAabb(pose, min, max);
        min -= btVector3(contact_reach, contact_reach, contact_reach);
        max += btVector3(contact_reach, contact_reach, contact_reach);
    }
};

std::unique_ptr<btCollisionObject> make_object(btCollisionShape* shape, const btTransform& pose,
                                               const WallsDef& def, std::uint32_t slot,
                                               std::size_t piece) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(shape);
    object->setWorldTransform(pose);
    object->setFriction(def.friction);
    object->setRestitution(def.restitution);
    object->setUserIndex(static_cast<int>(slot));
    object->setUserIndex2(static_cast<int>(piece));
    // Awake, a static object costs a bounding-box update every step.
    object->setActivationState(ISLAND_SLEEPING);
    return object;
}

btTransform pose_of(const Wall& wall) {
    return btTransform(to_bt(glm::normalize(wall.rotation)), to_bt(wall.position));
}

// The walls in `order` grouped by tile, the tiles in key order, each tile's walls in the order
// they had: a stable sort by tile, done by counting. A comparison sort of the maze's 10,201 walls
// took 0.4 ms; it has about 100 tiles, and walls next to each other by index share theirs.
std::vector<std::uint32_t> group_by_tile(const std::vector<std::uint32_t>& order,
                                         const std::vector<std::int64_t>& tile_of) {
    std::unordered_map<std::int64_t, std::uint32_t> bucket;
    std::vector<std::int64_t> tiles;
    for (std::size_t i = 0; i < tile_of.size(); ++i)
        if ((i == 0 || tile_of[i] != tile_of[i - 1]) && bucket.emplace(tile_of[i], 0).second)
            tiles.push_back(tile_of[i]);
    std::sort(tiles.begin(), tiles.end());
    for (std::uint32_t b = 0; b < tiles.size(); ++b) bucket[tiles[b]] = b;
    std::vector<std::uint32_t> bucket_of(tile_of.size());
    std::vector<std::uint32_t> start(tiles.size() + 1, 0);
    for (std::size_t i = 0; i < tile_of.size(); ++i) {
        bucket_of[i] = i > 0 && tile_of[i] == tile_of[i - 1] ? bucket_of[i - 1] : bucket[tile_of[i]];
        ++start[bucket_of[i] + 1];
    }
    for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    std::vector<std::uint32_t> grouped(order.size());
    for (std::uint32_t wall : order) grouped[start[bucket_of[wall]]++] = wall;
    return grouped;
}

}  // namespace

BodyId World::create_walls(const WallsDef& def) {
    Impl& s = *impl_;
    if (s.locked) return {};
    const BodyId id = s.take_slot();
    const std::uint32_t slot_index = id.index - 1;
    Slot& slot = s.slots[slot_index];
    slot.type = Type::Static;
    slot.gravity = false;
    slot.layer = def.layer;
    slot.mask = def.mask;
    slot.inner_radius = std::min({def.half_extents.x, def.half_extents.y, def.half_extents.z});

    auto set = std::make_unique<WallSet>();
    set->box = std::make_unique<WallBox>(to_bt(def.half_extents));
    const std::size_t count = def.walls.size();
    set->users.reserve(count);
    for (const Wall& wall : def.walls) set->users.push_back(wall.user);

    // Trees built from walls in raster order are deep and slow to query: insert them shuffled.
    set->order.resize(count);
    std::iota(set->order.begin(), set->order.end(), 0u);
    std::shuffle(set->order.begin(), set->order.end(), std::mt19937(shuffle_seed));

    if (def.build == WallBuild::Objects) {
        set->pieces.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const Wall& wall = def.walls[set->order[i]];
            set->pieces.push_back({nullptr, make_object(set->box.get(), pose_of(wall), def,
                                                        slot_index, i),
                                   i});
        }
    } else {
        if (def.tile > 0.0f) {
            std::vector<std::int64_t> tile_of(count);
            for (std::size_t i = 0; i < count; ++i) {
                const glm::vec3 p = def.walls[i].position;
                const auto tx = static_cast<std::int64_t>(std::floor(p.x / def.tile));
                const auto tz = static_cast<std::int64_t>(std::floor(p.z / def.tile));
                tile_of[i] = (tx << 32) ^ (tz & 0xFFFFFFFF);
            }
            set->order = group_by_tile(set->order, tile_of);
            for (std::uint32_t first = 0; first < count;) {
                std::uint32_t end = first + 1;
                while (end < count && tile_of[set->order[end]] == tile_of[set->order[first]]) ++end;
                set->pieces.push_back({nullptr, nullptr, first});
                first = end;
            }
        } else if (count > 0) {
            set->pieces.push_back({nullptr, nullptr, 0});
        }
        for (std::size_t p = 0; p < set->pieces.size(); ++p) {
            Piece& piece = set->pieces[p];
            const std::uint32_t end =
                p + 1 < set->pieces.size() ? set->pieces[p + 1].first : static_cast<std::uint32_t>(count);
            piece.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(end - piece.first));
            for (std::uint32_t i = piece.first; i < end; ++i) {
                piece.compound->addChildShape(pose_of(def.walls[set->order[i]]), set->box.get());
            }
            piece.object = make_object(piece.compound.get(), btTransform::getIdentity(), def,
                                       slot_index, p);
        }
    }
    slot.walls = std::move(set);
    s.add(slot);
    return id;
}

}  // namespace vd::physics
