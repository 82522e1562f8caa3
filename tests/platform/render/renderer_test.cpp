/*
 * Checks what the render system queues for a frame, without a GPU: tests build a scene in an
 * engine, call prepareFrame and read the batches, instances, shadows, fields and lights it
 * gathered. RenderScene supplies one engine with a camera and a sun. StaticCells keeps two equal
 * worlds in step, one with the cell lookup switched off as the reference, and compares their
 * queues item by item. Its changes must therefore be made to both worlds before either frame is
 * prepared.
 */
#include "platform/render/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/render/screen.h"

namespace ls {
namespace {

// A camera at z = -10 looking at the origin, a sun, and helpers to add renderers.
class RenderScene : public ::testing::Test {
protected:
    // The numbers here are what later tests assert: the camera's distance of 10 from the origin,
    // the sun's pitch of 90 degrees and its intensity of 0.5.
    void SetUp() override {
        engine.buildScene([&](Engine& e) {
            auto& cam = e.createObject("Camera");
            cam.transform().setPosition(Vec3(0, 0, -10));
            camera = cam.addComponent<Camera>();
            auto& sun = e.createObject("Sun");
            sun.transform().setEulerAngles(Vec3(90, 0, 0));
            sun.addComponent<Light>(LightType::Directional, Color(1, 1, 1), 0.5f);
        });
    }
    // The object owns the returned renderer, so the pointer is good only until that object is
    // destroyed. The material may be null, which one test uses to show that such a renderer is
    // skipped.
    MeshRenderer* add(const char* name, MeshPtr mesh, MaterialPtr mat, Vec3 at) {
        auto& o = engine.createObject(name);
        o.transform().setPosition(at);
        return o.addComponent<MeshRenderer>(std::move(mesh), std::move(mat));
    }
    RenderSystem& rs() { return engine.system<RenderSystem>(); }

    Engine engine;
    Camera* camera = nullptr;
    MeshPtr box = Mesh::box();
};

TEST_F(RenderScene, ThousandSimilarMeshesInManyColoursAreOneBatch) {
    std::vector<MaterialPtr> mats;
    for (int i = 0; i < 5; ++i) mats.push_back(Material::create("M", Color(0.2f * i, 0, 0)));
    // The grid is 40 wide and 25 high: x runs from -6 to 5.7 and y from -4 to 3.2, at 15 from the
    // camera. All of it must stay in view, or culling would lower the count of 1000.
    for (int i = 0; i < 1000; ++i)
        add("Crate", box, mats[i % 5], Vec3((i % 40) * 0.3f - 6, (i / 40) * 0.3f - 4, 5));
    const FrameQueue& q = rs().prepareFrame();
    EXPECT_EQ(q.opaque.size(), 1u) << "colour is per instance, so one mesh and no texture is one batch";
    EXPECT_EQ(q.instances.size(), 1000u);
    EXPECT_EQ(q.opaque[0].count, 1000u);
}

TEST_F(RenderScene, OpaqueGroupsByMeshAndTextureAndLighting) {
    auto tex = Texture::solid(Color(1, 0, 0));
    auto sphere = Mesh::sphere();
    auto plain = Material::create("Plain"), textured = Material::create("Tex", Color::white(), tex);
    auto glow = Material::create("Glow");
    glow->unlit = true;
    // The four kinds are added in turn, so no two neighbours match and the queue has to gather
    // equal ones itself. Mesh, texture and the unlit flag each split off a batch, giving four
    // batches of three.
    for (int i = 0; i < 3; ++i) {
        add("A", box, plain, Vec3(i, 0, 0));
        add("B", box, textured, Vec3(i, 1, 0));
        add("C", sphere, plain, Vec3(i, 2, 0));
        add("D", box, glow, Vec3(i, 3, 0));
    }
    const FrameQueue& q = rs().prepareFrame();
    ASSERT_EQ(q.opaque.size(), 4u);
    for (const auto& b : q.opaque) {
        EXPECT_EQ(b.count, 3u);
        // A batch is a range in the one instance array shared by the passes, so first + count must
        // not run past its end.
        for (std::uint32_t i = b.first; i < b.first + b.count; ++i) EXPECT_LT(i, q.instances.size());
    }
}

TEST_F(RenderScene, TransparentPassIsSortedBackToFront) {
    auto glass = Material::create("Glass", Color(1, 1, 1, 0.5f));
    glass->transparent = true;
    auto sphere = Mesh::sphere();
    // Alternate meshes so neighbours cannot merge and the order is visible batch by batch.
    add("Near", box, glass, Vec3(0, 0, -2));
    // With the camera at z = -10 the distances are 30 for this one, 15 for the sphere and 8 for
    // the near box. They are added out of order so that only sorting gives 20, 5, -2.
    add("Far", box, glass, Vec3(0, 0, 20));
    add("Mid", sphere, glass, Vec3(0, 0, 5));
    const FrameQueue& q = rs().prepareFrame();
    ASSERT_EQ(q.transparent.size(), 3u);
    std::vector<float> z;
    // Column 3 of the model matrix is the translation, so its z is the object's world z.
    for (const auto& b : q.transparent) z.push_back(q.instances[b.first].model[3].z);
    EXPECT_EQ(z, (std::vector<float>{20, 5, -2}));
    EXPECT_TRUE(q.opaque.empty());
}

TEST_F(RenderScene, ThingsBehindTheCameraOrHiddenAreNotDrawn) {
    auto mat = Material::create("M");
    add("Behind", box, mat, Vec3(0, 0, -30));
    add("Hidden", box, mat, Vec3(0, 0, 0))->visible = false;
    auto* off = add("Off", box, mat, Vec3(0, 0, 0));
    off->gameObject()->setActive(false);
    add("NoMaterial", box, nullptr, Vec3(0, 0, 0));
    add("Shown", box, mat, Vec3(0, 0, 0));
    const FrameQueue& q = rs().prepareFrame();
    EXPECT_EQ(q.instances.size(), 1u);
    // Only the box behind the camera counts as culled. The invisible, inactive and materialless
    // ones are left out without being counted.
    EXPECT_EQ(q.culled, 1);
    off->gameObject()->setActive(true);
    EXPECT_EQ(rs().prepareFrame().instances.size(), 2u) << "re-enabled renderer is drawn again";
}

// Blob shadows and equal-depth transparent draws come out in this order, so holes left by
// removals must never reorder the rest.
TEST_F(RenderScene, RenderersKeepTheOrderTheyWereEnabledInThroughManyToggles) {
    auto mat = Material::create("M");
    std::vector<MeshRenderer*> all, expected;
    for (int i = 0; i < 40; ++i) all.push_back(add("R", box, mat, Vec3(0)));
    expected = all;
    // A fixed seed makes the toggles the same on every run. The step relies on unsigned
    // wraparound, and the shift below drops the low bits, which repeat after few rounds in a
    // generator of this kind.
    std::uint32_t x = 12345;
    for (int round = 0; round < 400; ++round) {
        x = x * 1664525u + 1013904223u;
        const std::size_t i = (x >> 8) % all.size();
        MeshRenderer* r = all[i];
        // The expected list doubles as the record of who is on: a renderer switched off is erased
        // and one switched on again goes to the end, not back to its old place. Whether an index
        // is odd or even never changes, so each renderer is toggled in one way only and its two
        // flags are never both off.
        const bool on = std::find(expected.begin(), expected.end(), r) != expected.end();
        if (on)
            std::erase(expected, r);
        else
            expected.push_back(r);
        // Both ways in and out: half by the object's active flag, half by the component's own.
        if (i % 2)
            r->gameObject()->setActive(!on);
        else
            r->setEnabled(!on);
        // Comparing only now and then lets a run of removals and additions pile up between reads
        // of the list.
        if (round % 37 == 0) {
            ASSERT_EQ(rs().meshRenderers(), expected) << "round " << round;
        }
    }
    EXPECT_EQ(rs().meshRenderers(), expected);
    // Both flags are set so that the renderer is on the list when its object is destroyed, however
    // the rounds left it. After that its pointer is only compared, never followed.
    all.front()->setEnabled(true);
    all.front()->gameObject()->setActive(true);
    engine.destroy(all.front()->gameObject());
    engine.advanceFrame(1.0 / 60);
    std::erase(expected, all.front());
    EXPECT_EQ(rs().meshRenderers(), expected) << "a destroyed renderer leaves the list";
}

TEST_F(RenderScene, OnlyFlaggedRenderersCastBlobShadowsFadingWithHeight) {
    auto mat = Material::create("M");
    add("Low", box, mat, Vec3(0, 0.5f, 0))->castsBlobShadow = true;
    add("High", box, mat, Vec3(2, 2.5f, 0))->castsBlobShadow = true;
    add("Unflagged", box, mat, Vec3(-2, 0.5f, 0));
    const FrameQueue& q = rs().prepareFrame();
    ASSERT_EQ(q.shadows.size(), 2u);
    // The blob lies on the ground at height 0, not at the box's own height of 0.5. Shadows keep
    // the order of adding, so index 0 is the low box and 1 the high one.
    EXPECT_FLOAT_EQ(q.shadows[0].centre.y, 0.0f);
    EXPECT_GT(q.shadows[0].alpha, q.shadows[1].alpha) << "a higher object casts a fainter shadow";
}

TEST_F(RenderScene, MagnetFieldFollowsStartSizeAndColourAndStops) {
    auto& o = engine.createObject("Magnet");
    o.transform().setLocalScale(Vec3(2));
    // Nothing starts the effect, so the field in the first frame shows that it plays from the
    // moment it is added.
    auto* fx = o.addComponent<ParticleEffect>();
    fx->startSize = 1.5f;
    fx->startColor = Color(1, 0, 0, 0.5f);
    const FrameQueue& q = rs().prepareFrame();
    ASSERT_EQ(q.fields.size(), 1u);
    EXPECT_FLOAT_EQ(q.fields[0].size, 3.0f) << "start size is scaled by the object";
    EXPECT_EQ(q.fields[0].color, Vec4(1, 0, 0, 0.5f));
    fx->stop();
    EXPECT_TRUE(rs().prepareFrame().fields.empty());
}

TEST_F(RenderScene, LightsFeedTheFrameAndDefaultAmbientApplies) {
    const FrameQueue& q = rs().prepareFrame();
    EXPECT_NEAR(q.lightDirection.y, -1.0f, 1e-5f) << "sun pitched 90 degrees shines straight down";
    EXPECT_EQ(q.lightColor, Vec3(0.5f));
    EXPECT_EQ(q.ambient, Vec3(rs().defaultAmbient.r, rs().defaultAmbient.g, rs().defaultAmbient.b));
    // The frame takes this light's colour times its intensity, 0.2 * 0.5 = 0.1 for red, with
    // nothing of the default ambient added.
    engine.createObject("Amb").addComponent<Light>(LightType::Ambient, Color(0.2f, 0.4f, 0.6f), 0.5f);
    EXPECT_EQ(rs().prepareFrame().ambient, Vec3(0.1f, 0.2f, 0.3f));
}

TEST_F(RenderScene, CameraProjectsTheCentreToTheScreenCentreAndBack) {
    // The centre is 640, 360 because a headless screen is 1280 by 720. The z that comes back is
    // the distance along the view, here 10, rather than a depth between 0 and 1.
    const Vec3 s = camera->worldToScreenPoint(Vec3(0, 0, 0));
    EXPECT_NEAR(s.x, 640, 1e-3f);
    EXPECT_NEAR(s.y, 360, 1e-3f);
    EXPECT_NEAR(s.z, 10, 1e-3f);
    const Vec3 up = camera->worldToScreenPoint(Vec3(0, 1, 0));
    EXPECT_LT(up.y, 360) << "screen y grows downward";
    const Ray r = camera->screenPointToRay({640, 360});
    EXPECT_NEAR(r.direction.z, 1, 1e-4f);
    EXPECT_EQ(Camera::main(engine), camera);
}

TEST_F(RenderScene, HighestDepthCameraDraws) {
    auto& o = engine.createObject("Overlay");
    auto* second = o.addComponent<Camera>();
    second->depth = 1;
    second->clearColor = Color(1, 0, 1);
    EXPECT_EQ(Camera::main(engine), second);
    EXPECT_EQ(rs().prepareFrame().clearColor, Color(1, 0, 1));
    // An inactive camera is passed over even though its depth is the highest.
    o.setActive(false);
    EXPECT_EQ(Camera::main(engine), camera);
}

TEST(RenderHeadless, KeepsStateDrawsNothingAndCallsUiSourcesInOrder) {
    Engine engine;
    EXPECT_EQ(screenSize(), Vec2(1280, 720));
    std::vector<int> calls;
    registerUiSource(engine, [&](UiDrawList& l) {
        calls.push_back(1);
        l.quads.push_back({});
    });
    registerUiSource(engine, [&](UiDrawList&) { calls.push_back(2); });
    engine.advanceFrame();
    EXPECT_TRUE(calls.empty()) << "headless frames draw nothing";
    RenderSystem& rs = engine.system<RenderSystem>();
    EXPECT_FALSE(rs.hasGpu());
    rs.render();  // no GPU: builds the queue only
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    // One quad means that the source drew into this frame's own list and ran once for it.
    EXPECT_EQ(rs.frame().ui.quads.size(), 1u);
    EXPECT_FALSE(rs.frame().hasCamera);
}

TEST(Materials, PrivateCopyChangesOneRendererAndSharedOutlivesTheScene) {
    MaterialPtr shared = Material::create("Player", Color(1, 0, 0));
    {
        Engine engine;
        MeshRenderer *a = nullptr, *b = nullptr;
        engine.buildScene([&](Engine& e) {
            a = e.createObject("A").addComponent<MeshRenderer>(Mesh::box(), shared);
            b = e.createObject("B").addComponent<MeshRenderer>(Mesh::box(), shared);
        });
        // Asking for material() makes the private copy, so code that only wants to look should use
        // activeMaterial() or sharedMaterial(). The active one is the private copy if there is one
        // and the shared one otherwise.
        const MaterialPtr& own = a->material();
        ASSERT_NE(own, shared);
        EXPECT_EQ(own, a->material()) << "one private copy, not a new one each call";
        EXPECT_EQ(own->color, Color(1, 0, 0));
        own->color = Color(0, 1, 0);
        EXPECT_EQ(b->activeMaterial()->color, Color(1, 0, 0));
        EXPECT_EQ(a->sharedMaterial(), shared);

        shared->color = Color(0, 0, 1);
        EXPECT_EQ(b->activeMaterial()->color, Color(0, 0, 1)) << "shared edits reach every wearer";
        // Even setting the same shared material again drops the private copy, and the green with
        // it.
        a->setSharedMaterial(shared);
        EXPECT_EQ(a->activeMaterial(), shared) << "a new shared material drops the private copy";
    }
    // With the engine gone, a count of 1 shows that neither renderer nor anything else still holds
    // the material.
    EXPECT_EQ(shared.use_count(), 1);
    EXPECT_EQ(shared->color, Color(0, 0, 1));
}

}  // namespace
}  // namespace ls

namespace ls {
namespace {

// The same small street in two engines: one finds its still renderers by cell, the other tests
// every renderer every frame. Whatever happens to the street, both must draw the same.
class StaticCells : public ::testing::Test {
protected:
    struct World {
        Engine engine;
        Camera* camera = nullptr;
        // Filled in the same order in both worlds, so an index means the same box in each. The
        // engine owns the renderers, and an entry dangles once its object is destroyed.
        std::vector<MeshRenderer*> r;
        RenderSystem& rs() { return engine.system<RenderSystem>(); }
    };
    // Boxes every 3 m on a 41 x 11 grid, the camera at its middle looking down +z: most lie out of
    // view, some whole cells inside it, some across its edges; a few glass ones and shadow casters.
    void SetUp() override {
        // Also called by a test in the middle of its run: a new mesh and new worlds undo whatever
        // the last change did. The materials are not made again, so a change must not edit a
        // shared one.
        box = Mesh::box();
        cellsWorld = std::make_unique<World>();
        eachWorld = std::make_unique<World>();
        // Switched off before any renderer exists, so this world never files one in a cell.
        each().rs().setStaticCells(false);
        for (World* w : {&cells(), &each()}) {
            w->engine.buildScene([&](Engine& e) {
                auto& cam = e.createObject("Camera");
                cam.transform().setPosition(Vec3(0, 4, -5));
                w->camera = cam.addComponent<Camera>();
                // Index i stands in column i % 41 and row i / 41. For example, 41 * 2 + 20 gives x
                // = (20 - 20) * 3 = 0 and z = (2 - 2) * 3 = 0, five metres ahead of the camera,
                // while index 0 is at x = -60, z = -6, behind it.
                for (int i = 0; i < 41 * 11; ++i) {
                    auto& o = e.createObject("Box");
                    o.transform().setPosition(Vec3((i % 41 - 20) * 3.0f, 0.5f, (i / 41 - 2) * 3.0f));
                    auto* r = o.addComponent<MeshRenderer>(box, i % 7 == 3 ? glass : mats[i % 3]);
                    r->castsBlobShadow = i % 5 == 0;
                    w->r.push_back(r);
                }
            });
        }
    }
    // Runs `change` on both worlds, then a frame of each, and compares what they draw.
    template <class F>
    void frame(F&& change, const std::string& what) {
        // The cell world is changed first and the reference last, and the case that grows the
        // shared mesh counts on this order.
        for (World* w : {&cells(), &each()}) change(*w);
        const FrameQueue& a = cells().rs().prepareFrame();
        const FrameQueue& b = each().rs().prepareFrame();
        // A failed ASSERT leaves only this helper, not the test that called it. It still keeps the
        // loop below from reading past the shorter array.
        ASSERT_EQ(a.instances.size(), b.instances.size()) << what;
        // Instances are compared by position and for exact equality, so finding renderers by cell
        // must not alter their order either.
        for (std::size_t i = 0; i < a.instances.size(); ++i) {
            ASSERT_EQ(a.instances[i].model, b.instances[i].model) << what << ", instance " << i;
            ASSERT_EQ(a.instances[i].color, b.instances[i].color) << what << ", instance " << i;
        }
        for (auto [x, y] : {std::pair(&a.opaque, &b.opaque), std::pair(&a.transparent, &b.transparent)}) {
            ASSERT_EQ(x->size(), y->size()) << what;
            for (std::size_t i = 0; i < x->size(); ++i) {
                // Comparing mesh pointers works because both worlds wear the same mesh objects.
                EXPECT_EQ((*x)[i].mesh, (*y)[i].mesh) << what;
                EXPECT_EQ((*x)[i].first, (*y)[i].first) << what;
                EXPECT_EQ((*x)[i].count, (*y)[i].count) << what;
            }
        }
        ASSERT_EQ(a.shadows.size(), b.shadows.size()) << what;
        for (std::size_t i = 0; i < a.shadows.size(); ++i) {
            EXPECT_EQ(a.shadows[i].centre, b.shadows[i].centre) << what << ", shadow " << i;
            EXPECT_EQ(a.shadows[i].alpha, b.shadows[i].alpha) << what << ", shadow " << i;
        }
    }
    void settle(const std::string& what) {
        // Twenty unchanged frames are enough for every renderer that stopped to be filed in a
        // cell, as the counts of still renderers after settling confirm. Each of them is compared
        // as well.
        for (int i = 0; i < 20; ++i) frame([](World&) {}, what);
    }

    World& cells() { return *cellsWorld; }
    World& each() { return *eachWorld; }
    std::unique_ptr<World> cellsWorld, eachWorld;
    MeshPtr box, longBox = Mesh::box(Vec3(200, 1, 1));
    MaterialPtr mats[3] = {Material::create("A", Color(1, 0, 0)), Material::create("B", Color(0, 1, 0)),
                           Material::create("C", Color(0, 0, 1), Texture::solid(Color(1, 1, 0)))};
    MaterialPtr glass = [] {
        auto m = Material::create("Glass", Color(1, 1, 1, 0.5f));
        m->transparent = true;
        return m;
    }();
};

TEST_F(StaticCells, StillRenderersAreFoundByCellAndDrawnAsWhenEachWasTested) {
    settle("settling");
    EXPECT_EQ(cells().rs().stillRenderers(), cells().r.size());
    EXPECT_EQ(each().rs().stillRenderers(), 0u);
    // These two bounds keep the comparison from being empty: of the 451 boxes more than 20 but
    // fewer than 225 are drawn, so there is something to draw and much to cull.
    EXPECT_GT(cells().rs().frame().instances.size(), 20u);
    EXPECT_LT(cells().rs().frame().instances.size(), cells().r.size() / 2);
    // The camera turning and travelling takes whole cells in and out and cuts others.
    for (int i = 0; i < 90; ++i)
        frame(
            [i](World& w) {
                // Steps of 4 degrees make nearly a full turn, up to 356, while x goes from -20 to
                // 24.5.
                auto& t = w.camera->gameObject()->transform();
                t.setEulerAngles(Vec3(10, i * 4.0f, 0));
                t.setPosition(Vec3(i * 0.5f - 20, 4, -5));
            },
            "camera turn " + std::to_string(i));
}

// Each change happens to a still renderer (or to a moving one stopping), once out of view and
// once in it, and the frames after it are compared too.
TEST_F(StaticCells, ChangedRenderersAreDrawnExactlyWhenTestingEachWouldDrawThem) {
    const int out = 0, in = 41 * 2 + 20;  // a far corner; straight ahead
    struct Case {
        const char* name;
        std::function<void(World&, int)> change;
    };
    // Some changes are calls on the renderer or its transform, but visible, castsBlobShadow and a
    // material's colour are plain fields, written without any call that could tell the render
    // system. The recolouring goes through material() so that it reaches one box and not every
    // wearer.
    const Case cases[] = {
        {"moved into view",
         [](World& w, int i) { w.r[i]->gameObject()->transform().setPosition(Vec3(1, 1, 8)); }},
        {"moved out of view",
         [](World& w, int i) { w.r[i]->gameObject()->transform().setPosition(Vec3(0, 0, -40)); }},
        {"disabled", [](World& w, int i) { w.r[i]->setEnabled(false); }},
        {"made invisible", [](World& w, int i) { w.r[i]->visible = false; }},
        {"made a shadow caster", [](World& w, int i) { w.r[i]->castsBlobShadow = true; }},
        {"recoloured", [](World& w, int i) { w.r[i]->material()->color = Color(1, 0, 1); }},
        {"made glass", [this](World& w, int i) { w.r[i]->setSharedMaterial(glass); }},
        {"given a long mesh", [this](World& w, int i) { w.r[i]->setMesh(longBox); }},
        {"given no mesh", [](World& w, int i) { w.r[i]->setMesh(nullptr); }},
        {"its mesh grown",
         [this](World& w, int) {
             if (&w != &each()) return;  // the mesh is shared: grow it once, after both worlds
             // Every box in both worlds wears this mesh, so all of them become 40 wide at once,
             // without any transform or renderer being touched. Growing it in each world would
             // give 1600.
             for (auto& v : box->vertices()) v.position.x *= 40;
             box->markChanged();
         }},
        {"destroyed",
         [](World& w, int i) {
             // The frame after the destroy lets the object go, and from here on this entry must
             // not be used.
             w.engine.destroy(w.r[i]->gameObject());
             w.engine.advanceFrame(1.0 / 60);
         }},
        {"moved under a parent",
         [](World& w, int i) {
             // The move after parenting changes the box's pose without a call on the box itself.
             auto& p = w.engine.createObject("Parent");
             w.r[i]->gameObject()->transform().setParent(&p.transform());
             p.transform().setPosition(Vec3(5, 0, 0));
         }},
    };
    for (const Case& c : cases)
        for (int i : {out, in}) {
            SetUp();
            settle(std::string(c.name) + ": settling");
            frame([&](World& w) { c.change(w, i); }, c.name);
            // The further frames cover the time in which the changed renderer is not yet still and
            // its return to the cells.
            settle(std::string(c.name) + ": after");
        }
}

// A still renderer hears of its pose going stale through its transform: one whose parent moves,
// one whose pose someone else read in between, and two still renderers on one object (only one of
// them can be told) must all leave the cells when they move.
TEST_F(StaticCells, StillRenderersLeaveTheCellsWhenTheirObjectOrAParentMoves) {
    const int shared = 41 * 2 + 20, child = 41 * 2 + 22;
    for (World* w : {&cells(), &each()}) {
        // This second renderer is not in the world's list, hence the + 1 in the counts below.
        w->r[shared]->gameObject()->addComponent<MeshRenderer>(box, mats[1]);
        auto& parent = w->engine.createObject("Parent");
        w->r[child]->gameObject()->transform().setParent(&parent.transform());
    }
    settle("settling");
    EXPECT_EQ(cells().rs().stillRenderers(), cells().r.size() + 1);
    const auto parentOf = [child](World& w) { return w.r[child]->gameObject()->transform().parent(); };
    const std::function<void(World&)> moves[] = {
        [shared](World& w) { w.r[shared]->gameObject()->transform().setPosition(Vec3(2, 1, 9)); },
        [&](World& w) { parentOf(w)->setPosition(Vec3(1, 0, 1)); },
        [&](World& w) {
            (void)w.r[child]->gameObject()->transform().position();
            // Reading the pose brings it up to date, so this move makes it stale anew. The
            // renderer must be drawn at the parent's last position, not at the one that was read
            // in between.
            parentOf(w)->setPosition(Vec3(-1, 0, 2));
            (void)w.r[child]->gameObject()->transform().position();
            parentOf(w)->setPosition(Vec3(-2, 0, 2));
        },
        [shared](World& w) { w.r[shared]->gameObject()->transform().rotate(Vec3(0, 30, 0)); },
    };
    int step = 0;
    for (const auto& move : moves) {
        const std::string what = "move " + std::to_string(step++);
        frame(move, what);
        // The bound is loose because the moves differ: moving the shared object concerns two
        // renderers, moving the parent only one.
        EXPECT_LT(cells().rs().stillRenderers(), cells().r.size() + 1) << what;
        settle(what + ": after");
        EXPECT_EQ(cells().rs().stillRenderers(), cells().r.size() + 1) << what;
    }
}

TEST_F(StaticCells, AMovingRendererThatStopsJoinsTheCellsAndOneThatStartsLeavesThem) {
    settle("settling");
    const std::size_t all = cells().r.size();
    for (int i = 0; i < 10; ++i)
        frame([i](World& w) { w.r[5]->gameObject()->transform().setPosition(Vec3(i * 6.0f - 30, 0.5f, 6)); },
              "sweeping " + std::to_string(i));
    // Exactly one is missing: a renderer that moves every frame stays out of the cells and does
    // not push its neighbours out.
    EXPECT_EQ(cells().rs().stillRenderers(), all - 1);
    settle("stopped");
    EXPECT_EQ(cells().rs().stillRenderers(), all);
    // The height belongs to the whole render system, so the change empties the cells of all boxes,
    // though only every fifth casts a shadow. The frames that follow must match while they are
    // filed again.
    frame([](World& w) { w.rs().shadowGroundHeight = 0.25f; }, "new shadow ground");
    EXPECT_EQ(cells().rs().stillRenderers(), 0u) << "cells bound shadows on the old ground";
    settle("after the ground moved");
}

}  // namespace
}  // namespace ls
