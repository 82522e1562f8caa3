#pragma once
// The Bullet side of the physics world. Included only by src/platform/physics/*.cpp, so game code never
// sees Bullet. The world's work is split as its step is:
//   physics_sync.cpp       the game's changes into Bullet before a step, dynamic poses back after it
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

#include "platform/physics/physics_world.h"

namespace ls::physics_detail {

struct BodyRec;
struct ColliderRec;

// A static collider a roaming sphere may meet, with the squared centre distances that settle the
// pair without measuring: below `in2` the two overlap well past the begin distance, above `out2`
// they are well past the stay distance. The flag sits in the padding, so an entry fills one cache line
// on 64-bit: the settle walks every entry each step.
struct RoamStatic {
    btVector3 centre;
    float in2, out2, reach;  // reach: the centre distance at which the surfaces meet, or a bound
    bool other;              // a shape the world does not measure: Bullet's pair algorithm
    const btCollisionObject* obj;
    ColliderRec* a;  // the pair's colliders in serial order
    ColliderRec* b;
    std::uint64_t key;
};

// The static colliders around a roaming sphere, gathered for a padded box and kept until the
// sphere leaves it; static colliders coming, going or moving within it are added and taken out.
struct RoamCache {
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};
    float radius = -1;  // the sphere's radius when gathered; negative: gather again
    std::vector<RoamStatic> statics;
};

// The static colliders in flat arrays, binned on a uniform grid over x and z: a roaming sphere
// gathers its neighbours from a few cells instead of chasing Bullet's tree nodes and objects.
// Kept by staticArrived and staticLeaving, so it holds what the broadphase holds of them.
class StaticGrid {
public:
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};
    // What the first look at a static reads: its broadphase box and its layers.
    struct Hot {
        float lo[3], hi[3];
        std::uint32_t layers, touches;
    };
    // What a roaming sphere's cache entry is made of, read once the box has met.
    struct Cold {
        btVector3 centre;  // the object's origin; the box's centre for other shapes
        float size;        // a box's margin, a sphere's radius
        float extent;      // a box's half extents' length; other shapes: the box's half diagonal
        int shape;         // Bullet's shape type
        bool big;          // kept apart from the cells
        const btCollisionObject* obj;
        ColliderRec* rec;
    };

    // `h`: the object's proxy, its box as the broadphase has it.
    void insert(ColliderRec& r, const btCollisionObject& obj, const btBroadphaseProxy& h);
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
                    if (x == std::max(cellOf(h.lo[0]), x0) && z == std::max(cellOf(h.lo[2]), z0)) f(s);
                }
    }
    std::vector<Hot> hot;
    std::vector<Cold> cold;

private:
    static constexpr float kCell = 8;   // metres: a sensor spans a few, and an object seldom more than one
    static constexpr int kCells = 128;  // a side, centred on the origin; beyond, the border cells
    static constexpr int kBigCells = 64;
    static int cellOf(float v) {
        const float f = v / kCell + kCells / 2;
        if (!(f >= 0)) return 0;  // NaN too
        return f >= kCells ? kCells - 1 : static_cast<int>(f);
    }
    std::vector<std::vector<std::uint32_t>> cells_;  // made with the first static
    std::vector<std::uint32_t> big_, free_;
};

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
    // A trigger sphere riding a body, kept out of Bullet's broadphase: the world finds its partners
    // itself each step (re-boxing a big moving sphere walks the trees and the pair cache).
    bool roaming = false;
    std::size_t roamIndex = 0;  // in the world's roaming list
    RoamCache roamCache;
    std::uint32_t staticSlot = StaticGrid::kNone;  // a static's entry in the world's grid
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
    std::vector<ColliderRec*> solids;     // the compound's children, in serial order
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
    std::vector<ColliderRec*> colliders;
    BodyRec* body = nullptr;
    std::uint64_t seen = 0;  // the last collectMoved that took it
};

struct PairState {
    std::uint64_t lo, hi;  // serials, lo < hi
    ColliderRec* a;        // the collider with serial lo
    ColliderRec* b;
    bool trigger;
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
inline std::uint64_t pairKey(std::uint64_t lo, std::uint64_t hi) {
    return lo << 32 | hi;
}

// A pair begins when its closest points are this near (metres; negative is overlap) and lasts while
// Bullet keeps any point for it. Bullet holds points until they are about 0.02 apart, so beginning
// nearer than that keeps a resting contact from flickering.
constexpr float kBeginDistance = 0.005f;
constexpr float kStayDistance = 0.05f;

// Bullet's pair cache, keeping the pairs of each proxy as well: Bullet finds those of a proxy it
// takes out (or whose pairs it cleans) by walking every pair in the world, which makes each
// collider switched off cost as much as the whole arena's pairs.
class PairCache : public btHashedOverlappingPairCache {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override;
    void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher* d) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* d) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* d) override;

private:
    void unlink(btBroadphaseProxy* from, btBroadphaseProxy* to);
    std::unordered_map<const btBroadphaseProxy*, std::vector<btBroadphaseProxy*>> partners_;
};

// Bullet's dispatcher, knowing the world it serves, so the near callback can settle trigger pairs.
struct Dispatcher : btCollisionDispatcher {
    Dispatcher(btCollisionConfiguration* config, PhysicsWorld::Impl* w)
        : btCollisionDispatcher(config), world(w) {}
    PhysicsWorld::Impl* world;
};

// Bullet's world, settling the roaming trigger spheres once its own pairs are done, while every
// object is still where the step's collision detection saw it.
struct DynamicsWorld : btDiscreteDynamicsWorld {
    DynamicsWorld(PhysicsWorld::Impl* w, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
                  btCollisionConfiguration* c)
        : btDiscreteDynamicsWorld(d, b, s, c), impl(w) {}
    void performDiscreteCollisionDetection() override;
    PhysicsWorld::Impl* impl;
};

// A box in this step's sweep: a roaming sphere's, or a moving object's in the broadphase.
struct RoamBox {
    btVector3 lo, hi;
    ColliderRec* rec;        // the roaming sphere, or null
    btCollisionObject* obj;  // the object
};

// A hook call collected during the step and made once Bullet is done.
enum class EventKind { TriggerExit, TriggerEnter, CollisionEnter };

struct Event {
    EventKind kind;
    std::uint64_t lo, hi;
    Ref<Collider> a, b;
    std::uint64_t epochA, epochB;
    std::vector<ContactPoint> contacts;  // as seen from a
    Vec3 velocityA{0}, velocityB{0};
};

// The hook calls of one step, exits first. Taken out of the world while the hooks run, so a hook
// that steps the world again cannot pull them from under the dispatch.
struct StepEvents {
    std::vector<Event> exits, enters;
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
    physics_detail::Dispatcher dispatcher{&config, this};
    // Trigger pairs of spheres and boxes are settled by our own distance test, without a Bullet
    // pair algorithm or manifold; off, every pair goes through Bullet's.
    bool quickTriggers = true;
    physics_detail::PairCache pairCache;
    btDbvtBroadphase broadphase{&pairCache};
    btSequentialImpulseConstraintSolver solver;
    physics_detail::DynamicsWorld world{this, &dispatcher, &broadphase, &solver, &config};
    physics_detail::PairFilter filter;
    // The layer collision matrix: the layers each layer may touch (symmetric).
    std::array<std::uint32_t, LayerMask::kLayerCount> touches;
    bool layersDirty = false;        // the matrix changed: every object's filter is brought up to date
    std::uint64_t seenLayerChanges;  // GameObject::layerChanges() as of the last check

    std::vector<std::unique_ptr<ColliderRec>> colliders;  // registration order
    std::vector<std::unique_ptr<BodyRec>> bodies;         // registration order
    std::unordered_map<const GameObject*, BodyRec*> bodyByObject;
    std::uint64_t nextSerial = 1;
    std::uint64_t nextEpoch = 1;
    bool ownersDirty = false;
    // Watched transforms append their entry here when their world pose goes stale; each is read
    // again once looked at, so it tells again on its next move.
    std::vector<std::uint32_t> moved;
    std::vector<physics_detail::Watched> watches;
    std::vector<std::uint32_t> freeWatches;
    std::unordered_map<const Transform*, std::uint32_t> watchOf;
    std::uint64_t boxGeneration = 1;  // bumped by every step: every active body may have moved
    // Per-prepare scratch: what the watches told of.
    std::vector<std::uint32_t> movedNow;
    std::uint64_t collectCount = 0;
    std::vector<BodyRec*> movedBodies;
    std::vector<ColliderRec*> movedColliders;
    Vec3 gravity{0, PhysicsWorld::kDefaultGravity, 0};

    std::vector<physics_detail::Scan> scan;        // one per collider, registration order
    std::vector<ColliderRec*> dirty;               // colliders to bring up to date before the next step
    std::vector<ColliderRec*> roaming;             // trigger spheres riding bodies, outside the broadphase
    // Per-step scratch of the roaming pass.
    std::vector<physics_detail::RoamBox> roamBoxes;
    physics_detail::StaticGrid statics;
    bool roamCachesStale = false;  // every cache gathers again (layers changed)
    // Bullet pair algorithms for roaming spheres against shapes the world does not measure itself;
    // made for one step and freed once its points are read.
    std::vector<btCollisionAlgorithm*> roamAlgorithms;
    std::vector<physics_detail::PairState> pairs;  // sorted by (lo, hi)
    std::vector<std::uint64_t> droppedSerials;     // colliders whose pairs ended since the last sweep
    // Per-step scratch, kept for its capacity.
    std::vector<physics_detail::RawPoint> points;  // in Bullet's order
    std::vector<physics_detail::PointKey> keys;    // sorted by (lo, hi, index)
    std::vector<physics_detail::PointKey> sortScratch;
    std::vector<physics_detail::PairState> nextPairs;
    physics_detail::StepEvents events;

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
    // Frees the collider's own Bullet object, out of the world or the roaming list.
    void releaseObject(ColliderRec& r);
    // Puts the collider into Bullet: its body's compound if it is a solid part of one, else an object
    // of its own (static, or a follower of its body).
    void place(ColliderRec& r);
    // Brings the shape to the object's world scale; true if it changed.
    bool applyScale(ColliderRec& r);
    // Bullet skips pairs where both sides sleep, and a static collider always does; so a body asleep
    // where the game has just put a static collider is woken to notice it.
    void wakeBodiesAround(const btCollisionObject& moved);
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

    // --- pairs and hooks (physics_contacts.cpp)

    // The collider a Bullet object (and, for a compound, its child `index`) stands for.
    ColliderRec* resolve(const btCollisionObject* obj, int index) const;
    // Bullet's near callback: trigger pairs it can settle itself, the rest as Bullet would.
    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
    // A trigger pair of a sphere and a sphere or box: its distance, and a point for gatherPoints
    // when the pair would have one in Bullet. False if the pair is not one it handles.
    bool settleTriggerPair(btBroadphasePair& pair);
    // The same for two objects: false if their shapes are not a sphere and a sphere or box.
    bool measureTriggerPair(const btCollisionObject* o0, const btCollisionObject* o1);
    // Finds the partners of every roaming sphere (in the broadphase's trees and among the roaming),
    // with the broadphase's filters, and measures them as settleTriggerPair would.
    void settleRoaming();
    // Fills the sphere's cache with the static colliders whose broadphase boxes meet lo..hi.
    void gatherStatics(ColliderRec& r, const btVector3& lo, const btVector3& hi, float radius);
    // The cache entry of a static object for the sphere.
    physics_detail::RoamStatic roamStatic(ColliderRec& r, std::uint32_t slot, float radius) const;
    // A static object is about to move or leave: out of the caches. Has come or moved: into them.
    void staticLeaving(const btCollisionObject& o);
    void staticArrived(const btCollisionObject& o);
    // A roaming sphere against an object of another shape, through Bullet's pair algorithm.
    void collideRoaming(const btCollisionObject& roamer, const btCollisionObject& other);
    void freeRoamAlgorithms();
    // This step's points, those of the settled trigger pairs and Bullet's manifolds', oriented and
    // sorted by pair.
    void gatherPoints();
    // Orders the step's keys by (pair, first).
    void sortKeys();
    // A pair can touch only if a body takes part and the two are not parts of one body.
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
    // Compares the gathered points with the last step's pairs: the pairs that stand now, and into
    // `out` the exits and enters to deliver.
    void collectEvents(physics_detail::StepEvents& out);
    // Calls the hooks of `events`, skipping those a hook already made stale.
    void dispatch(const physics_detail::StepEvents& events);
};

}  // namespace ls
