// Scenes: the build's registry, building a scene inert and waking it, plain and background
// loads at the end of the frame.

#include "platform/core/engine.h"

#include <string>

#include "platform/core/engine_internal.h"
#include "platform/core/log.h"

namespace ls {

SceneRegistry& SceneRegistry::current() {
    return Engine::get().scenes();
}

void SceneRegistry::add(SceneInfo scene) {
    for (auto& s : scenes_)
        if (s.buildIndex == scene.buildIndex) {
            s = std::move(scene);
            return;
        }
    scenes_.push_back(std::move(scene));
}

const SceneInfo* SceneRegistry::find(int buildIndex) const {
    for (auto& s : scenes_)
        if (s.buildIndex == buildIndex) return &s;
    return nullptr;
}

void Engine::buildInert(const std::function<void(Engine&)>& build, std::vector<GameObject*>& built) {
    auto* savedTarget = buildTarget_;
    buildTarget_ = &built;
    ++inertDepth_;
    guarded(nullptr, "scene build", [&] { build(*this); });
    --inertDepth_;
    buildTarget_ = savedTarget;
}

void Engine::buildScene(const SceneInfo& info) {
    std::vector<GameObject*> built;
    buildInert(info.build, built);
    activeScene_ = info.buildIndex;
    wakeBatch(built);
}

void Engine::buildScene(std::function<void(Engine&)> build, int buildIndex) {
    buildScene(SceneInfo{buildIndex, "", std::move(build)});
}

void Engine::loadScene(int buildIndex) {
    if (!registry_->find(buildIndex)) {
        Log::game().error("Scene with build index " + std::to_string(buildIndex) + " is not in the build");
        return;
    }
    requestedScene_ = buildIndex;
}

std::shared_ptr<AsyncOperation> Engine::loadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    op->buildIndex_ = buildIndex;
    if (!registry_->find(buildIndex)) {
        Log::game().error("Scene with build index " + std::to_string(buildIndex) + " is not in the build");
        op->done_ = true;
        return op;
    }
    discardAsyncLoad();
    asyncLoad_ = op;
    return op;
}

void Engine::discardAsyncLoad() {
    if (!asyncLoad_) return;
    // Its scene never wakes: the inert objects go with this frame's destruction.
    for (GameObject* o : asyncBuilt_) destroy(o);
    asyncBuilt_.clear();
    asyncLoad_->done_ = true;
    asyncLoad_.reset();
}

void Engine::closeScenes() {
    discardAsyncLoad();
    requestedScene_ = -1;
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].system->beforeSceneLoad();
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->transform_.parent_ && !o->dead_) roots.push_back(o.get());
    for (GameObject* r : roots) markLeaving(*r);
    for (GameObject* r : roots) destroyNow(*r);
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    freeDestroyed();
}

void Engine::markLeaving(GameObject& root) {
    std::vector<Transform*> stack{&root.transform_};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->owner_->destroying_ = true;
        for (Transform* k : t->children()) stack.push_back(k);
    }
}

void Engine::performSceneLoad() {
    // A background load is built inert at the end of the frame that asked for it.
    if (asyncLoad_ && !asyncLoad_->built_) {
        asyncBuilt_.clear();
        buildingComingScene_ = true;
        buildInert(registry_->find(asyncLoad_->buildIndex_)->build, asyncBuilt_);
        buildingComingScene_ = false;
        asyncLoad_->built_ = true;
    }
    const SceneInfo* sync = requestedScene_ >= 0 ? registry_->find(requestedScene_) : nullptr;
    const bool activate = asyncLoad_ && asyncLoad_->built_ && asyncLoad_->allowSceneActivation;
    if (!sync && !activate) return;

    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].system->beforeSceneLoad();
    // A plain load replaces everything, a waiting background scene included; switching a
    // background scene in replaces everything but it.
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->transform_.parent_ && !o->survives_ && (sync || !o->comingScene_)) roots.push_back(o.get());
    // Everything leaving is marked first, so hooks run during the unload can tell a closing scene
    // from a deactivation in play.
    for (GameObject* r : roots) markLeaving(*r);
    for (GameObject* r : roots) destroyNow(*r);
    destroyQueue_.clear();
    freeDestroyed();
    ++sceneLoads_;
    if (sync) {
        if (asyncLoad_) asyncLoad_->done_ = true;
        asyncLoad_.reset();
        asyncBuilt_.clear();
        const SceneInfo info = *sync;
        requestedScene_ = -1;
        buildScene(info);
    } else {
        for (auto& o : objects_) o->comingScene_ = false;
        activeScene_ = asyncLoad_->buildIndex_;
        auto op = asyncLoad_;
        auto built = std::move(asyncBuilt_);
        asyncBuilt_.clear();
        asyncLoad_.reset();
        wakeBatch(built);
        op->done_ = true;
    }
}

}  // namespace ls
