#include "platform/nav/navmesh.h"

#include <DetourNavMesh.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/nav/cell_tree.h"
#include "platform/nav/tile_builder.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace vd::nav {
namespace {

using Clock = std::chrono::steady_clock;

// The cores this process may use: under `taskset -c 0,1` that is 2, where hardware_concurrency()
// still counts every core of the machine.
int usable_cores() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

int ilog2_ceil(int v) {
    int bits = 0;
    while ((1 << bits) < v) ++bits;
    return bits;
}

struct FreeNavMesh {
    void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
};

// One bake, shared by its workers. Everything the main thread and the workers both touch is atomic
// or under `mutex`; `prepared` is written once, before `is_prepared` is set.
struct Job {
    Geometry geometry;
    Settings settings;
    Clock::time_point start;
    std::once_flag prepare_once;
    PreparedGeometry prepared;
    std::optional<CellTree> tree;  // of prepared.grid, when it has one that is a tree
    std::atomic<bool> is_prepared{false};
    std::atomic<int> total{0};

    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<int> failed{0};
    std::atomic<bool> cancel{false};

    std::mutex mutex;
    std::condition_variable resumed;        // workers wait here while paused
    std::condition_variable tile_finished;  // wait() sleeps here
    bool paused = false;
    std::vector<TileData> finished;

    // The first worker indexes the boxes by tile (1-2 ms for the maze) so that bake() need not.
    void prepare_tiles() {
        std::call_once(prepare_once, [&] {
            prepared = prepare(geometry, settings);
            geometry = {};
            if (prepared.grid) tree = CellTree::of(*prepared.grid);
            total = prepared.tile_count();
            {
                std::lock_guard lock(mutex);
                is_prepared = true;
            }
            tile_finished.notify_all();
        });
    }

    bool all_built() const { return is_prepared && done == total; }

    void work() {
        prepare_tiles();
        rcContext context(false);  // no log or timers: nothing reads them
        for (;;) {
            {
                std::unique_lock lock(mutex);
                resumed.wait(lock, [&] { return !paused || cancel.load(); });
            }
            if (cancel) return;
            const int t = next.fetch_add(1);
            if (t >= total) return;
            TileData tile =
                build_any_tile(prepared, settings, t % prepared.columns, t / prepared.columns, context);
            if (tile.failed) ++failed;
            {
                std::lock_guard lock(mutex);
                finished.push_back(std::move(tile));
                ++done;
            }
            tile_finished.notify_one();
        }
    }
};

}  // namespace

struct NavMesh::Impl {
    Settings settings;
    std::unique_ptr<dtNavMesh, FreeNavMesh> mesh;
    std::shared_ptr<Job> job;
    std::vector<std::thread> workers;
    bool paused = false;
    std::uint64_t generation = 0;
    int max_polys_per_tile = 0;

    int taken = 0;    // tiles handed to the main thread, empty and failed ones included
    int dropped = 0;  // built but refused by Detour
    std::vector<TileData> waiting;  // finished tiles by index, until those before them are added
    int polygons = 0;
    std::size_t bytes = 0;
    double seconds = 0.0;
    bool ready = false;
    std::optional<MazeIndex> maze;  // filled in as tiles are added; handed out once ready

    // Abandons the bake; progress() still describes it.
    void stop() {
        if (job) {
            {
                std::lock_guard lock(job->mutex);
                job->cancel = true;
            }
            job->resumed.notify_all();
        }
        join();
    }

    void join() {
        for (std::thread& t : workers) t.join();
        workers.clear();
    }

    // The Detour mesh needs the tile grid, known once a worker has prepared the job. No boxes, or
    // more tiles than 32-bit references can number, end the bake without a mesh.
    void create_mesh() {
        if (mesh || ready || !job->is_prepared) return;
        const PreparedGeometry& g = job->prepared;
        const int total = job->total;
        // Polygon references are 32 bits: tile bits + polygon bits + at least 10 salt bits.
        const int poly_bits = std::min(22 - ilog2_ceil(std::max(1, total)), 16);
        max_polys_per_tile = poly_bits > 0 ? 1 << poly_bits : 0;
        dtNavMeshParams params{};
        rcVcopy(params.orig, &g.origin.x);
        params.tileWidth = params.tileHeight = g.tile_width;
        params.maxTiles = std::max(1, total);
        params.maxPolys = max_polys_per_tile;
        mesh.reset(dtAllocNavMesh());
        if (total > 0 && poly_bits > 0 && mesh && dtStatusSucceed(mesh->init(&params))) {
            if (job->tree)
                maze = MazeIndex{std::move(*job->tree), std::vector<std::uint32_t>(std::size_t(total) + 1, 0), {},
                                 job->prepared.recast_tiles};
            return;
        }
        mesh.reset();
        dropped = total;
        stop();
        finish();
    }

    void add(std::vector<TileData>& tiles) {
        create_mesh();
        if (!mesh) return;
        // In tile order, whichever worker finished first: the order of addTile decides polygon
        // references and the order of links, and with them which of two equally short corridors a
        // search returns. A seeded run then walks the same corridors every time.
        const int columns = job->prepared.columns;
        if (waiting.empty()) waiting.resize(std::size_t(job->total));
        for (TileData& tile : tiles) waiting[std::size_t(tile.z * columns + tile.x)] = std::move(tile);
        tiles.clear();
        for (; taken < job->total && waiting[std::size_t(taken)].x >= 0; ++taken) {
            TileData tile = std::move(waiting[std::size_t(taken)]);
            if (maze) maze->first[std::size_t(taken) + 1] = maze->first[std::size_t(taken)];
            if (!tile.data) continue;
            const dtTileRef slot = mesh->encodePolyId(1, unsigned(taken), 0);
            if (tile.polygons > max_polys_per_tile ||
                dtStatusFailed(mesh->addTile(tile.data.get(), tile.size, DT_TILE_FREE_DATA, slot, nullptr))) {
                ++dropped;
                continue;
            }
            tile.data.release();  // the mesh frees it now
            index_cells(taken);
            polygons += tile.polygons;
            bytes += std::size_t(tile.size);
        }
        if (taken == job->total) finish();
    }

    // The cells each of tile t's polygons overlaps, from the bounds of its vertices.
    void index_cells(int t) {
        if (!maze) return;
        const dtMeshTile* tile = static_cast<const dtNavMesh&>(*mesh).getTile(t);
        const bool recast = t < int(maze->recast_tiles.size()) && maze->recast_tiles[std::size_t(t)] != 0;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            float x0 = INFINITY, z0 = INFINITY, x1 = -INFINITY, z1 = -INFINITY;
            for (int k = 0; k < poly.vertCount; ++k) {
                const float* v = &tile->verts[3 * poly.verts[k]];
                x0 = std::min(x0, v[0]), z0 = std::min(z0, v[2]), x1 = std::max(x1, v[0]), z1 = std::max(z1, v[2]);
            }
            CellSpan span = maze->tree.span(x0, z0, x1, z1);
            span.loose = recast;
            maze->spans.push_back(span);
        }
        maze->first[std::size_t(t) + 1] = std::uint32_t(maze->spans.size());
    }

    void finish() {
        seconds = std::chrono::duration<double>(Clock::now() - job->start).count();
        ready = true;
        join();
        // The boxes indexed by tile (over a megabyte for the maze) served the workers only.
        job->prepared = {};
        std::vector<TileData>().swap(waiting);
    }

    std::vector<TileData> take() {
        std::vector<TileData> tiles;
        std::lock_guard lock(job->mutex);
        tiles.swap(job->finished);
        return tiles;
    }
};

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}

NavMesh::~NavMesh() {
    impl_->stop();
}

void NavMesh::bake(Geometry geometry, const Settings& settings) {
    Impl& m = *impl_;
    m.stop();
    m.job.reset();
    m.mesh.reset();
    m.settings = settings;
    ++m.generation;
    m.taken = m.dropped = m.polygons = 0;
    m.waiting.clear();
    m.bytes = 0;
    m.seconds = 0.0;
    m.ready = false;
    m.maze.reset();

    auto job = std::make_shared<Job>();
    job->start = Clock::now();
    job->geometry = std::move(geometry);
    job->settings = settings;
    job->paused = m.paused;
    m.job = job;
    // The tile count is not known yet: more threads than tiles just find no work.
    const int threads = settings.threads > 0 ? settings.threads : usable_cores();
    for (int i = 0; i < threads; ++i) m.workers.emplace_back([job] { job->work(); });
}

void NavMesh::poll() {
    Impl& m = *impl_;
    if (!m.job || m.ready) return;
    std::vector<TileData> tiles = m.take();
    m.add(tiles);
}

void NavMesh::wait() {
    Impl& m = *impl_;
    if (!m.job || m.ready) return;
    resume();
    while (!m.ready) {
        std::vector<TileData> tiles;
        {
            std::unique_lock lock(m.job->mutex);
            m.job->tile_finished.wait(lock, [&] { return !m.job->finished.empty() || m.job->all_built(); });
            tiles.swap(m.job->finished);
        }
        m.add(tiles);
    }
}

void NavMesh::pause() {
    Impl& m = *impl_;
    m.paused = true;
    if (!m.job) return;
    std::lock_guard lock(m.job->mutex);
    m.job->paused = true;
}

void NavMesh::resume() {
    Impl& m = *impl_;
    m.paused = false;
    if (!m.job) return;
    {
        std::lock_guard lock(m.job->mutex);
        m.job->paused = false;
    }
    m.job->resumed.notify_all();
}

bool NavMesh::ready() const {
    return impl_->ready;
}

BakeProgress NavMesh::progress() const {
    const Impl& m = *impl_;
    BakeProgress p;
    if (!m.job) return p;
    p.state = m.ready ? BakeState::Ready : BakeState::Baking;
    p.tiles_total = m.job->total;
    p.tiles_done = m.job->done;
    p.tiles_failed = m.job->failed + m.dropped;
    p.polygons = m.polygons;
    p.bytes = m.bytes;
    p.seconds = m.ready ? m.seconds : std::chrono::duration<double>(Clock::now() - m.job->start).count();
    return p;
}

const Settings& NavMesh::settings() const {
    return impl_->settings;
}

const dtNavMesh* NavMesh::detour() const {
    return impl_->mesh.get();
}

const MazeIndex* NavMesh::maze() const {
    return impl_->ready && impl_->maze ? &*impl_->maze : nullptr;
}

std::uint64_t NavMesh::generation() const {
    return impl_->generation;
}

}  // namespace vd::nav
