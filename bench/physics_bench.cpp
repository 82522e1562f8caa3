// Physics cost per fixed step on an arena-like load: 21 steered dynamic magnets, each with a sensor
// child, N static trigger objects (loose metal), 60 static boxes (the floor and buildings) and one ray
// per step. The same bodies are stepped in a bare Bullet world configured the same way (static objects
// asleep and in their own filter group, no forced box refresh, no speculative contacts pass, no
// gyroscopic term for bodies that never turn), in the same run, so the figure that
// matters is the ratio: what our layer (sync, pair bookkeeping, hooks) costs on top of Bullet. The
// bare world runs Bullet's pair algorithm for every trigger pair, which ours settles with its own
// distance test, so the ratio can fall below 1. A third world does the event work Bullet's best
// way: trigger pairs settled by a closed-form distance in Bullet's own near callback, enters and
// exits by diffing sorted pair lists; ours should cost at most as much ("ratio_vs_best", goal 1).
// In instructions: run BM_ArenaStepInstructions (a fixed 300 steps) under `valgrind --tool=callgrind`
// and set the inclusive cost of LodestoneArena::step against BestArena::step (each kept out of line
// for it, and called as often).
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/step_world.h"

namespace {

constexpr double kGoalRatio = 1.15;  // at most this times the bare world, at 500 and 5,000 metal
constexpr double kGoalVsBest = 1.0;  // at most this times the same event work done Bullet's best way

constexpr int kMagnets = 21;
constexpr int kBoxes = 60;    // the floor and 59 buildings
constexpr float kArena = 50;  // half width
// 50 steps a second, the same in both worlds.
constexpr float kDt = 0.02f;

// Where everything starts. Both worlds are built from one Layout, so they begin with the same
// bodies in the same places. Box sizes are full edge lengths; Bullet wants half of that.
struct Layout {
    struct Box {
        ls::Vec3 at, size;
    };
    std::vector<Box> boxes;
    std::vector<ls::Vec3> metal, magnets;
};

// The seed is fixed, so a given metalCount yields the same layout on every run. The boxes are
// drawn first and do not depend on metalCount, but the magnets are drawn after the metal, so they
// start elsewhere at 500 than at 5,000.
Layout makeLayout(int metalCount) {
    ls::Random rnd;
    rnd.setSeed(42);
    Layout l;
    // Centred half a unit down and 1 thick, so the floor's top is at y = 0. The heights below rest
    // things on it: buildings 8 high at 4, metal 0.4 high at 0.2, balls of radius 0.5 at 0.5.
    l.boxes.push_back({ls::Vec3(0, -0.5f, 0), ls::Vec3(2 * kArena, 1, 2 * kArena)});
    for (int i = 1; i < kBoxes; ++i)
        l.boxes.push_back(
            {ls::Vec3(rnd.range(-kArena, kArena), 4, rnd.range(-kArena, kArena)), ls::Vec3(4, 8, 4)});
    for (int i = 0; i < metalCount; ++i)
        l.metal.push_back(ls::Vec3(rnd.range(-kArena, kArena), 0.2f, rnd.range(-kArena, kArena)));
    for (int i = 0; i < kMagnets; ++i)
        l.magnets.push_back(ls::Vec3(rnd.range(-kArena, kArena), 0.5f, rnd.range(-kArena, kArena)));
    return l;
}

// Steers each magnet toward a waypoint, picking a new one on arrival: the same rule in both worlds.
struct Steering {
    // Each world has its own Steering with the same seed, so the first waypoints agree. Later ones
    // come off this one sequence in order of arrival, so if the two simulations drift apart, their
    // waypoints can differ too.
    ls::Random rnd;
    std::vector<ls::Vec3> targets;
    explicit Steering(int n) {
        rnd.setSeed(7);
        for (int i = 0; i < n; ++i) targets.push_back(next());
    }
    ls::Vec3 next() { return {rnd.range(-kArena, kArena), 0.5f, rnd.range(-kArena, kArena)}; }
    // Accelerates toward a horizontal velocity of 6 units a second at the waypoint, by twice the
    // missing velocity: 12 from rest, 6 when already moving at 3 the right way, 0 at full speed. A
    // waypoint nearer than 2 is replaced, but d was taken before that, so the new one takes effect
    // on the next call.
    ls::Vec3 acceleration(int i, ls::Vec3 position, ls::Vec3 velocity) {
        ls::Vec3 d = targets[i] - position;
        d.y = 0;
        if (glm::length(d) < 2) targets[i] = next();
        // Normalizing a vector of no length would give NaN, so right on top of the waypoint the
        // magnet just brakes.
        const ls::Vec3 want = glm::length(d) > 1e-3f ? glm::normalize(d) * 6.0f : ls::Vec3(0);
        return (want - ls::Vec3(velocity.x, 0, velocity.z)) * 2.0f;
    }
};

// ---------------------------------------------------------------- our world

struct LodestoneArena {
    // Declared first, because world below is a reference into it.
    ls::Engine engine;
    ls::PhysicsWorld& world = engine.system<ls::PhysicsWorld>();
    std::vector<ls::Rigidbody*> magnets;
    Steering steering{kMagnets};

    explicit LodestoneArena(const Layout& l) {
        engine.buildScene([&](ls::Engine& e) {
            for (auto& b : l.boxes) {
                auto& o = e.createObject("Building");
                o.transform().setPosition(b.at);
                o.addComponent<ls::BoxCollider>(ls::BoxColliderDef{.size = b.size});
            }
            for (auto& m : l.metal) {
                auto& o = e.createObject("Metal");
                o.transform().setPosition(m);
                o.addComponent<ls::BoxCollider>(
                    ls::BoxColliderDef{.size = ls::Vec3(0.4f), .isTrigger = true});
            }
            for (auto& m : l.magnets) {
                auto& o = e.createObject("Magnet");
                o.transform().setPosition(m);
                o.addComponent<ls::SphereCollider>(ls::SphereColliderDef{.radius = 0.5f});
                magnets.push_back(o.addComponent<ls::Rigidbody>(
                    ls::RigidbodyDef{.mass = 1, .constraints = ls::kFreezeRotation | ls::kFreezePositionY}));
                auto& sensor = e.createObject("Sensor", &o.transform());
                sensor.addComponent<ls::SphereCollider>(
                    ls::SphereColliderDef{.radius = 2.5f, .isTrigger = true});
            }
        });
    }
    [[gnu::noinline]] void step() {
        for (int i = 0; i < kMagnets; ++i) {
            ls::Rigidbody& rb = *magnets[i];
            rb.addForce(steering.acceleration(i, rb.position(), rb.velocity()), ls::ForceMode::Acceleration);
        }
        world.physicsStep(kDt);
        const ls::Vec3 eye(0, 30, -30);
        auto hit = world.raycast(eye, magnets[0]->position() - eye, 100);
        benchmark::DoNotOptimize(hit);
    }
};

// ---------------------------------------------------------------- bare Bullet

struct BareArena {
    btDefaultCollisionConfiguration config;
    // The same pair algorithms as our world, so the ratio measures our layer only.
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox, boxSphere;
    btCollisionDispatcher dispatcher{&config};
    bool registered = [this] {
        // Bullet's algorithm takes the sphere as the first object; the swapped flag makes it
        // exchange the two when the box comes first.
        boxSphere.m_swapped = true;
        dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
        dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
        return true;
    }();
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    ls::StepWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btCollisionObject>> sensors;
    Steering steering{kMagnets};

    static btVector3 bt(ls::Vec3 v) { return {v.x, v.y, v.z}; }
    static ls::Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

    void addStatic(btCollisionShape* shape, ls::Vec3 at, bool trigger) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(at)));
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                             (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        // Asleep, and with the forced refresh off, a static object's bounding box is not
        // recomputed in every step.
        o->forceActivationState(ISLAND_SLEEPING);
        // The mask leaves out the static group, so metal lying inside a building, or buildings
        // that overlap, form no pairs.
        world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        statics.push_back(std::move(o));
    }

    explicit BareArena(const Layout& l) {
        world.setForceUpdateAllAabbs(false);
        world.setGravity(btVector3(0, -9.81f, 0));
        for (auto& b : l.boxes) {
            shapes.push_back(std::make_unique<btBoxShape>(bt(b.size * 0.5f)));
            addStatic(shapes.back().get(), b.at, false);
        }
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.2f, 0.2f, 0.2f)));
        btCollisionShape* metal = shapes.back().get();
        for (auto& m : l.metal) addStatic(metal, m, true);
        shapes.push_back(std::make_unique<btSphereShape>(0.5f));
        btCollisionShape* ball = shapes.back().get();
        shapes.push_back(std::make_unique<btSphereShape>(2.5f));
        btCollisionShape* field = shapes.back().get();
        for (auto& m : l.magnets) {
            btVector3 inertia;
            ball->calculateLocalInertia(1, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, ball, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), bt(m));
            auto body = std::make_unique<btRigidBody>(info);
            body->setAngularFactor(btVector3(0, 0, 0));
            body->setLinearFactor(btVector3(1, 0, 1));
            // It never turns, so like ours it goes without the gyroscopic term (zero for it).
            body->setFlags(body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
            world.addRigidBody(body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
            auto sensor = std::make_unique<btCollisionObject>();
            sensor->setCollisionShape(field);
            sensor->setWorldTransform(body->getWorldTransform());
            sensor->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                      btCollisionObject::CF_NO_CONTACT_RESPONSE);
            sensor->forceActivationState(DISABLE_DEACTIVATION);
            world.addCollisionObject(sensor.get(), btBroadphaseProxy::SensorTrigger,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::SensorTrigger);
            bodies.push_back(std::move(body));
            sensors.push_back(std::move(sensor));
        }
    }
    ~BareArena() {
        for (auto& s : sensors) world.removeCollisionObject(s.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        for (auto& s : statics) world.removeCollisionObject(s.get());
    }
    [[gnu::noinline]] void step() {
        for (int i = 0; i < kMagnets; ++i) {
            btRigidBody& b = *bodies[i];
            const ls::Vec3 a =
                steering.acceleration(i, vec(b.getWorldTransform().getOrigin()), vec(b.getLinearVelocity()));
            b.applyCentralForce(bt(a));
            b.activate(true);
            sensors[i]->setWorldTransform(b.getWorldTransform());
        }
        world.stepSimulation(kDt, 1, kDt);
        const btVector3 eye(0, 30, -30);
        const btVector3 to = eye + (bodies[0]->getWorldTransform().getOrigin() - eye).normalized() * 100;
        btCollisionWorld::ClosestRayResultCallback cb(eye, to);
        world.rayTest(eye, to, cb);
        benchmark::DoNotOptimize(cb.m_collisionObject);
    }
};

// ---------------------------------------------------------------- Bullet's best way

struct BestArena;
BestArena* g_best = nullptr;  // the near callback's arena: Bullet's callback takes no context

struct BestArena : BareArena {
    using Key = std::pair<const void*, const void*>;
    std::vector<Key> now, last, enters, exits;

    explicit BestArena(const Layout& l) : BareArena(l) {
        g_best = this;
        dispatcher.setNearCallback(&nearCallback);
    }
    ~BestArena() { g_best = nullptr; }
    // A sphere's distance to a sphere or a (rounded) box; false for other shapes.
    static bool distance(const btCollisionObject& a, const btCollisionObject& b, float& d) {
        const int ta = a.getCollisionShape()->getShapeType(), tb = b.getCollisionShape()->getShapeType();
        if (ta != SPHERE_SHAPE_PROXYTYPE) {
            if (tb != SPHERE_SHAPE_PROXYTYPE) return false;
            return distance(b, a, d);
        }
        const auto& s = static_cast<const btSphereShape&>(*a.getCollisionShape());
        const btVector3& c = a.getWorldTransform().getOrigin();
        if (tb == SPHERE_SHAPE_PROXYTYPE) {
            d = (c - b.getWorldTransform().getOrigin()).length() - s.getRadius() -
                static_cast<const btSphereShape&>(*b.getCollisionShape()).getRadius();
            return true;
        }
        if (tb != BOX_SHAPE_PROXYTYPE) return false;
        const auto& box = static_cast<const btBoxShape&>(*b.getCollisionShape());
        const btVector3 rel = b.getWorldTransform().invXform(c);
        const btVector3& h = box.getHalfExtentsWithoutMargin();
        const btVector3 q(std::clamp(rel.x(), -h.x(), h.x()), std::clamp(rel.y(), -h.y(), h.y()),
                          std::clamp(rel.z(), -h.z(), h.z()));
        d = (rel - q).length() - s.getRadius() - box.getMargin();
        return true;
    }
    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        float dist;
        if ((!o0->hasContactResponse() || !o1->hasContactResponse()) && distance(*o0, *o1, dist)) {
            if (dist <= 0.005f) g_best->now.push_back(std::minmax<const void*>(o0, o1));
            return;
        }
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
    }
    [[gnu::noinline]] void step() {
        now.clear();
        BareArena::step();
        std::sort(now.begin(), now.end());
        enters.clear();
        exits.clear();
        std::set_difference(now.begin(), now.end(), last.begin(), last.end(), std::back_inserter(enters));
        std::set_difference(last.begin(), last.end(), now.begin(), now.end(), std::back_inserter(exits));
        benchmark::DoNotOptimize(enters.size() + exits.size());
        now.swap(last);
    }
};

void BM_ArenaStep(benchmark::State& state) {
    const Layout layout = makeLayout(static_cast<int>(state.range(0)));
    LodestoneArena ours(layout);
    BareArena bare(layout);
    BestArena best(layout);
    for (int i = 0; i < 50; ++i) ours.step(), bare.step(), best.step();  // settle onto the floor
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, bareSeconds = 0, bestSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours.step();
        const auto t1 = Clock::now();
        bare.step();
        const auto t2 = Clock::now();
        best.step();
        const auto t3 = Clock::now();
        const double o = std::chrono::duration<double>(t1 - t0).count();
        oursSeconds += o;
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        bestSeconds += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(o);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_per_step"] = oursSeconds / n * 1e3;
    state.counters["bare_ms_per_step"] = bareSeconds / n * 1e3;
    const double ratio = bareSeconds > 0 ? oursSeconds / bareSeconds : 0;
    state.counters["ratio"] = ratio;
    state.counters["goal_ratio"] = kGoalRatio;
    state.counters["best_ms_per_step"] = bestSeconds / n * 1e3;
    const double vsBest = bestSeconds > 0 ? oursSeconds / bestSeconds : 0;
    state.counters["ratio_vs_best"] = vsBest;
    state.counters["goal_vs_best"] = kGoalVsBest;
    state.counters["goal_met"] =
        ratio > 0 && ratio <= kGoalRatio && vsBest > 0 && vsBest <= kGoalVsBest ? 1 : 0;
    state.counters["pairs"] = static_cast<double>(ours.world.pairCount());
}
BENCHMARK(BM_ArenaStep)->Arg(500)->Arg(5000)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
// The same stretch of steps in every run, for instruction counts.
BENCHMARK(BM_ArenaStep)
    ->Name("BM_ArenaStepInstructions")
    ->Arg(500)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

}  // namespace
