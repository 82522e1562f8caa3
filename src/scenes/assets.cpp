/*
 * Builds the player's skins, material and magnet mesh on demand and hands out shared copies. The
 * skin table drives the count, names and textures, and the player's material starts with the
 * texture of its first row.
 */
#include "scenes/assets.h"

#include <vector>

#include "platform/core/run_value.h"
#include "platform/render/texture_generators.h"
#include "scenes/game_art.h"

namespace lodestone::assets {

namespace {
struct Skin {
    const char* name;
    ls::Color a, b;
    int pattern;  // 0 stripes, 1 checker, 2 noise
    int bands;    // stripes or squares across the texture: the finish differs as well as the colour
};
// Callers refer to rows by index, and row 0 is also the fallback texture.
const Skin kSkins[] = {
    {"Classic", {0.86f, 0.12f, 0.12f}, {0.95f, 0.95f, 0.95f}, 0, 4},
    {"Ocean", {0.10f, 0.45f, 0.90f}, {0.85f, 0.95f, 1.00f}, 0, 12},
    {"Forest", {0.15f, 0.60f, 0.25f}, {0.75f, 0.90f, 0.45f}, 2, 6},
    {"Racer", {0.10f, 0.10f, 0.12f}, {0.98f, 0.80f, 0.10f}, 1, 8},
    {"Candy", {0.95f, 0.40f, 0.70f}, {1.00f, 0.90f, 0.95f}, 0, 2},
    {"Lava", {0.90f, 0.35f, 0.05f}, {0.30f, 0.05f, 0.02f}, 2, 3},
    {"Royal", {0.45f, 0.15f, 0.70f}, {0.95f, 0.80f, 0.30f}, 1, 3},
};
}  // namespace

int characterCount() {
    return static_cast<int>(std::size(kSkins));
}

std::string characterName(int index) {
    // A bad index gives an empty name here, whereas characterTexture() falls back to the first
    // skin.
    if (index < 0 || index >= characterCount()) return {};
    return kSkins[index].name;
}

ls::TexturePtr characterTexture(int index) {
    static std::vector<ls::TexturePtr> cache(std::size(kSkins));
    if (index < 0 || index >= characterCount()) index = 0;
    // A reference into the cache, so the texture assigned below is kept for later calls.
    auto& t = cache[static_cast<std::size_t>(index)];
    if (!t) {
        const Skin& s = kSkins[index];
        switch (s.pattern) {
            case 0:
                t = ls::textures::stripes(64, 64, s.bands, s.a, s.b);
                break;
            case 1:
                t = ls::textures::checker(64, 64, s.bands, s.a, s.b);
                break;
            default:
                // The seed comes from the row, 3 for Forest and 6 for Lava, so moving a noise skin
                // in the table changes its seed.
                t = ls::textures::noise(64, 64, s.a, s.b, s.bands, 3, static_cast<std::uint32_t>(index + 1));
                break;
        }
        t->setName(std::string("skin-") + s.name);
    }
    return t;
}

std::shared_ptr<ls::Material> playerMaterial() {
    // The chosen skin lasts across the run's scenes; a new run starts on the first.
    struct PlayerMaterial {};
    // The empty local type only serves as a key for this value.
    auto& m = ls::runValue<PlayerMaterial, std::shared_ptr<ls::Material>>();
    // Callers share one material, so a texture set through one pointer shows wherever it is worn.
    if (!m) m = std::make_shared<ls::Material>("Player", ls::Color::white(), characterTexture(0));
    return m;
}

ls::MeshPtr magnetMesh() {
    static ls::MeshPtr mesh = game_art::horseshoeMagnet(1.0f, 0.3f);
    return mesh;
}

}  // namespace lodestone::assets
