#pragma once
// Named layers (0..31) and the bit masks built from them. The names are process-wide: the game
// names its layers once at start-up, before any scene is built.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ls {

class LayerMask {
public:
    static constexpr int kLayerCount = 32;
    static constexpr std::uint32_t kAll = 0xffffffffu;
    static constexpr std::uint32_t kNone = 0;

    // Names `layer`; an empty name clears it. Returns false (and changes nothing) for a layer outside
    // 0..31 or a name another layer already has. Layer 0 is "Default" until renamed.
    static bool define(int layer, std::string_view name);
    // The layer with this name, or -1 if no layer has it.
    static int nameToLayer(std::string_view name);
    // The name of `layer`; empty if unnamed or outside 0..31.
    static std::string layerToName(int layer);
    // The mask with a bit for each named layer; unknown names add nothing.
    static std::uint32_t getMask(std::initializer_list<std::string_view> names);
    // The bit of one layer; 0 outside 0..31.
    static constexpr std::uint32_t bit(int layer) {
        return layer >= 0 && layer < kLayerCount ? (1u << layer) : 0u;
    }
    static constexpr bool contains(std::uint32_t mask, int layer) { return (mask & bit(layer)) != 0; }
    // Forgets every name but "Default" (tests).
    static void reset();
};

}  // namespace ls
