#pragma once
// The tiled navigation mesh and its background bake.
//
// Threading: bake() only records the job and starts worker threads; each worker builds whole tiles
// and hands them over. The Detour mesh itself is touched by one thread only, the one that calls
// bake(), poll() and wait() (the main thread): finished tiles are added there, so queries on that
// thread need no lock. A tile that is not added yet simply is not there for a query.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/nav/geometry.h"
#include "platform/nav/settings.h"

class dtNavMesh;

namespace vd::nav {

struct MazeIndex;

enum class BakeState { Idle, Baking, Ready };

struct BakeProgress {
    BakeState state = BakeState::Idle;
    int tiles_done = 0;  // built by the workers (failed ones included)
    int tiles_total = 0;
    int tiles_failed = 0;   // Recast gave up on them: their area has no mesh
    int polygons = 0;       // in tiles added so far
    std::size_t bytes = 0;  // tile data added so far
    double seconds = 0.0;   // since bake(); frozen when the last tile is added
};

class NavMesh {
  public:
    NavMesh();
    ~NavMesh();  // stops the workers after their current tile
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Starts baking and returns at once, replacing any earlier mesh (an unfinished bake is abandoned).
    void bake(Geometry geometry, const Settings& settings = {});
    // Adds the tiles finished since the last call, in tile order, ~6 µs each; the frame loop calls it
    // (Agents::update does).
    void poll();
    // Blocks until every tile is built and added; resumes a paused bake first.
    void wait();

    // Workers finish the tile in hand and take no more until resume(); holds across bakes, so a
    // pause before bake() starts it held back (loading screens and tests).
    void pause();
    void resume();

    bool ready() const;
    BakeProgress progress() const;
    const Settings& settings() const;

    // Null before the first bake. Main thread only.
    const dtNavMesh* detour() const;
    // The maze's cells and the cells each polygon covers, once the bake is ready, when the geometry
    // was a maze's grid whose passages make a tree; null otherwise. Main thread only.
    const MazeIndex* maze() const;
    // Changes with every bake: holders of polygon references drop them when it does.
    std::uint64_t generation() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vd::nav
