/*
 * Builds a small scene through the engine's scene builder: a camera, two lights, textured ground
 * and buildings, spinning shapes, a pane of glass and a magnet the user can steer. Most objects go
 * through one helper that places a mesh and returns the object, so the caller can attach behaviour
 * to it. Two small components then supply the motion from their per-frame updates, one turning its
 * object and the other reading input. A UI callback registered last adds a banner sized to the
 * current screen.
 */
#include "platform/app/demo_scene.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_effect.h"
#include "platform/render/renderer.h"
#include "platform/render/screen.h"
#include "platform/render/texture_generators.h"

namespace ls {

namespace {

// Turns its object at a fixed rate, in degrees per second about each axis. Scaling by the frame
// time keeps the speed independent of the frame rate: at 90 degrees per second, a frame of 1/60 s
// turns it 1.5 degrees.
class DemoSpin : public Component {
public:
    explicit DemoSpin(Vec3 degreesPerSecond) : speed_(degreesPerSecond) {}
    void update() override { transform().rotate(speed_ * engine().deltaTime()); }
    std::string_view typeName() const override { return "DemoSpin"; }

private:
    Vec3 speed_;
};

// Keys steer the magnet; holding the left button (or a finger) pulls it toward the pointer.
class DemoSteer : public Component {
public:
    void update() override {
        if (Input::getKeyDown(Key::Escape)) engine().quit();
        Vec3 move(0);
        // The demo camera looks toward +z, so W moves away from it. A adds to x and D subtracts,
        // which treats +x as the left of the screen.
        if (Input::getKey(Key::W) || Input::getKey(Key::UpArrow)) move.z += 1;
        if (Input::getKey(Key::S) || Input::getKey(Key::DownArrow)) move.z -= 1;
        if (Input::getKey(Key::A) || Input::getKey(Key::LeftArrow)) move.x += 1;
        if (Input::getKey(Key::D) || Input::getKey(Key::RightArrow)) move.x -= 1;
        Transform& t = transform();
        if (Input::touchCount() > 0) {
            if (Camera* cam = Camera::main(engine())) {
                const Ray r = cam->screenPointToRay(Input::getTouch(0).position);
                // A ray that is level or rising would meet the magnet's height behind the camera
                // or nowhere, and a slope near zero would make the division below blow up.
                if (r.direction.y < -1e-3f) {
                    // Steps along the ray until its height equals the magnet's. From y 9 down to y
                    // 0.6 with a slope of -0.5, the step is 8.4 / 0.5 = 16.8 lengths of the
                    // direction.
                    const Vec3 hit =
                        r.origin + r.direction * (-(r.origin.y - t.position().y) / r.direction.y);
                    const Vec3 to(hit.x - t.position().x, 0, hit.z - t.position().z);
                    // Within 0.2 units the pull stops; otherwise the magnet would overshoot the
                    // pointer and turn back and forth. The unit length gives the pointer the same
                    // weight as one key.
                    if (glm::length(to) > 0.2f) move += glm::normalize(to);
                }
            }
        }
        // Opposite keys can cancel to zero, and a zero vector can be neither normalised nor faced.
        // Normalising also keeps diagonals from being faster than straight moves.
        if (glm::length(move) > 0) {
            move = glm::normalize(move);
            t.translate(move * (6.0f * engine().deltaTime()));
            t.setRotation(lookRotation(move));
        }
        // Bob, so the blob shadow below is seen to follow.
        Vec3 p = t.position();
        // The height is set outright rather than added to, so it cannot drift: it swings between
        // 0.45 and 0.75.
        p.y = 0.6f + 0.15f * std::sin(static_cast<float>(engine().time()) * 3);
        t.setPosition(p);
    }
    std::string_view typeName() const override { return "DemoSteer"; }
};

// Returns the new object so that callers can add components. The name need not be unique, and
// several objects may be given the same mesh or material pointer.
GameObject& shape(Engine& e, const char* name, MeshPtr mesh, MaterialPtr mat, Vec3 at, bool shadow = false) {
    GameObject& o = e.createObject(name);
    o.transform().setPosition(at);
    o.addComponent<MeshRenderer>(std::move(mesh), std::move(mat))->castsBlobShadow = shadow;
    return o;
}

}  // namespace

void buildDemoScene(Engine& engine) {
    engine.buildScene([](Engine& e) {
        GameObject& cam = e.createObject("Demo Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition(Vec3(0, 9, -13));
        cam.transform().lookAt(Vec3(0, 0, 0));
        cam.addComponent<Camera>();

        GameObject& sun = e.createObject("Demo Sun");
        sun.transform().setEulerAngles(Vec3(50, -30, 0));
        sun.addComponent<Light>(LightType::Directional, Color(1, 0.96f, 0.9f), 0.85f);
        e.createObject("Demo Ambient")
            .addComponent<Light>(LightType::Ambient, Color(0.55f, 0.6f, 0.7f), 0.6f);

        auto ground = Material::create(
            "Demo Ground", Color::white(),
            textures::checker(256, 256, 8, Color(0.42f, 0.45f, 0.42f), Color(0.36f, 0.39f, 0.36f)));
        ground->textureScale = Vec2(4);
        shape(e, "Demo Ground", Mesh::plane(40, 40), ground, Vec3(0));

        auto road = Material::create("Demo Road", Color::white(), textures::roadMarkings());
        road->textureScale = Vec2(1, 8);
        // Raised 0.01 above the ground plane, since two surfaces at the same height would flicker
        // through each other.
        shape(e, "Demo Road", Mesh::plane(4, 40), road, Vec3(-6, 0.01f, 0));

        auto facade = Material::create("Demo Facade", Color::white(), textures::buildingWindows());
        facade->textureScale = Vec2(2, 2);
        // The height of 4 is half the box's 8, which stands a mesh centred on its origin on the
        // ground; the next building pairs 3 with 6.
        shape(e, "Demo Building", Mesh::box(Vec3(5, 8, 5)), facade, Vec3(-12, 4, 8));
        shape(e, "Demo Building", Mesh::box(Vec3(4, 6, 4)), facade, Vec3(10, 3, 10));

        const Color colours[] = {
            {0.9f, 0.25f, 0.2f}, {0.2f, 0.6f, 0.95f}, {0.95f, 0.8f, 0.2f}, {0.3f, 0.8f, 0.4f}};
        auto box = Mesh::box();
        for (int i = 0; i < 8; ++i) {
            auto mat = Material::create("Demo Crate", colours[i % 4]);
            // 0.785 is about an eighth of a turn in radians, so the eight crates ring the point
            // (0, 2) at radius 6; crate 2 lands near (0, 8).
            const float a = static_cast<float>(i) * 0.785f;
            GameObject& o =
                shape(e, "Demo Crate", box, mat, Vec3(std::cos(a) * 6, 0.5f, std::sin(a) * 6 + 2), true);
            // The spin grows with the index, from 20 degrees per second for the first crate to 90
            // for the last.
            o.addComponent<DemoSpin>(Vec3(0, 20.0f + 10.0f * static_cast<float>(i), 0));
        }
        shape(e, "Demo Sphere", Mesh::sphere(), Material::create("Demo Metal", Color(0.75f, 0.77f, 0.8f)),
              Vec3(3, 0.5f, -2), true);
        shape(e, "Demo Cylinder", Mesh::cylinder(), Material::create("Demo Can", Color(0.6f, 0.4f, 0.8f)),
              Vec3(-3, 0.5f, -2), true);
        shape(e, "Demo Capsule", Mesh::capsule(0.4f, 1.6f),
              Material::create("Demo Pill", Color(0.9f, 0.5f, 0.7f)), Vec3(0, 0.8f, 5), true);
        GameObject& ring =
            shape(e, "Demo Torus", Mesh::torus(0.8f, 0.2f),
                  Material::create("Demo Ring", Color(0.95f, 0.6f, 0.2f)), Vec3(5, 1.5f, 4), true);
        ring.addComponent<DemoSpin>(Vec3(40, 0, 25));
        auto glass = Material::create("Demo Glass", Color(0.5f, 0.9f, 1.0f, 0.45f));
        glass->transparent = true;
        shape(e, "Demo Glass", Mesh::box(Vec3(2, 2, 0.2f)), glass, Vec3(0, 1, 2));

        GameObject& magnet =
            shape(e, "Demo Magnet", Mesh::horseshoeMagnet(1.2f, 0.3f),
                  Material::create("Demo Magnet", Color(0.9f, 0.15f, 0.15f)), Vec3(-1.5f, 0.6f, -7), true);
        magnet.addComponent<DemoSteer>();
        auto* field = magnet.addComponent<ParticleEffect>();
        field->startSize = 3.2f;
        field->startColor = Color(0.35f, 0.65f, 1.0f, 0.7f);

        // A banner strip so it is plain this is the fallback scene, not the game.
        registerUiSource(e, [&e](UiDrawList& list) {
            // Read inside the callback rather than captured, so the strip follows a resized
            // window.
            const Vec2 s = screenSize(e);
            UiQuad q;
            q.min = Vec2(0, s.y - 36);
            q.max = Vec2(s.x, s.y);
            q.color = Color(0, 0, 0, 0.45f);
            list.quads.push_back(q);
            UiQuad stripe = q;
            stripe.min = Vec2(16, s.y - 24);
            stripe.max = Vec2(16 + 160, s.y - 12);
            stripe.color = Color(0.95f, 0.75f, 0.2f, 0.9f);
            list.quads.push_back(stripe);
        });
    });
}

}  // namespace ls
