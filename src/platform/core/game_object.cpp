#include "platform/core/game_object.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace ls {

// ---------------------------------------------------------------- Transform

Transform* Transform::find(std::string_view name) const {
    for (Transform* c : children())
        if (c->owner_->name() == name) return c;
    return nullptr;
}

void Transform::addChild(Transform* child) {
    // Holes are closed before the list would grow, so a steady coming and going takes no memory.
    if (childHoles_ > 0 && (childHoles_ * 2 > children_.size() || children_.size() == children_.capacity()))
        compactChildren();
    child->childSlot_ = children_.size();
    children_.push_back(child);
    cleanChild_ = true;  // it comes with whatever it has worked out
}

void Transform::removeChild(Transform* child) {
    const std::size_t slot = child->childSlot_;
    // A child that is not in this list changes nothing.
    if (slot < children_.size() && children_[slot] == child) {
        children_[slot] = nullptr;
        ++childHoles_;
    }
}

// Shifts entries inside the vector that children() hands out, so a loop over that vector must not
// set this off.
void Transform::compactChildren() const {
    std::size_t n = 0;
    for (Transform* c : children_)
        if (c) {
            c->childSlot_ = n;
            children_[n++] = c;
        }
    children_.resize(n);
    childHoles_ = 0;
}

// Counts a transform as a child of itself, which setParent relies on to refuse an object as its
// own parent.
bool Transform::isChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

void Transform::touch() {
    ++version_;
    invalidateWorld();
}

void Transform::markStale() {
    matrixDirty_ = true;
    dirty_ = true;
    // Already told: the pose was not read since it last went stale, so its readers know already.
    if (!told_) {
        told_ = true;
        ++worldVersion_;
        for (const Watch& w : watches_)
            if (w.log) w.log->push_back(w.tag);
    }
    // Children that have all stayed stale since they were last marked need not be walked: an object
    // may turn every step with dozens of children riding it that nothing reads.
    if (!cleanChild_) return;
    cleanChild_ = false;
    for (Transform* c : children_)
        if (c) c->invalidateWorld();
}

void Transform::refreshWorld() const {
    // The same arithmetic as walking the chain on every read, so cached values are bit for bit
    // what an uncached read would give.
    if (parent_) {
        worldPosition_ = parent_->transformPoint(localPosition_);
        worldRotation_ = parent_->rotation() * localRotation_;
        worldScale_ = parent_->lossyScale() * localScale_;
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    dirty_ = false;
    told_ = false;
    if (parent_) parent_->cleanChild_ = true;
}

void Transform::queried() const {
    told_ = false;
    for (const Transform* p = parent_; p; p = p->parent_) p->cleanChild_ = true;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->isChildOf(this)) {
        Log::platform().error("setParent would make '" + owner_->name() + "' its own ancestor", owner_);
        return;
    }
    // Read under the old parent, before the links change.
    const Vec3 pos = position();
    const Quat rot = rotation();
    const Vec3 scale = lossyScale();
    if (parent_) parent_->removeChild(this);
    parent_ = parent;
    if (parent_) parent_->addChild(this);
    if (worldPositionStays) {
        setPositionAndRotation(pos, rot);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
        auto safe = [](float a, float b) { return std::abs(b) < 1e-12f ? a : a / b; };
        // World scale 6 under a parent scale of 2 gives local 3. An axis where the parent's scale
        // is near zero keeps the world value instead of dividing by it.
        localScale_ = Vec3(safe(scale.x, ps.x), safe(scale.y, ps.y), safe(scale.z, ps.z));
    }
    // Needed even when the local values stay as they were, because a new parent means a new world
    // pose.
    touch();
    owner_->engine().reparented(*owner_);
}

void Transform::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    touch();
}
void Transform::setLocalRotation(Quat q) {
    localRotation_ = glm::normalize(q);
    touch();
}
void Transform::setLocalScale(Vec3 s) {
    localScale_ = s;
    touch();
}

void Transform::setPosition(Vec3 p) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    touch();
}

void Transform::setRotation(Quat q) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    touch();
}

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
    // As setPosition then setRotation (neither reads what the other writes), told as one change:
    // the physics world writes every moving body back this way each step.
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    touch();
}

Vec3 Transform::eulerAngles() const {
    // Inverse of eulerDegrees (z, then x, then y), each in [0, 360).
    const Quat q = rotation();
    const Vec3 f = q * Vec3(0, 0, 1), r = q * Vec3(1, 0, 0), u = q * Vec3(0, 1, 0);
    // Rounding can push the value just past 1, where asin would give NaN.
    const float x = std::asin(std::clamp(-f.y, -1.0f, 1.0f));
    float y, z;
    if (std::abs(std::cos(x)) > 1e-5f) {
        y = std::atan2(f.x, f.z);
        z = std::atan2(r.y, u.y);
    } else {
        // Looking straight up or down, y and z turn about the same axis. Only their combination
        // can be recovered, so z is fixed at 0 and y takes it all.
        z = 0;
        y = std::atan2(-r.z, r.x);
    }
    auto wrap = [](float rad) {
        float d = glm::degrees(rad);
        d = std::fmod(d, 360.0f);
        if (d < 0) d += 360.0f;
        // A tiny negative angle such as -0.000001 plus 360 rounds to exactly 360 as a float, which
        // is outside the range.
        return d >= 360.0f ? 0.0f : d;
    };
    return {wrap(x), wrap(y), wrap(z)};
}

void Transform::lookAt(Vec3 worldPoint, Vec3 up) {
    const Vec3 d = worldPoint - position();
    // Too close to give a direction, so the rotation is left alone.
    if (glm::length(d) < 1e-6f) return;
    setRotation(lookRotation(d, up));
}

Mat4 Transform::localToWorldMatrix() const {
    // The parent's kept matrix is the one walking the chain would make, so this is bit for bit the
    // uncached product.
    if (matrixDirty_) {
        const Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                           glm::scale(Mat4(1), localScale_);
        worldMatrix_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        matrixDirty_ = false;
        if (parent_) parent_->cleanChild_ = true;
    }
    return worldMatrix_;
}

Vec3 Transform::transformPoint(Vec3 local) const {
    Vec3 p = localPosition_ + localRotation_ * (localScale_ * local);
    return parent_ ? parent_->transformPoint(p) : p;
}

// Undoes transformPoint from the top ancestor down, each level in reverse order: position,
// rotation, scale. At position 10 with scale 2 and no rotation or parent, world 14 becomes local
// 2. An axis with almost no scale cannot be undone and gives 0.
Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Vec3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
    p = glm::inverse(localRotation_) * (p - localPosition_);
    auto safe = [](float a, float b) { return std::abs(b) < 1e-12f ? 0.0f : a / b; };
    return {safe(p.x, localScale_.x), safe(p.y, localScale_.y), safe(p.z, localScale_.z)};
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(Engine* engine, std::string name, std::uint64_t order)
    : engine_(engine), name_(std::move(name)), order_(order), transform_(this) {}

GameObject::~GameObject() = default;

void GameObject::setLayer(int layer) {
    const int clamped = std::clamp(layer, 0, 31);
    // Compares the clamped value, so asking for layer 40 on an object at 31 does not count as a
    // change.
    if (clamped == layer_) return;
    layer_ = clamped;
    ++layerChanges_;
}

void GameObject::setActive(bool active) {
    engine_->setObjectActive(*this, active);
}

void GameObject::attach(std::unique_ptr<Component> c) {
    engine_->attachComponent(*this, std::move(c));
}

namespace {
template <class Wants, class F>
void sendToLive(const std::vector<std::unique_ptr<Component>>& comps, Wants wants, const char* hook, F&& f) {
    // Hooks may add components; deliver to the ones present now. Objects carry a few components,
    // so the list is kept on the stack (these run for every contact and trigger).
    constexpr std::size_t kOnStack = 8;
    Ref<Component> local[kOnStack];
    std::vector<Ref<Component>> more;
    std::size_t n = 0;
    for (auto& c : comps)
        if (c->isActiveAndEnabled() && wants(*c)) {
            if (n < kOnStack)
                local[n] = c.get();
            else
                more.emplace_back(c.get());
            ++n;
        }
    for (std::size_t i = 0; i < n; ++i) {
        const Ref<Component>& r = i < kOnStack ? local[i] : more[i - kOnStack];
        if (Component* c = r.get(); c && c->isActiveAndEnabled()) guarded(c, hook, [&] { f(*c); });
    }
}
}  // namespace

void GameObject::sendTriggerEnter(Collider& other) {
    sendToLive(
        components_, [](const Component& c) { return !(c.unused_ & Component::kTriggerEnterBit); },
        "onTriggerEnter", [&](Component& c) { c.onTriggerEnter(other); });
}
void GameObject::sendTriggerExit(Collider& other) {
    sendToLive(
        components_, [](const Component& c) { return !(c.unused_ & Component::kTriggerExitBit); },
        "onTriggerExit", [&](Component& c) { c.onTriggerExit(other); });
}
void GameObject::sendCollisionEnter(const Collision& collision) {
    sendToLive(
        components_, [](const Component& c) { return !(c.unused_ & Component::kCollisionEnterBit); },
        "onCollisionEnter", [&](Component& c) { c.onCollisionEnter(collision); });
}

}  // namespace ls
