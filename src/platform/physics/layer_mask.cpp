/*
 * Keeps one table of layer names for the process and turns names into indices and masks by linear
 * search. An unnamed layer holds an empty string, so lookups turn away the empty name before they
 * search.
 */
#include "platform/physics/layer_mask.h"

#include <array>

namespace ls {

namespace {
std::array<std::string, LayerMask::kLayerCount>& names() {
    static std::array<std::string, LayerMask::kLayerCount> n = [] {
        std::array<std::string, LayerMask::kLayerCount> a;
        a[0] = "Default";
        return a;
    }();
    return n;
}
}  // namespace

bool LayerMask::define(int layer, std::string_view name) {
    if (layer < 0 || layer >= kLayerCount) return false;
    if (!name.empty()) {
        const int other = nameToLayer(name);
        // Giving a layer the name it already has passes; only a different holder blocks it.
        if (other >= 0 && other != layer) return false;
    }
    names()[static_cast<std::size_t>(layer)] = std::string(name);
    return true;
}

int LayerMask::nameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    auto& n = names();
    for (int i = 0; i < kLayerCount; ++i)
        if (n[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

std::string LayerMask::layerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return names()[static_cast<std::size_t>(layer)];
}

std::uint32_t LayerMask::getMask(std::initializer_list<std::string_view> list) {
    std::uint32_t mask = 0;
    // An unknown name comes back as -1, which bit() turns into 0, and a repeated name sets the
    // same bit.
    for (auto name : list) mask |= bit(nameToLayer(name));
    return mask;
}

void LayerMask::reset() {
    auto& n = names();
    n.fill({});
    n[0] = "Default";
}

}  // namespace ls
