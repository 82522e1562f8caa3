#pragma once
// What the sensor pass keeps between steps: each mover's cache of the statics around it, and the
// grid the statics are binned on. Included only by src/platform/physics/*.

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ls::physics_detail {

struct ColliderRec;

// How a mover and a static collider are measured: closed-form for a sphere against a sphere or a
// box, as Bullet's own algorithms measure them; through Bullet's pair algorithm for anything else.
enum class Measure : std::uint8_t { None, SphereSphere, SphereBox, Bullet };

// A static collider a mover may meet, and the state of their pair. A sphere's entry is measured
// again only once the sphere has travelled its margin since it was last measured: the distance
// changes no faster than the sphere moves, so the pair's state cannot change before. Pairs well
// inside or well outside have wide margins and cost nothing from step to step.
struct SensorEntry {
    double recheck;     // the mover's travel at which to measure again
    float enter, stay;  // the distances at which the pair begins and holds
    Measure measure;
    bool inside;  // the pair stands (mirrors the world's pair list)
    const btCollisionObject* obj;
    ColliderRec* a;  // the pair's colliders in serial order
    ColliderRec* b;
    std::uint64_t key;
};

// The static colliders around a mover, gathered for a padded box and kept until the mover leaves
// it; static colliders coming, going or moving within it are added and taken out.
struct SensorCache {
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};
    float radius = -1;        // a sphere's radius when gathered (0 for other shapes); negative: gather again
    btVector3 last{0, 0, 0};  // the mover's centre at the last pass
    double travel = 0;        // how far it has moved, summed over the passes
    std::vector<SensorEntry> entries;
    // Its box's cells in the world's CacheGrid; filed: it is there.
    int x0 = 0, x1 = -1, z0 = 0, z1 = -1;
    bool filed = false, big = false;
};

// The uniform grid over x and z that statics and the movers' caches are binned on.
constexpr float kCell = 8;     // metres: a sensor spans a few, and an object seldom more than one
constexpr int kCells = 128;    // a side, centred on the origin; beyond, the border cells
constexpr int kBigCells = 64;  // a box over more cells than this is kept apart from them
inline int cellOf(float v) {
    const float f = v / kCell + kCells / 2;
    if (!(f >= 0)) return 0;  // NaN too
    return f >= kCells ? kCells - 1 : static_cast<int>(f);
}

// Per-cell lists of values over one shared pool of nodes: a cell seen for the first time, or more
// crowded than ever, takes a freed node instead of growing a vector of its own. Values keep the
// order a vector would give them: appended at the end, and one taken out is replaced by the last.
template <class T>
class CellLists {
public:
    static constexpr std::uint32_t kNil = ~std::uint32_t{0};
    bool made() const { return !head_.empty(); }
    void make(std::size_t cells, std::size_t nodes) {
        head_.assign(cells, kNil);
        tail_.assign(cells, kNil);
        nodes_.reserve(nodes);
    }
    void push(std::size_t cell, T v) {
        std::uint32_t n;
        if (free_ != kNil) {
            n = free_;
            free_ = nodes_[n].next;
            nodes_[n] = {v, kNil, tail_[cell]};
        } else {
            n = static_cast<std::uint32_t>(nodes_.size());
            nodes_.push_back({v, kNil, tail_[cell]});
        }
        if (tail_[cell] == kNil)
            head_[cell] = n;
        else
            nodes_[tail_[cell]].next = n;
        tail_[cell] = n;
    }
    void erase(std::size_t cell, T v) {
        std::uint32_t n = head_[cell];
        while (nodes_[n].value != v) n = nodes_[n].next;
        const std::uint32_t last = tail_[cell];
        nodes_[n].value = nodes_[last].value;
        tail_[cell] = nodes_[last].prev;
        if (tail_[cell] == kNil)
            head_[cell] = kNil;
        else
            nodes_[tail_[cell]].next = kNil;
        nodes_[last].next = free_;
        free_ = last;
    }
    template <class F>
    void forEach(std::size_t cell, F&& f) const {
        for (std::uint32_t n = head_[cell]; n != kNil; n = nodes_[n].next) f(nodes_[n].value);
    }

private:
    struct Node {
        T value;
        std::uint32_t next, prev;
    };
    std::vector<std::uint32_t> head_, tail_;
    std::vector<Node> nodes_;
    std::uint32_t free_ = kNil;
};

// The static colliders (solid and trigger) in flat arrays, binned on the grid: a mover gathers its
// neighbours from a few cells. Kept by staticArrived and staticLeaving.
class StaticGrid {
public:
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};
    // What the first look at a static reads: its box (as Bullet's broadphase would hold it) and layers.
    struct Hot {
        float lo[3], hi[3];
        std::uint32_t layers, touches;
        bool trigger;
        std::int16_t x0, z0;  // its first cell
    };
    // What a mover's cache entry is made of, read once the box has met.
    struct Cold {
        int shape;       // Bullet's shape type
        float breaking;  // its shape's part of Bullet's contact breaking threshold
        bool big;        // kept apart from the cells
        const btCollisionObject* obj;
        ColliderRec* rec;
    };

    void insert(ColliderRec& r, const btCollisionObject& obj, const btVector3& lo, const btVector3& hi);
    void remove(ColliderRec& r);
    void setLayers(const ColliderRec& r, std::uint32_t layers, std::uint32_t touches);
    // Calls f(slot) once for each static whose cells meet lo..hi (a superset of those whose box does).
    template <class F>
    void query(const btVector3& lo, const btVector3& hi, F&& f) const {
        for (std::uint32_t s : big_) f(s);
        if (cells_.empty()) return;
        const int x0 = cellOf(lo.x()), x1 = cellOf(hi.x()), z0 = cellOf(lo.z()), z1 = cellOf(hi.z());
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                for (std::uint32_t s : cells_[static_cast<std::size_t>(z * kCells + x)]) {
                    const Hot& h = hot[s];
                    // Once: in the first cell both cover.
                    if (x == std::max<int>(h.x0, x0) && z == std::max<int>(h.z0, z0)) f(s);
                }
    }
    std::vector<Hot> hot;
    std::vector<Cold> cold;

private:
    // Made with the first static, each cell with room for a few. Vectors, not pooled lists: a
    // static leaving a cell is searched for, and a contiguous cell is searched several times faster.
    std::vector<std::vector<std::uint32_t>> cells_;
    std::vector<std::uint32_t> big_, free_;
};

}  // namespace ls::physics_detail
