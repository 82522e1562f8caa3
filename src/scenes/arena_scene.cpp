// The arena: a city block over the whole spawn grid (x -150..140, z -180..170), its streets,
// buildings and loose metal, the player and the opponents' template, the follow camera and the
// match HUD. The layout is drawn from a fixed seed so every match plays in the same city; where
// the match itself is random (spawns, scatter) the engine's generator decides.

#include <cmath>
#include <string>
#include <vector>

#include "camera/camera_script.h"
#include "camera/camera_transparent_script.h"
#include "frontend/loading_script.h"
#include "match/ai_script.h"
#include "match/arena_props.h"
#include "match/attractor_object_script.h"
#include "match/game_manager.h"
#include "match/game_play_gui.h"
#include "match/match_rules.h"
#include "match/player_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_effect.h"
#include "platform/steering/steering.h"
#include "presentation/arena_juice.h"
#include "presentation/pickup_glow.h"
#include "profile/data_manager.h"
#include "scenes/arena_art.h"
#include "scenes/arena_layout.h"
#include "scenes/arena_sounds.h"
#include "scenes/assets.h"
#include "scenes/city_edge.h"
#include "scenes/opponent_tuning.h"
#include "scenes/scenes.h"

namespace lodestone {

using arena_art::Kind;
using ls::Vec2;
using ls::Vec3;

namespace {

struct MetalKind {
    Kind kind;
    int points, requiredLevel, count;
    Vec3 colliderSize;
    float colliderY;
};

// Points and levels chosen so that a good player climbs about 17 levels in a 120 s match; the
// small things a new magnet can take are the commonest, so some lie near every spawn point.
const MetalKind kMetalKinds[] = {
    {Kind::Can, 3, 0, 380, {0.6f, 0.6f, 0.6f}, 0.3f},
    {Kind::Hydrant, 5, 0, 150, {0.6f, 0.9f, 0.6f}, 0.45f},
    {Kind::Bench, 7, 1, 80, {2.0f, 1.0f, 0.6f}, 0.5f},
    {Kind::Bike, 12, 3, 60, {0.7f, 1.1f, 1.4f}, 0.55f},
    {Kind::Car, 26, 5, 60, {1.9f, 1.5f, 3.9f}, 0.75f},
    {Kind::Van, 40, 8, 25, {2.1f, 2.3f, 4.8f}, 1.15f},
    {Kind::Bus, 50, 11, 20, {2.6f, 3.2f, 9.6f}, 1.6f},
    {Kind::Container, 80, 13, 20, {2.6f, 2.7f, 6.2f}, 1.35f},
};

const char* kOpponentNames[] = {"Mia",   "Leo",   "Zara",  "Kenji", "Amara", "Luca",  "Nora",  "Omar",
                                "Ines",  "Theo",  "Yuki",  "Sofia", "Ravi",  "Elena", "Jonas", "Lina",
                                "Mateo", "Aisha", "Felix", "Hana",  "Diego", "Priya", "Oskar", "Chloe"};

ls::MeshRenderer* addRenderer(ls::GameObject& o, ls::MeshPtr mesh, ls::MaterialPtr material,
                              bool shadow = false) {
    auto* r = o.addComponent<ls::MeshRenderer>(std::move(mesh), std::move(material));
    r->castsBlobShadow = shadow;
    return r;
}

ls::GameObject& staticBox(ls::Engine& e, const std::string& name, Vec3 centre, Vec3 size,
                          ls::MaterialPtr material, ls::Transform* parent, Vec2 uvRepeat = Vec2(1)) {
    auto& o = e.createObject(name, parent);
    o.transform().setPosition(centre);
    o.addComponent<ls::BoxCollider>(ls::BoxColliderDef{.size = size});
    if (material) {
        auto mesh = ls::Mesh::box(size);
        for (auto& v : mesh->vertices()) v.uv *= uvRepeat;
        mesh->markChanged();
        addRenderer(o, mesh, std::move(material));
    }
    return o;
}

// A magnet body shared by the player and the opponents: solid sphere, pull trigger, model, field
// and attach point. Returns the attach point.
ls::GameObject& magnetBody(ls::Engine& e, ls::GameObject& root, ls::MaterialPtr material, ls::Color field,
                           ls::ParticleEffect** effect) {
    root.setLayer(arena_layout::kMagnetLayer);
    root.addComponent<ls::Rigidbody>(
        ls::RigidbodyDef{.mass = 1, .drag = 0.5f, .constraints = ls::kFreezeRotation});
    root.addComponent<ls::SphereCollider>(ls::SphereColliderDef{.center = Vec3(0, 0, 0), .radius = 0.8f});
    root.addComponent<ls::SphereCollider>(
        ls::SphereColliderDef{.radius = arena_layout::kPullRadius, .isTrigger = true});
    auto& model = e.createObject("Model", &root.transform());
    model.transform().setLocalScale(Vec3(1.7f));
    model.transform().setLocalPosition(Vec3(0, -0.35f, 0));
    addRenderer(model, assets::magnetMesh(), std::move(material), true);
    // Each level adds 2 to the start size and the magnet grows too; a large start size under a
    // small carrier keeps the field readable from level 0 to the buildings.
    auto& fx = e.createObject("MagnetField", &root.transform());
    fx.transform().setLocalScale(Vec3(0.25f));
    auto* p = fx.addComponent<ls::ParticleEffect>();
    p->startSize = 20;
    p->startColor = field;
    *effect = p;
    auto& attach = e.createObject("AttachPoint", &root.transform());
    attach.transform().setLocalPosition(Vec3(0, 0.2f, 1.0f));
    return attach;
}

ls::Prefab opponentTemplate() {
    return ls::Prefab{"Opponent", [](ls::GameObject& root) {
                          ls::Engine& e = root.engine();
                          root.setTag("Magnet");
                          ls::ParticleEffect* fx = nullptr;
                          ls::GameObject& attach =
                              magnetBody(e, root, arena_art::materials().opponent, AI_Script::kEqual, &fx);
                          auto* steer = root.addComponent<ls::SteeringBasics>();
                          // Set by the player's rank: gentle for a Beginner, quick and far-sighted higher up.
                          const OpponentTuning tuning = opponentTuning(DataManager::Rank());
                          steer->maxVelocity = tuning.maxVelocity;
                          steer->maxAcceleration = tuning.maxAcceleration;
                          steer->turnSpeed = tuning.turnSpeed;
                          steer->slowRadius = 3;
                          steer->targetRadius = 0.3f;
                          auto* wander = root.addComponent<ls::Wander>();
                          wander->wanderOffset = 5;
                          wander->wanderRadius = 2;
                          wander->wanderRate = tuning.wanderRate;
                          auto* ai = root.addComponent<AI_Script>();
                          ai->MagnetEffect = fx;
                          ai->ObjectParentTransform = &attach;
                          auto& sensor = e.createObject("Sensor", &root.transform());
                          sensor.setLayer(arena_layout::kSensorLayer);
                          sensor.addComponent<ls::SphereCollider>(
                              ls::SphereColliderDef{.radius = tuning.sensorRadius, .isTrigger = true});
                          sensor.addComponent<ObjectFinderScript>();
                          // A different skin per opponent keeps the crowd readable.
                          auto* model = root.transform().find("Model");
                          if (model)
                              if (auto* r = model->gameObject()->getComponent<ls::MeshRenderer>()) {
                                  const int skin = 1 + static_cast<int>(root.creationOrder() %
                                                                        (assets::characterCount() - 1));
                                  r->material()->mainTexture = assets::characterTexture(skin);
                              }
                      }};
}

// The ring that marks metal the player can take now; hidden until PickupGlow shows it.
void addPickupRing(ls::Engine& e, ls::GameObject& o, AttractorObjectScript* metal, float footprint) {
    static const ls::MeshPtr mesh = ls::Mesh::torus(0.5f, 0.06f, 32, 6);
    auto& ring = e.createObject("PickupRing", &o.transform());
    ring.transform().setLocalPosition(Vec3(0, 0.08f, 0));
    auto* r = addRenderer(ring, mesh, arena_art::materials().pickupRing);
    r->visible = false;
    auto* glow = o.addComponent<PickupGlow>();
    glow->metal = metal;
    glow->ring = r;
    ring.transform().setLocalScale(Vec3(footprint + 1.0f));
}

ls::GameObject& metalObject(ls::Engine& e, const MetalKind& k, int variant, Vec3 pos, float yaw,
                            ls::Transform* parent) {
    auto& o = e.createObject(std::string("Metal"), parent);
    o.setLayer(arena_layout::kMetalLayer);
    o.transform().setPositionAndRotation(pos, ls::eulerDegrees(Vec3(0, yaw, 0)));
    o.addComponent<ls::BoxCollider>(
        ls::BoxColliderDef{.center = Vec3(0, k.colliderY, 0), .size = k.colliderSize});
    addRenderer(o, arena_art::metalMesh(k.kind, variant), arena_art::materials().metal, true);
    auto* a = o.addComponent<AttractorObjectScript>(k.points, k.requiredLevel);
    a->respawnTime = 10;
    addPickupRing(e, o, a, std::max(k.colliderSize.x, k.colliderSize.z));
    return o;
}

ls::Prefab scatterTemplate(Kind kind, int points, bool goneForGood) {
    return ls::Prefab{goneForGood ? "Crate" : "ScatterCan", [=](ls::GameObject& root) {
                          root.setLayer(arena_layout::kMetalLayer);
                          root.addComponent<ls::BoxCollider>(
                              ls::BoxColliderDef{.center = Vec3(0, 0.4f, 0), .size = Vec3(0.8f)});
                          addRenderer(root,
                                      arena_art::metalMesh(kind, static_cast<int>(root.creationOrder() % 4)),
                                      arena_art::materials().metal, true);
                          auto* a = root.addComponent<AttractorObjectScript>(points, 0);
                          addPickupRing(root.engine(), root, a, 0.8f);
                          if (goneForGood) root.addComponent<OnObjectDisable>();
                      }};
}

void buildCity(ls::Engine& e, EnableBuildings& list, ls::Transform* city) {
    const auto& mats = arena_art::materials();
    // Ground, streets, pavements and the outer wall.
    auto& ground = staticBox(e, "Ground", Vec3(-5, -0.5f, -5), Vec3(420, 1, 480), nullptr, city);
    ground.setLayer(arena_layout::kGroundLayer);
    {
        const Vec2 span = arena_layout::kCityMax - arena_layout::kCityMin;
        auto& visual = e.createObject("Pavement", city);
        visual.transform().setPosition(Vec3(-5, 0.0f, -5));
        addRenderer(visual, ls::Mesh::plane(span.x, span.y, span / 6.0f), mats.pavement);
        // Parkland beyond the walls, so the edge of the city does not look cut off.
        auto& outside = e.createObject("Outskirts", city);
        outside.transform().setPosition(Vec3(-5, -0.05f, -5));
        addRenderer(outside, ls::Mesh::plane(900, 900, Vec2(90)), mats.grass);
    }
    const float roadLength = arena_layout::kCityMax.y - arena_layout::kCityMin.y;
    const float roadWidthEW = arena_layout::kCityMax.x - arena_layout::kCityMin.x;
    for (float x : arena_layout::kRoadsX) {
        auto& road = e.createObject("RoadNS", city);
        road.transform().setPosition(Vec3(x, 0.02f, -5));
        addRenderer(road, ls::Mesh::plane(arena_layout::kRoadWidth, roadLength, Vec2(1, roadLength / 12)),
                    mats.road);
    }
    for (float z : arena_layout::kRoadsZ) {
        auto& road = e.createObject("RoadEW", city);
        road.transform().setPositionAndRotation(Vec3(-5, 0.03f, z), ls::eulerDegrees(Vec3(0, 90, 0)));
        addRenderer(road, ls::Mesh::plane(arena_layout::kRoadWidth, roadWidthEW, Vec2(1, roadWidthEW / 12)),
                    mats.road);
    }
    using arena_layout::kCityMax;
    using arena_layout::kCityMin;
    const Vec2 mid = (kCityMin + kCityMax) * 0.5f, span = kCityMax - kCityMin;
    // The walls keep their full height for the magnets but show only a low barrier and fence,
    // so a magnet against the edge stays in sight; a row of trees stands outside.
    for (auto [centre, size] : {std::pair{Vec3(mid.x, 3, kCityMax.y + 1), Vec3(span.x + 4, 6, 2)},
                                {Vec3(mid.x, 3, kCityMin.y - 1), Vec3(span.x + 4, 6, 2)},
                                {Vec3(kCityMax.x + 1, 3, mid.y), Vec3(2, 6, span.y + 4)},
                                {Vec3(kCityMin.x - 1, 3, mid.y), Vec3(2, 6, span.y + 4)}}) {
        auto& wall = staticBox(e, "Wall", centre, size, nullptr, city);
        const bool alongX = size.x > size.z;
        const float length = alongX ? size.x : size.z;
        auto& edge = e.createObject("CityEdge", &wall.transform());
        edge.transform().setLocalPosition(Vec3(0, -3, 0));
        if (!alongX) edge.transform().setRotation(ls::eulerDegrees(Vec3(0, 90, 0)));
        addRenderer(edge, arena_art::cityEdgeMesh(length), mats.plain);
        const float side = (alongX ? centre.z : centre.x) > 0 ? 6.0f : -6.0f;
        const Vec3 out = alongX ? Vec3(0, 0, side) : Vec3(side, 0, 0);
        for (float t = -length / 2 + 4; t < length / 2 - 4; t += 14) {
            auto& tree = e.createObject("EdgeTree", city);
            const Vec3 along = alongX ? Vec3(t, 0, 0) : Vec3(0, 0, t);
            tree.transform().setPosition(Vec3(centre.x, 0, centre.z) + out + along);
            addRenderer(tree, arena_art::treeMesh(), mats.plain, true);
        }
    }

    ls::Random rng(20261223);
    int index = 0;
    // On the city, made before its buildings, so it runs ahead of their checks.
    auto* waker = city->gameObject()->addComponent<BuildingCheckWaker>();
    for (const auto& b : arena_layout::buildingLots()) {
        auto& o = e.createObject("Building", city);
        o.setTag("Building");
        o.setLayer(arena_layout::kBuildingLayer);
        o.transform().setPosition(Vec3(b.centre.x, 0, b.centre.y));
        o.addComponent<ls::BoxCollider>(
            ls::BoxColliderDef{.center = Vec3(0, b.size.y / 2, 0), .size = b.size});
        addRenderer(o, arena_art::buildingMesh(b.size, index), mats.building);
        auto* check = o.addComponent<BuidlingCheck>();
        check->orignalMaterial = mats.building;
        check->transparentMaterial = mats.buildingSeeThrough;
        check->waker = waker;
        // Worth a good haul but not a runaway: whoever reaches the buildings first stays catchable.
        auto* attract = o.addComponent<AttractorObjectScript>(12 + static_cast<int>(b.size.y) / 6,
                                                              kBuildingsLevel + 1 + (index % 4));
        attract->setEnabled(false);
        list.buildings.emplace_back(attract);
        ++index;
    }
    for (const auto& p : arena_layout::parkSpots(rng, 40)) {
        auto& tree = e.createObject("Tree", city);
        tree.transform().setPosition(Vec3(p.x, 0, p.y));
        addRenderer(tree, arena_art::treeMesh(), mats.plain, true);
    }
    {
        auto& grass = e.createObject("Park", city);
        grass.transform().setPosition(Vec3(arena_layout::kPark.x, 0.04f, arena_layout::kPark.y));
        addRenderer(grass, ls::Mesh::plane(arena_layout::kParkSize.x, arena_layout::kParkSize.y, Vec2(8)),
                    mats.grass);
    }
    for (const auto& p : arena_layout::kerbSpots(rng, 60)) {
        auto& lamp = e.createObject("Lamp", city);
        lamp.transform().setPosition(Vec3(p.x, 0, p.y));
        addRenderer(lamp, arena_art::lampMesh(), mats.plain);
    }
}

void buildProps(ls::Engine& e, ls::Transform* city) {
    const auto& mats = arena_art::materials();
    // A Ferris wheel in the park, turning a fixed angle per frame.
    auto& frame = e.createObject("FerrisWheel", city);
    frame.transform().setPosition(Vec3(arena_layout::kPark.x + 14, 0, arena_layout::kPark.y - 14));
    addRenderer(frame, arena_art::ferrisFrameMesh(), mats.plain);
    auto& wheel = e.createObject("Wheel", &frame.transform());
    wheel.transform().setLocalPosition(Vec3(0, 10.5f, 0));
    addRenderer(wheel, arena_art::ferrisWheelMesh(), mats.plain);
    auto* mover = wheel.addComponent<WheelMover>();
    mover->X = true;
    mover->turnSpeed = 0.4f;
    // Doughnut-shop signs turning on their poles.
    ls::Random rng(77);
    for (const auto& p : arena_layout::kerbSpots(rng, 6)) {
        auto& pole = e.createObject("SignPole", city);
        pole.transform().setPosition(Vec3(p.x, 0, p.y));
        addRenderer(pole, ls::Mesh::cylinder(0.1f, 5, 8), mats.wall);
        auto& sign = e.createObject("DonutSign", &pole.transform());
        sign.transform().setLocalPosition(Vec3(0, 3.6f, 0));
        addRenderer(sign, arena_art::signMesh(), mats.plain);
        sign.addComponent<Rotate>();
    }
    // Market stalls whose awnings each take one of the striped cloths.
    for (const auto& p : arena_layout::parkEdge(rng, 10)) {
        auto& stall = e.createObject("Stall", city);
        stall.transform().setPosition(Vec3(p.x, 0, p.y));
        addRenderer(stall, arena_art::stallMesh(),
                    ls::Material::create("Awning", ls::Color::white(), mats.awnings[0]));
        stall.addComponent<RandomTexture>()->textures = mats.awnings;
    }
    // Beach balls in the park hop to another spot of the city when a magnet bumps into them.
    for (const auto& p : arena_layout::parkSpots(rng, 5)) {
        auto& ball = e.createObject("BeachBall", city);
        ball.transform().setPosition(Vec3(p.x, 0, p.y));
        ball.addComponent<ls::SphereCollider>(
            ls::SphereColliderDef{.center = Vec3(0, 0.6f, 0), .radius = 0.9f, .isTrigger = true});
        addRenderer(ball, arena_art::ballMesh(), mats.plain, true);
        ball.addComponent<RespawnOnTrigger>();
    }
}

}  // namespace

void buildArenaScene(ls::Engine& e) {
    buildArenaScene(e, ArenaOptions{});
}

void buildArenaScene(ls::Engine& e, const ArenaOptions& options) {
    arena_layout::defineLayers();
    arena_layout::applyCollisionMatrix(e.system<ls::PhysicsWorld>());
    e.createObject("Profile").addComponent<DataManager>();

    auto& managerObject = e.createObject("GameManager");
    auto* manager = managerObject.addComponent<GameManager>();
    managerObject.addComponent<MatchSounds>();
    managerObject.addComponent<PickupGlows>();
    auto& loose = e.createObject("OtherObjects");
    manager->otherObjectsTransform = &loose;

    // Light and city.
    auto& sun = e.createObject("Sun");
    sun.transform().setRotation(ls::eulerDegrees(Vec3(50, -35, 0)));
    sun.addComponent<ls::Light>(ls::LightType::Directional, ls::Color(1, 0.97f, 0.9f), 1.0f);
    e.createObject("Ambient").addComponent<ls::Light>(ls::LightType::Ambient, ls::Color(0.55f, 0.6f, 0.7f),
                                                      1.0f);
    auto& city = e.createObject("City");
    auto* buildings = city.addComponent<EnableBuildings>();
    buildCity(e, *buildings, &city.transform());
    buildProps(e, &city.transform());

    // Loose metal over the streets and pavements.
    ls::Random rng(42);
    for (const auto& k : kMetalKinds)
        for (int i = 0; i < k.count * options.metalScale; ++i) {
            const Vec2 p = arena_layout::freeSpot(rng, std::max(k.colliderSize.x, k.colliderSize.z));
            metalObject(e, k, i, Vec3(p.x, 0, p.y), static_cast<float>(rng.range(0, 4)) * 90.0f,
                        &loose.transform());
        }
    auto& scatter = e.createObject("ObjectManager");
    auto* om = scatter.addComponent<ObjectManager>();
    om->isMakeChild = true;
    om->maxObjectsToSpawn = 40;
    om->ObjectsToSpawn = {scatterTemplate(Kind::Can, 4, false), scatterTemplate(Kind::Crate, 6, true)};

    // The HUD before the player, so its labels exist when the first points arrive.
    buildArenaHud(e);

    // The player.
    auto& player = e.createObject("Player");
    player.setTag("Player");
    ls::ParticleEffect* field = nullptr;
    // A fainter glow than the opponents' (which tell size by colour), so the skin's colour reads
    // through the field laid over it.
    ls::GameObject& attach =
        magnetBody(e, player, assets::playerMaterial(), ls::Color(0.25f, 0.6f, 1.0f, 0.45f), &field);
    // Its own layer, so the opponents' sensors (which look for rivals among opponents only) skip it.
    player.setLayer(arena_layout::kPlayerLayer);
    auto* pc = player.addComponent<PlayerController>();
    pc->MagnetEffect = field;
    pc->attachParent = &attach;

    // The camera follows the player through an offset carrier; "CameraPoint" sits between the two.
    auto& offset = e.createObject("CameraOffset");
    offset.transform().setPosition(Vec3(0, 16, -13));
    auto& cam = e.createObject("Main Camera");
    cam.transform().setRotation(ls::lookRotation(Vec3(0, -16, 13)));
    auto* camera = cam.addComponent<ls::Camera>();
    camera->fieldOfView = 55;
    camera->clearColor = ls::Color(0.55f, 0.75f, 0.95f, 1);
    auto* follow = cam.addComponent<CameraScript>();
    follow->simpleObject = &offset;
    follow->target = &player;
    auto* edge = cam.addComponent<CityEdgeCamera>();
    edge->target = &player;
    edge->edgeZ = arena_layout::kCityMin.y;
    auto* seeThrough = cam.addComponent<CameraTransparentScript>();
    // Long enough to reach the player from the farthest the camera backs off.
    seeThrough->rayCastDistance = 90;
    seeThrough->hitLayer =
        ls::LayerMask::bit(arena_layout::kBuildingLayer) | ls::LayerMask::bit(arena_layout::kMetalLayer);
    seeThrough->transparentMaterial = arena_art::materials().buildingSeeThrough;
    seeThrough->origanlMaterial = arena_art::materials().building;
    seeThrough->SimplePorttransparentMaterial = arena_art::materials().metalSeeThrough;
    seeThrough->SimplePortoriganlMaterial = arena_art::materials().metal;
    seeThrough->target = &player;  // and whatever else stands between it and the player
    cam.addComponent<CaptureShake>();
    // Chips thrown off the magnet at each pickup, drawn in the pickup rings' green.
    {
        auto& sparks = e.createObject("PickupSparks");
        auto* burst = sparks.addComponent<PickupSparks>();
        static const ls::MeshPtr chip = ls::Mesh::box(Vec3(0.28f));
        static const ls::MaterialPtr glow = [] {
            auto m = ls::Material::create("Spark", ls::Color(0.6f, 1.0f, 0.55f));
            m->unlit = true;
            return m;
        }();
        for (int i = 0; i < 18; ++i) {
            auto& s = e.createObject("Spark", &sparks.transform());
            addRenderer(s, chip, glow);
            s.setActive(false);
            burst->sparks.emplace_back(&s);
        }
    }
    auto& point = e.createObject("CameraPoint", &cam.transform());
    point.setTag("CameraPoint");
    point.transform().setLocalPosition(Vec3(0, 0, 12));

    // Opponents last: they register on the leaderboard before their first frame.
    auto& spawnerObject = e.createObject("AI_Spawner");
    auto* spawner = spawnerObject.addComponent<AI_Spawner>();
    spawner->names.assign(std::begin(kOpponentNames), std::end(kOpponentNames));
    for (int i = static_cast<int>(spawner->names.size()); i < options.opponents; ++i)
        spawner->names.push_back("Rival " + std::to_string(i + 1));
    spawner->maxObjectsToSpawn = options.opponents;
    spawner->ObjectsToSpawn = opponentTemplate();
}

}  // namespace lodestone
