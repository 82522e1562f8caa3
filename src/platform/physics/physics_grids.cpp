// The grids of the sensor pass: the statics binned on cells, and the movers' cache boxes on the same
// cells, each kept as colliders come, go and move.

#include <algorithm>

#include "platform/physics/physics_internal.h"

namespace ls::physics_detail {

// The cell lists' first pool: room for every collider of a crowded scene in a few cells each.
constexpr std::size_t kCellNodes = 8192;
// Room each static cell starts with, so metal moving into a cell seldom grows it mid-match.
constexpr std::size_t kStaticsPerCell = 8;

void StaticGrid::insert(ColliderRec& r, const btCollisionObject& obj, const btVector3& lo,
                        const btVector3& hi) {
    if (r.staticSlot != kNone) remove(r);
    std::uint32_t slot;
    if (free_.empty()) {
        slot = static_cast<std::uint32_t>(hot.size());
        hot.emplace_back();
        cold.emplace_back();
        // Room for every slot to be freed, so a static leaving never grows the list.
        if (free_.capacity() < hot.capacity()) free_.reserve(hot.capacity());
    } else {
        slot = free_.back();
        free_.pop_back();
    }
    r.staticSlot = slot;
    Hot& ho = hot[slot];
    for (int i = 0; i < 3; ++i) {
        ho.lo[i] = lo[i];
        ho.hi[i] = hi[i];
    }
    ho.layers = r.proxy.layers;
    ho.touches = r.proxy.touches;
    ho.trigger = r.builtTrigger;
    Cold& co = cold[slot];
    co.obj = &obj;
    co.rec = &r;
    co.shape = obj.getCollisionShape()->getShapeType();
    co.breaking = shapeBreaking(r);  // a static's object is made with its collider's shape
    const int x0 = cellOf(ho.lo[0]), x1 = cellOf(ho.hi[0]), z0 = cellOf(ho.lo[2]), z1 = cellOf(ho.hi[2]);
    ho.x0 = static_cast<std::int16_t>(x0);
    ho.z0 = static_cast<std::int16_t>(z0);
    co.big = (x1 - x0 + 1) * (z1 - z0 + 1) > kBigCells;
    if (co.big) {
        big_.push_back(slot);
        return;
    }
    if (cells_.empty()) {
        cells_.resize(std::size_t{kCells} * kCells);
        for (auto& cell : cells_) cell.reserve(kStaticsPerCell);
    }
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) cells_[static_cast<std::size_t>(z * kCells + x)].push_back(slot);
}

void StaticGrid::remove(ColliderRec& r) {
    const std::uint32_t slot = r.staticSlot;
    if (slot == kNone) return;
    r.staticSlot = kNone;
    free_.push_back(slot);
    auto drop = [slot](std::vector<std::uint32_t>& v) {
        auto it = std::find(v.begin(), v.end(), slot);
        *it = v.back();
        v.pop_back();
    };
    if (cold[slot].big) {
        drop(big_);
        return;
    }
    const Hot& ho = hot[slot];
    const int x0 = cellOf(ho.lo[0]), x1 = cellOf(ho.hi[0]), z0 = cellOf(ho.lo[2]), z1 = cellOf(ho.hi[2]);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) drop(cells_[static_cast<std::size_t>(z * kCells + x)]);
}

void CacheGrid::insert(ColliderRec& r) {
    SensorCache& c = r.cache;
    const int x0 = cellOf(c.lo.x()), x1 = cellOf(c.hi.x()), z0 = cellOf(c.lo.z()), z1 = cellOf(c.hi.z());
    // A cache gathered again mostly stays in the cells it had.
    if (c.filed && x0 == c.x0 && x1 == c.x1 && z0 == c.z0 && z1 == c.z1) return;
    remove(r);
    c.x0 = x0;
    c.x1 = x1;
    c.z0 = z0;
    c.z1 = z1;
    c.filed = true;
    c.big = (c.x1 - c.x0 + 1) * (c.z1 - c.z0 + 1) > kBigCells;
    if (c.big) {
        big_.push_back(&r);
        return;
    }
    if (!cells_.made()) cells_.make(std::size_t{kCells} * kCells, kCellNodes);
    for (int z = c.z0; z <= c.z1; ++z)
        for (int x = c.x0; x <= c.x1; ++x) cells_.push(static_cast<std::size_t>(z * kCells + x), &r);
}

void CacheGrid::remove(ColliderRec& r) {
    SensorCache& c = r.cache;
    if (!c.filed) return;
    c.filed = false;
    auto drop = [&r](std::vector<ColliderRec*>& v) {
        auto it = std::find(v.begin(), v.end(), &r);
        *it = v.back();
        v.pop_back();
    };
    if (c.big) {
        drop(big_);
        return;
    }
    for (int z = c.z0; z <= c.z1; ++z)
        for (int x = c.x0; x <= c.x1; ++x) cells_.erase(static_cast<std::size_t>(z * kCells + x), &r);
}

void StaticGrid::setLayers(const ColliderRec& r, std::uint32_t layers, std::uint32_t touches) {
    if (r.staticSlot == kNone) return;
    hot[r.staticSlot].layers = layers;
    hot[r.staticSlot].touches = touches;
}

}  // namespace ls::physics_detail
