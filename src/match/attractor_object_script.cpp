/*
 * Carries loose metal through a loop of pull, attachment and return. A large enough magnet
 * entering the trigger claims the piece, makes its collider solid and wakes update(), which flies
 * it over; contact then parents it to the magnet. Going inactive starts the respawn timer, and
 * reactivation at home runs onEnable(), which makes the piece claimable again. The remaining
 * classes scatter copies of prefabs, destroy objects that go inactive, and number and enable the
 * buildings.
 */
#include "match/attractor_object_script.h"

#include "match/ai_script.h"
#include "match/game_manager.h"
#include "match/match_rules.h"
#include "match/player_controller.h"
#include "platform/physics/collider.h"

namespace lodestone {

void AttractorObjectScript::awake() {
    coll = getComponent<ls::Collider>();
    if (auto* c = coll.get()) c->setTrigger(true);
    engine().reserveCalls(1);  // its respawn timer
}

void AttractorObjectScript::onEnable() {
    if (auto* c = coll.get()) {
        c->setEnabled(true);
        c->setTrigger(true);
    }
    IsMagnetTrigger = false;
    isAvailable = true;
}

void AttractorObjectScript::start() {
    DefaultPosition = transform().position();
    gameObject()->setTag("Metal");
}

void AttractorObjectScript::update() {
    // Loose metal lies still until a magnet's pull starts, which wakes this hook.
    if (!IsMagnetTrigger) {
        sleepUpdate();
        return;
    }
    if (ls::GameObject* target = temp.get()) {
        // The pull runs at 30 units per second, so a frame of 0.02 s moves the piece by up to 0.6.
        const float step = 30.0f * engine().deltaTime();
        transform().setPosition(
            ls::moveTowards(transform().position(), target->transform().position(), step));
    }
}

void AttractorObjectScript::onTriggerEnter(ls::Collider& other) {
    ls::GameObject* o = other.gameObject();
    bool qualifies = false;
    if (o->compareTag("Player")) {
        // The player's level comes from the shared instance, an opponent's from the object that
        // entered; if either is absent the piece stays unclaimed.
        auto* player = PlayerController::instance.get();
        qualifies = player && canTake(player->level, requiredLevel);
    } else if (o->compareTag("Magnet")) {
        auto* ai = o->getComponent<AI_Script>();
        qualifies = ai && canTake(ai->level, requiredLevel);
    }
    if (!qualifies) return;
    IsMagnetTrigger = true;
    wakeUpdate();
    temp = o;
    // Solid from here on, so that touching the magnet arrives as onCollisionEnter().
    if (auto* c = coll.get()) c->setTrigger(false);
    isAvailable = false;
}

void AttractorObjectScript::onTriggerExit(ls::Collider& other) {
    ls::GameObject* o = other.gameObject();
    if (!o->compareTag("Player") && !o->compareTag("Magnet")) return;
    IsMagnetTrigger = false;
    temp.reset();
    if (auto* c = coll.get()) c->setTrigger(true);
    isAvailable = true;
}

void AttractorObjectScript::onCollisionEnter(const ls::Collision& collision) {
    ls::GameObject* o = collision.gameObject;
    if (!o) return;
    ls::GameObject* parent = nullptr;
    if (o->compareTag("Player")) {
        if (auto* player = PlayerController::instance.get()) parent = player->attachParent.get();
    } else if (o->compareTag("Magnet")) {
        if (auto* ai = o->getComponent<AI_Script>()) parent = ai->ObjectParentTransform.get();
    } else {
        return;
    }
    IsMagnetTrigger = false;
    if (!collision.contacts.empty()) transform().setPosition(collision.contacts.front().point);
    if (parent) transform().setParent(&parent->transform());
    // The collider stays off while the piece is carried; onEnable() switches it on again after the
    // respawn.
    if (auto* c = coll.get()) c->setEnabled(false);
}

void AttractorObjectScript::onDisable() {
    // The timer starts as the piece goes inactive and has to fire in that state, since
    // RespawnObject() is what activates it again.
    invoke("RespawnObject", static_cast<float>(respawnTime), [this] { RespawnObject(); });
}

void AttractorObjectScript::RespawnObject() {
    if (auto* gm = GameManager::instance.get())
        if (auto* container = gm->otherObjectsTransform.get()) transform().setParent(&container->transform());
    // Position and scale follow the change of parent, so they hold whatever that change did to
    // them; activation comes last, when the piece is already home.
    transform().setPosition(DefaultPosition);
    transform().setLocalScale(ls::Vec3(1));
    gameObject()->setActive(true);
}

void ObjectManager::start() {
    instance = this;
    PoolObjects();
}

void ObjectManager::PoolObjects() {
    if (ObjectsToSpawn.empty()) return;
    ls::Random& rng = engine().random();
    for (int i = 0; i <= maxObjectsToSpawn; ++i) {
        const ls::Prefab& prefab = ObjectsToSpawn[rng.range(0, static_cast<int>(ObjectsToSpawn.size()))];
        ls::GameObject& copy = engine().instantiate(prefab);
        // The upper bound is exclusive: a and b run from -8 to 7, which puts x and z between -64
        // and 56 in steps of 8.
        const int a = rng.range(-8, 8);
        const int b = rng.range(-8, 8);
        copy.transform().setPosition(ls::Vec3(8.0f * a, 0.3f, 8.0f * b));
        copy.setActive(true);
        if (isMakeChild) copy.transform().setParent(&transform());
    }
}

void OnObjectDisable::onDisable() {
    engine().destroy(gameObject());
}

void EnableBuildings::awake() {
    // Each name is the building's index in the list; an empty entry is skipped but still uses up
    // its number.
    for (std::size_t i = 0; i < buildings.size(); ++i)
        if (auto* b = buildings[i].get()) b->gameObject()->setName(std::to_string(i));
}

void EnableBuildings::EnableAttraction() {
    for (auto& b : buildings)
        if (auto* p = b.get()) p->setEnabled(true);
}

}  // namespace lodestone
