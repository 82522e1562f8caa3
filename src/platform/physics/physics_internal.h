#pragma once
// The Bullet side of the physics world. Included only by src/platform/physics/*.cpp, so game code never
// sees Bullet. The world's work is split as its step is:
//   physics_sync.cpp       the game's changes into Bullet before a step, dynamic poses back after it
//   physics_bodies.cpp     bodies' compounds, settings, teleports and boxes; the layers' filters
//   physics_sensors.cpp    the sensor pass: what overlaps each trigger, outside Bullet
//   physics_grids.cpp      the statics' grid and the movers' caches' grid the pass reads
//   physics_contacts.cpp   this step's touching pairs against the last step's, then the hooks
//   physics_world.cpp      the public operations, ray casts and the step itself

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/ref.h"
#include "platform/physics/physics_sensor_cache.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/step_world.h"

namespace ls::physics_detail {

struct BodyRec;

inline btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion toBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat toQuat(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

// What a Bullet collision object's user pointer points at.
struct ProxyInfo {
    ColliderRec* collider = nullptr;  // set when the object is one collider's own
    BodyRec* body = nullptr;          // the body this object is or moves with; null for a static collider
    // The layers of the colliders the object stands for, and the layers any of them may touch.
    std::uint32_t layers = 0, touches = 0;
};

// What the per-step pair pass reads comes first, so one cache line serves it.
struct alignas(64) ColliderRec {
    Collider* c = nullptr;
    std::uint64_t serial = 0;  // registration order: the sort key of pairs and events
    std::uint64_t epoch = 0;   // renewed whenever its pairs end silently; stale events check it
    BodyRec* owner = nullptr;
    ProxyInfo proxy;
    bool builtTrigger = false;
    bool inCompound = false;  // one of its body's solids (in the compound, or the body's only shape)
    int layer = 0;            // its object's layer when it was placed
    bool shapeDirty = true, placeDirty = true, poseDirty = true;
    bool queued = false;  // on the world's list of colliders to bring up to date
    std::unique_ptr<btCollisionShape> shape;
    Vec3 appliedScale{0};
    // Its own Bullet object (static, or a trigger moving with its body); null while it is a child of
    // its body's compound shape.
    std::unique_ptr<btCollisionObject> object;
    BodyRec* placedOwner = nullptr;
    btTransform local = btTransform::getIdentity();  // in the owner's frame, or the world's if static
    std::size_t index = 0;                           // in the world's collider and scan lists
    std::uint32_t watch = 0;                         // its transform's entry in the world's watches
    // Its object is in Bullet's world: solids always, triggers only while Bullet measures them.
    bool inBullet = false;
    // Riding a body and taking part in the sensor pass (a trigger, or a solid part meeting triggers).
    bool mover = false;
    std::size_t moverIndex = 0;  // in the world's movers
    SensorCache cache;
    std::uint32_t staticSlot = StaticGrid::kNone;  // a static's entry in the world's grid
    ColliderRec* nextOnWatch = nullptr;            // the next collider on the same transform
    // On a transform below its body's. Its pose in the body changes only with the transforms in
    // between, so its world pose is not read to be told of the body's every turn: its chain up to
    // the body is looked at every step instead.
    bool rider = false;
    // Bullet's contact breaking threshold for its shape, which Bullet works out from the shape's box
    // each time it is asked; negative until asked again after the shape changed.
    float breaking = -1;
};

// The movers' cache boxes binned on the grid, so a static coming, going or moving visits only the
// caches around it rather than every mover.
class CacheGrid {
public:
    void insert(ColliderRec& r);  // at its cache's box
    void remove(ColliderRec& r);
    // Calls f(mover) once for each filed cache whose cells meet lo..hi (a superset of those whose box does).
    template <class F>
    void query(const btVector3& lo, const btVector3& hi, F&& f) const {
        for (ColliderRec* r : big_) f(*r);
        if (!cells_.made()) return;
        const int x0 = cellOf(lo.x()), x1 = cellOf(hi.x()), z0 = cellOf(lo.z()), z1 = cellOf(hi.z());
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                cells_.forEach(static_cast<std::size_t>(z * kCells + x), [&](ColliderRec* r) {
                    const SensorCache& c = r->cache;
                    // Once: in the first cell both cover.
                    if (x == std::max(c.x0, x0) && z == std::max(c.z0, z0)) f(*r);
                });
    }

private:
    CellLists<ColliderRec*> cells_;  // made with the first cache
    std::vector<ColliderRec*> big_;
};

struct BodyRec {
    Rigidbody* rb = nullptr;
    std::uint64_t serial = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    // The body's shape is its only solid's own, that collider sitting at the body's origin: Bullet
    // then takes the direct path for its pairs instead of walking a compound of one.
    bool direct = false;
    ProxyInfo proxy;
    std::vector<ColliderRec*> solids;  // the compound's children, in serial order
    // The breaking threshold of the shape its pairs' manifolds are made for (`breakingShape`), as the
    // colliders keep theirs.
    const btCollisionShape* breakingShape = nullptr;
    float breaking = -1;
    std::vector<ColliderRec*> followers;  // its triggers, each with its own object
    std::uint64_t chain = 0;
    Vec3 scale{1};
    bool builtKinematic = false;
    bool compoundDirty = true, settingsDirty = true;
    bool kinematicMoved = false;
    std::uint32_t watch = 0;  // its transform's entry in the world's watches
    // The ray cast re-boxes a body only when it may have moved since it last looked: a step ran
    // (boxChecked behind the world's count) or the body or what rides it was placed again.
    std::uint64_t boxChecked = 0;
    bool boxStale = true;
    // What contacts report: a dynamic body's velocity going into the step, a kinematic one's move.
    btVector3 stepVelocity{0, 0, 0};
};

// Filter groups: a static collider pairs only with bodies' parts; a body's part pairs with anything.
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kBodyGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kStaticMask = kBodyGroup;
constexpr int kBodyMask = kStaticGroup | kBodyGroup;

// Pair filter: only pairs where a body takes part, never two parts of one body. Bullet asks this for
// every overlapping pair every step, so the common case is settled from the proxies alone.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* a = static_cast<const ProxyInfo*>(
            static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        auto* b = static_cast<const ProxyInfo*>(
            static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        if (!a || !b || !(a->layers & b->touches) || !(b->layers & a->touches)) return false;
        return ((p0->m_collisionFilterGroup | p1->m_collisionFilterGroup) & kStaticGroup) ||
               a->body != b->body;
    }
};

// One entry per collider, packed, for the per-step look for transforms the game changed.
struct Scan {
    const Transform* t;
    const Transform* stop;  // the owner's transform; the hash covers what lies between
    std::uint64_t chain;    // hash of the transforms it hangs from
    ColliderRec* rec;
};

// A transform the world is told of when its world pose goes stale: the colliders on its object and
// the body, if the object has one.
struct Watched {
    Transform* t = nullptr;  // null: a free entry
    // Its colliders, linked through their records: a list of its own would be made for each new
    // transform, mid-match too.
    ColliderRec* colliders = nullptr;
    BodyRec* body = nullptr;
    std::uint64_t seen = 0;  // the last collectMoved that took it
};

struct PairState {
    std::uint64_t lo, hi;  // serials, lo < hi
    ColliderRec* a;        // the collider with serial lo
    ColliderRec* b;
    bool trigger;
    // Held by a mover's cache entry, which reports its end; else it needs a point every step.
    bool held = false;
};

struct Hold {
    std::uint64_t key;
    bool held;
};

// A held pair beginning or ending, from the sensor pass.
struct SensorChange {
    std::uint64_t key;
    ColliderRec* a;
    ColliderRec* b;
    bool enter;
    std::uint32_t order = 0;  // set when sorted
};

// One manifold point, oriented so that `a` is the collider with the lower serial.
struct RawPoint {
    RawPoint() {}  // left unset: each is filled in place, and a trigger's needs only its distance
    ColliderRec* a;
    ColliderRec* b;
    btVector3 onA, onB, normalOnB;  // normalOnB points from b toward a
    float distance;
};

// A run of one pair's points, in the order they were listed; sorting these rather than the points
// themselves moves a fraction of the bytes.
struct PointKey {
    std::uint64_t pair;          // pairKey of the points' serials
    std::uint32_t first, count;  // into the step's points
};

// Two serials in one sortable word. Serials count registrations (one per collider, and per body
// each time it is enabled) and stay far below 2^32 in any run.
// A collider's own shape's breaking threshold, kept until its shape changes.
inline float shapeBreaking(ColliderRec& r) {
    if (r.breaking < 0) r.breaking = r.shape->getContactBreakingThreshold(gContactBreakingThreshold);
    return r.breaking;
}

inline std::uint64_t pairKey(std::uint64_t lo, std::uint64_t hi) {
    return lo << 32 | hi;
}

// A pair begins when its closest points are this near (metres; negative is overlap) and lasts while
// Bullet keeps any point for it. Bullet holds points until they are about 0.02 apart, so beginning
// nearer than that keeps a resting contact from flickering.
constexpr float kBeginDistance = 0.005f;
constexpr float kStayDistance = 0.05f;

// A box in the sensor pass's sweep of the movers.
struct SweepBox {
    btVector3 lo, hi;
    btTransform pose;
    ColliderRec* rec;
};
// The same box packed for the sweep's inner loop, which reads little else.
struct SweepSpan {
    float lox, hix, loz, hiz, loy, hiy;
};

// A hook call collected during the step and made once Bullet is done.
enum class EventKind { TriggerExit, TriggerEnter, CollisionEnter };

struct Event {
    EventKind kind;
    std::uint64_t lo, hi;
    Ref<Collider> a, b;
    std::uint64_t epochA, epochB;
    std::uint32_t contactFirst, contactCount;  // in the step's contacts, as seen from a
    Vec3 velocityA{0}, velocityB{0};
};

// The hook calls of one step, exits first. Taken out of the world while the hooks run, so a hook
// that steps the world again cannot pull them from under the dispatch.
struct StepEvents {
    std::vector<Event> exits, enters;
    std::vector<ContactPoint> contacts;  // of the collision enters, one run each
};

btTransform objectPose(const Transform& t);
// A hash of every transform from `t` to the root: it changes whenever any of them is moved,
// rotated, scaled or re-parented.
std::uint64_t fullChain(const Transform& t);
// Bullet's damping is a fraction lost per second; ours shrinks velocity by 1/(1 + drag * dt) per step.
float bulletDamping(float drag, float dt);

}  // namespace ls::physics_detail

namespace ls {

struct PhysicsWorld::Impl {
    using ColliderRec = physics_detail::ColliderRec;
    using BodyRec = physics_detail::BodyRec;

    btDefaultCollisionConfiguration config;
    // Bullet's default sends sphere-box pairs through GJK and EPA; a ball resting on a box and a
    // round sensor over one are common pairs, and the closed-form test costs a fraction.
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox, boxSphere;
    btCollisionDispatcher dispatcher{&config};
    // Triggers take part in the sensor pass, outside Bullet; off, they are Bullet's objects and every
    // trigger pair goes through its broadphase and pair algorithms (for comparing the two).
    bool quickTriggers = true;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    StepWorld world{&dispatcher, &broadphase, &solver, &config};
    physics_detail::PairFilter filter;
    // The layer collision matrix: the layers each layer may touch (symmetric).
    std::array<std::uint32_t, LayerMask::kLayerCount> touches;
    bool layersDirty = false;        // the matrix changed: every object's filter is brought up to date
    std::uint64_t seenLayerChanges;  // GameObject::layerChanges() as of the last check

    std::vector<std::unique_ptr<ColliderRec>> colliders;  // registration order
    // Records of removed colliders, kept with their caches' capacity for the next to come (metal
    // respawns all match long).
    std::vector<std::unique_ptr<ColliderRec>> spareColliders;
    // Their caches' entry lists, for the next collider that becomes a mover (most records are
    // statics', which never need one).
    std::vector<std::vector<physics_detail::SensorEntry>> spareEntries;
    std::vector<std::unique_ptr<BodyRec>> bodies;  // registration order
    std::unordered_map<const GameObject*, BodyRec*> bodyByObject;
    // Removed bodies' records and map nodes, for the next to come (opponents respawn).
    std::vector<std::unique_ptr<BodyRec>> spareBodies;
    std::vector<std::unordered_map<const GameObject*, BodyRec*>::node_type> spareBodyNodes;
    std::uint64_t nextSerial = 1;
    std::uint64_t nextEpoch = 1;
    bool ownersDirty = false;
    // Where owners may have changed since the last scan: the objects bodies came to, and the
    // colliders bodies left. Only those colliders, the ones below those objects and the ones that
    // moved are looked at again.
    std::vector<Ref<GameObject>> ownerRoots;
    std::vector<ColliderRec*> ownerless;
    std::vector<ColliderRec*> ownerScan;
    std::vector<const Transform*> ownerWalk;
    // Watched transforms append their entry here when their world pose goes stale; each is read
    // again once looked at, so it tells again on its next move.
    std::vector<std::uint32_t> moved;
    std::vector<physics_detail::Watched> watches;
    std::vector<std::uint32_t> freeWatches;
    std::unordered_map<const Transform*, std::uint32_t> watchOf;
    std::vector<std::unordered_map<const Transform*, std::uint32_t>::node_type> spareWatchNodes;
    std::uint64_t boxGeneration = 1;  // bumped by every step: every active body may have moved
    // Per-prepare scratch: what the watches told of.
    std::vector<std::uint32_t> movedNow;
    std::uint64_t collectCount = 0;
    std::vector<BodyRec*> movedBodies;
    std::vector<ColliderRec*> movedColliders;
    std::vector<ColliderRec*> riders;
    std::vector<std::uint64_t> movedBits;  // by list position, so they come out in list order
    Vec3 gravity{0, PhysicsWorld::kDefaultGravity, 0};

    std::vector<physics_detail::Scan> scan;  // one per collider, registration order
    std::vector<ColliderRec*> dirty;         // colliders to bring up to date before the next step
    // Colliders riding bodies in the sensor pass: triggers, and solid parts that meet triggers.
    std::vector<ColliderRec*> movers;
    physics_detail::StaticGrid statics;
    physics_detail::CacheGrid caches;  // the movers' gathered boxes
    bool cachesStale = false;          // every cache gathers again (layers changed)
    // Per-pass scratch of the sensor pass; the movers in the sweep's order of the last pass (stale
    // once one comes or goes), so this pass's sort starts nearly done.
    std::vector<physics_detail::SweepBox> sweep;
    std::vector<physics_detail::SweepSpan> spans;
    std::vector<ColliderRec*> sweepOrder;
    bool sweepOrderStale = true;
    // Held pairs beginning or ending this step; and, in the order they happened, pairs a cache let go
    // of (a static leaving it) or took up (a static arriving), which decide whether a pair stays held.
    std::vector<physics_detail::SensorChange> changes;
    std::vector<physics_detail::Hold> holds;
    std::vector<physics_detail::SensorChange> heldScratch;
    // Colliders that stopped being movers: their held pairs end unless they are placed as one again.
    std::vector<ColliderRec*> leftMovers;
    // The ray's marks of the statics it has tested, by slot.
    std::vector<std::uint32_t> raySeen;
    std::uint32_t rayPass = 0;
    std::vector<physics_detail::PairState> pairs;  // sorted by (lo, hi)
    std::vector<std::uint64_t> droppedSerials;     // colliders whose pairs ended since the last sweep
    // Per-step scratch, kept for its capacity.
    std::vector<physics_detail::RawPoint> points;  // in Bullet's order
    std::vector<physics_detail::PointKey> keys;    // sorted by (lo, hi, index)
    std::vector<physics_detail::PairState> nextPairs;
    physics_detail::StepEvents events;
    // What onCollisionEnter receives, one per depth of dispatch (a hook may step the world again),
    // kept for the capacity of its contacts.
    std::vector<std::unique_ptr<Collision>> collisions;
    std::size_t dispatchDepth = 0;

    Impl();
    ~Impl();

    // --- transform sync (physics_sync.cpp)

    // Queues `r` to be brought up to date before the next step.
    void touch(ColliderRec& r) {
        if (r.queued) return;
        r.queued = true;
        dirty.push_back(&r);
    }
    // The body `c` belongs to: the nearest on its object or an ancestor, or null.
    BodyRec* findOwner(const Collider& c) const;
    // Takes the collider out of Bullet wherever it is (its own object, or its body's compound).
    void unplace(ColliderRec& r);
    // Frees the collider's own Bullet object, out of the world, the grid and the movers.
    void releaseObject(ColliderRec& r);
    void addMover(ColliderRec& r);
    void removeMover(ColliderRec& r);
    // Puts the collider into Bullet: its body's compound if it is a solid part of one, else an object
    // of its own (static, or a follower of its body).
    void place(ColliderRec& r);
    // Brings the shape to the object's world scale; true if it changed.
    bool applyScale(ColliderRec& r);
    // Bullet skips pairs where both sides sleep, and a static collider always does; so a body asleep
    // where the game has just put a static collider is woken to notice it.
    void wakeBodiesAround(const btVector3& lo, const btVector3& hi);
    std::vector<BodyRec*> sleepers;  // asleep in Bullet as placeAndPoseColliders began
    bool sleepersListed = false;
    void rebuildCompound(BodyRec& b);
    // Mass, kinematic flag, drag, constraints and gravity into Bullet (re-adding the body if need be).
    void applySettings(BodyRec& b, float dt);
    // Puts the body where the game set its transform.
    void teleport(BodyRec& b);
    // The entry watching `t`, made (and told of once, as its pose may be stale) if it has none.
    std::uint32_t watchTransform(Transform& t);
    // Frees the entry once nothing on it is left.
    void releaseWatch(std::uint32_t index);
    // Brings Bullet up to date with what the game did since the last step. `stepping` also hands
    // over forces and moves, which belong to the step about to run.
    void prepare(float dt, bool stepping);
    // The bodies and colliders whose transforms told of a move, in registration and list order.
    void collectMoved();
    void teleportMovedBodies();
    void scanColliders();
    void rescan(physics_detail::Scan& s);
    void placeAndPoseColliders();
    void pushBodies(float dt, bool stepping);
    // Dynamic poses (and kinematic moves) back into the transforms.
    void writeBack();
    // The layers the colliders are on, and what they may touch, into Bullet's pair filter; objects
    // whose filter changed leave the broadphase and come back, so no pair they may no longer have
    // survives, and our own pairs that the matrix now forbids end silently.
    void applyLayers();
    void refreshProxy(btCollisionObject& obj);
    // Re-boxes `obj` in the broadphase if its shape has left the padded box the tree holds for it.
    void keepInBox(btCollisionObject& obj);
    // Before a step: gives a moving body a box with room for its next steps once it is about to
    // leave the one it has (`reach`: how far it goes in a step).
    void padAhead(btCollisionObject& obj, float reach);
    std::uint32_t touchesOf(int layer) const { return touches[static_cast<std::size_t>(layer)]; }

    // --- the sensor pass (physics_sensors.cpp)

    // Every mover against the static colliders in its cache and against the other movers, where
    // this step's collision detection sees them: held pairs report their changes, pairs of two
    // movers leave a point while they overlap.
    void sensorPass();
    // The mover's pose for the pass: its own object's, or its place in its body.
    btTransform moverPose(const ColliderRec& r) const;
    // Fills the mover's cache with the static colliders whose boxes meet lo..hi (padded).
    void gather(ColliderRec& r, const btVector3& lo, const btVector3& hi, float radius);
    // The cache entry of a static for the mover; measured at the next pass.
    // `ownBreaking`: the mover's part of Bullet's breaking threshold; `lookUp`: take the pair's state
    // from the pair list.
    physics_detail::SensorEntry entryFor(ColliderRec& r, std::uint32_t slot, float radius, float ownBreaking,
                                         bool lookUp) const;
    // Measures an entry; a change of its state goes to `changes`.
    void measureEntry(ColliderRec& r, const btTransform& pose, physics_detail::SensorEntry& e);
    // The distance a trigger pair's rules compare, or infinity where the pair would have no point.
    float pairDistance(const ColliderRec& a, const btTransform& pa, const ColliderRec& b,
                       const btTransform& pb);
    // The same through Bullet's pair algorithm, made and freed for the one measure.
    float bulletDistance(const ColliderRec& a, const btTransform& pa, const ColliderRec& b,
                         const btTransform& pb);
    // The mover's held pairs end (it stops being one): its entries report exits.
    void dropCache(ColliderRec& r);
    // A static collider is about to move or leave: out of the grid and the caches. Has come or
    // moved: into them, its pairs' state taken from the pair list.
    void staticLeaving(ColliderRec& r);
    void staticArrived(ColliderRec& r);
    // Bullet's box for a static collider: its shape's, grown by the contact threshold.
    static void staticBox(const btCollisionObject& o, btVector3& lo, btVector3& hi);

    // --- pairs and hooks (physics_contacts.cpp)

    // The collider a Bullet object (and, for a compound, its child `index`) stands for.
    ColliderRec* resolve(const btCollisionObject* obj, int index) const;
    // This step's points from Bullet's manifolds, oriented, and with those of the sensor pass
    // sorted by pair.
    void gatherPoints();
    // A pair can touch only if a body takes part and the two are not parts of one body.
    // The mover's part of Bullet's breaking threshold: its manifolds' shape's, kept.
    float manifoldBreaking(ColliderRec& r);
    static bool eligible(const ColliderRec& a, const ColliderRec& b) {
        return (a.owner || b.owner) && a.owner != b.owner;
    }
    bool hasPair(std::uint64_t lo, std::uint64_t hi) const;
    // Ends every pair of `r` without hooks; events already collected for it go stale. The pairs
    // leave the list at the next sweep: a hook switching off many colliders costs one pass.
    void endPairsSilently(ColliderRec& r);
    // Takes the pairs ended since the last sweep out of the list; every reader of `pairs` but
    // hasPair sweeps first (their colliders may be gone).
    void sweepPairs();
    // Compares the gathered points and the held pairs' changes with the last step's pairs: the
    // pairs that stand now, and into `out` the exits and enters to deliver.
    void collectEvents(physics_detail::StepEvents& out);
    // Calls the hooks of `events`, skipping those a hook already made stale.
    void dispatch(const physics_detail::StepEvents& events);
};

}  // namespace ls
