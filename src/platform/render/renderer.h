#pragma once
// The forward renderer, an engine system. It keeps the live cameras, lights, mesh renderers and
// particle effects (they register themselves on enable), turns them into a frame queue each drawn
// frame (culled, opaque instances grouped by mesh and texture, transparent ones sorted back to
// front, blob shadows, fields, then the UI quads) and submits that queue to GL when a context has
// been attached by the window. Headless runs keep all of this state and never touch GL.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_effect.h"
#include "platform/render/ui_draw_list.h"

namespace ls {

// One drawn copy of a mesh.
struct MeshInstance {
    Mat4 model{1};
    // Inverse transpose of the model's 3x3 (columns, w unused), so shaders need no inverse().
    Vec4 normal0{1, 0, 0, 0}, normal1{0, 1, 0, 0}, normal2{0, 0, 1, 0};
    Vec4 color{1};
    Vec4 uvScaleOffset{1, 1, 0, 0};
};

// Consecutive instances drawn with one instanced call.
struct MeshBatch {
    const Mesh* mesh = nullptr;
    const Texture* texture = nullptr;  // null: white
    bool unlit = false;
    std::uint32_t first = 0, count = 0;  // range in FrameQueue::instances
};

struct BlobShadow {
    Vec3 centre{0};  // on the ground
    float radius = 0;
    float alpha = 0;
};

struct FieldGlow {
    Vec3 centre{0};
    float size = 0;  // diameter
    Vec4 color{1};
    float phase = 0;
};

// Everything one frame draws, built on the CPU. Readable in tests.
struct FrameQueue {
    bool hasCamera = false;
    Color clearColor{0.1f, 0.1f, 0.12f, 1};
    Mat4 view{1}, projection{1};
    Vec3 cameraPosition{0};
    Vec3 lightDirection{0, -1, 0};  // where the light travels
    Vec3 lightColor{0};
    Vec3 ambient{0};
    std::vector<MeshInstance> instances;
    std::vector<MeshBatch> opaque;       // grouped by mesh, texture and lighting
    std::vector<MeshBatch> transparent;  // back to front; neighbours sharing a key are merged
    std::vector<BlobShadow> shadows;
    std::vector<FieldGlow> fields;
    UiDrawList ui;
    int culled = 0;  // renderers outside the view (a cell outside counts all of its renderers)
};

struct RenderStats {
    int drawCalls = 0;
    int meshInstances = 0;
    int uiQuads = 0;
    int textureUploads = 0;
    int meshUploads = 0;
    // Wall time handing the queue to GL (our calls and the driver's work inside them).
    double submitSeconds = 0;
};

class RenderSystem : public EngineSystem {
public:
    explicit RenderSystem(Engine& engine);
    ~RenderSystem() override;

    // --- the screen ---
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    // Set by the window on creation and resize (drawable pixels); headless stays 1280x720.
    void setScreenSize(int width, int height);

    // --- UI ---
    // Appends a UI source, called once per built frame in registration order.
    void addUiSource(std::function<void(UiDrawList&)> source);
    // A fixed list drawn after the sources (null for none); not owned, must outlive its use.
    void setUiDrawList(const UiDrawList* list) { fixedUi_ = list; }

    // --- lighting when no Light says otherwise ---
    Color defaultAmbient{0.38f, 0.4f, 0.46f, 1};
    // Height of the ground that blob shadows fall on.
    float shadowGroundHeight = 0;

    // --- what is registered (by the components themselves) ---
    // In the order they were added; adding twice keeps the first place, removing keeps the order of
    // the rest. Both are O(1) (amortised): a removal leaves a hole, filled when holes pile up or
    // the list is read.
    const std::vector<MeshRenderer*>& meshRenderers() const { return renderers_.list(); }
    const std::vector<Camera*>& cameras() const { return cameras_.list(); }
    const std::vector<Light*>& lights() const { return lights_.list(); }
    const std::vector<ParticleEffect*>& particleEffects() const { return effects_.list(); }
    void add(MeshRenderer* r);
    void remove(MeshRenderer* r);
    // Renderers whose pose has held for a while are kept in cells found by the view's frustum
    // (a cell wholly inside is drawn without testing its renderers one by one); false tests every
    // renderer each frame. Both draw the same.
    void setStaticCells(bool on);
    // How many renderers the static cells hold.
    std::size_t stillRenderers() const { return still_.size(); }
    // Called by MeshRenderer::setMesh: a new mesh has new bounds.
    void meshSwapped(MeshRenderer* r);
    void add(Camera* c) { cameras_.add(c); }
    void remove(Camera* c) { cameras_.remove(c); }
    void add(Light* l) { lights_.add(l); }
    void remove(Light* l) { lights_.remove(l); }
    void add(ParticleEffect* p) { effects_.add(p); }
    void remove(ParticleEffect* p) { effects_.remove(p); }

    // --- frames ---
    // Builds the frame queue from the live components for the main camera; callable headless.
    const FrameQueue& prepareFrame();
    const FrameQueue& frame() const { return queue_; }

    // Needs a current GL ES 3.0 or GL 3.3 core context. Compiles the shaders; false with a reason
    // in `error` on failure (no GL state is kept then).
    bool attachGpu(bool gles, std::string* error);
    // Frees every GPU object; the context must still be current. Safe to call twice.
    void detachGpu();
    bool hasGpu() const { return gpu_ != nullptr; }
    // Prepares and submits one frame into the current framebuffer. No-op without a GPU.
    void render();
    // The figures of the last render().
    const RenderStats& stats() const { return stats_; }
    // Expires when this system is destroyed; lets the window know whether to detach.
    std::weak_ptr<void> lifetime() const { return alive_; }

    // The GL side; defined in renderer_gl.cpp.
    struct Gpu;

private:
    // Registered components in order; each knows its own place (its renderSlot_), so neither
    // adding nor removing searches.
    template <class T>
    class Roster {
    public:
        void add(T* p) {
            if (p->renderSlot_ >= 0) return;
            // Holes are closed before the list grows, so turning things off and on takes no memory.
            if (items_.size() == items_.capacity() && holes_ > 0) compact();
            p->renderSlot_ = static_cast<int>(items_.size());
            items_.push_back(p);
        }
        void remove(T* p) {
            const int slot = p->renderSlot_;
            if (slot < 0 || static_cast<std::size_t>(slot) >= items_.size() || items_[slot] != p) return;
            items_[slot] = nullptr;
            p->renderSlot_ = -1;
            if (++holes_ * 2 > items_.size()) compact();
        }
        std::size_t capacity() const { return items_.capacity(); }
        const std::vector<T*>& list() const {
            compact();
            return items_;
        }

    private:
        void compact() const {
            if (holes_ == 0) return;
            std::size_t n = 0;
            for (T* p : items_)
                if (p) {
                    p->renderSlot_ = static_cast<int>(n);
                    items_[n++] = p;
                }
            items_.resize(n);
            holes_ = 0;
        }
        mutable std::vector<T*> items_;
        mutable std::size_t holes_ = 0;
    };
    struct Frustum;
    void buildMeshes(const Mat4& viewProj);
    // Static cells: a grid on the ground plane; each cell bounds its renderers' spheres and their
    // blob shadows' spheres, so the frustum can take or skip it whole. Its renderers are linked
    // through themselves, so settling in a cell never takes memory.
    struct Cell {
        Vec3 lo{0}, hi{0};
        MeshRenderer* first = nullptr;
        int count = 0;
        int block = -1;
        int nextInBlock = -1;  // the next cell of its block, -1 at the end
    };
    // Four by four cells, bounding every sphere they ever held, so most cells out of view (or all
    // in it) are answered a block at a time.
    struct Block {
        Vec3 lo{0}, hi{0};
        bool bounded = false;
        int firstCell = -1;
    };
    // A still renderer is told of its pose going stale through its transform's render watch;
    // one sharing its transform with another still renderer has none and is polled each frame.
    static constexpr std::uint32_t kPolled = ~std::uint32_t{0};
    struct Still {
        Transform* transform;
        std::uint64_t pose;
        MeshRenderer* renderer;
        std::uint32_t watch;  // its tag in moved_, or kPolled
    };
    void addMoving(MeshRenderer* r);
    void dropMoving(MeshRenderer* r);
    void makeStill(MeshRenderer* r);
    void dropStill(MeshRenderer* r);
    void unwatch(const Still& s);
    void unstillAll();
    static bool drawable(const MeshRenderer* r);
    // Sorts and shadows one drawable renderer: `tested` false when its cell lies
    // wholly inside the view.
    void collect(MeshRenderer* r, const Frustum& frustum, bool tested);

    Engine& engine_;
    int width_ = 1280, height_ = 720;
    std::vector<std::function<void(UiDrawList&)>> uiSources_;
    const UiDrawList* fixedUi_ = nullptr;
    Roster<MeshRenderer> renderers_;
    Roster<Camera> cameras_;
    Roster<Light> lights_;
    Roster<ParticleEffect> effects_;
    FrameQueue queue_;
    RenderStats stats_;
    std::unique_ptr<Gpu> gpu_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    struct SortItem {
        std::uint64_t keyA, keyB;  // mesh, texture|unlit (opaque) or depth (transparent)
        float depth;
        MeshInstance instance;
        const Mesh* mesh;
        const Texture* texture;
        bool unlit;
        std::uint32_t order;  // in the list, so equal depths keep it without a stable sort's buffer
    };
    std::vector<SortItem> opaqueItems_, transparentItems_;
    std::vector<std::pair<std::uint32_t, BlobShadow>> shadowItems_;  // keyed by list place
    std::vector<const Texture*> uploadAhead_;  // textures of renderers out of view not yet on the GPU

    bool staticCells_ = true;
    std::vector<MeshRenderer*> moving_;
    std::vector<Cell> cells_;
    std::vector<std::pair<std::int64_t, int>> cellIndex_;  // sorted by key
    std::vector<Block> blocks_;
    std::vector<std::pair<std::int64_t, int>> blockIndex_;  // sorted by key
    std::vector<Still> still_;
    std::vector<std::uint32_t> moved_;    // watch tags of still poses gone stale since last frame
    std::vector<MeshRenderer*> watched_;  // by watch tag; null for a free tag
    std::vector<std::uint32_t> freeTags_;
    std::size_t polled_ = 0;  // still renderers without a watch
    std::uint64_t meshChanges_ = 0;
    float cellGround_ = 0;  // the shadow ground height the cells' bounds were made with
};

}  // namespace ls
