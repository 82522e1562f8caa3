/*
 * Creates materials under shared ownership; clone() copies all the fields, so the copy points at
 * the same texture as its source and differs only in name.
 */
#include "platform/render/material.h"

namespace ls {

Material::Material(std::string n, Color c, TexturePtr tex)
    : name(std::move(n)), color(c), mainTexture(std::move(tex)) {}

std::shared_ptr<Material> Material::create(std::string n, Color c, TexturePtr tex) {
    return std::make_shared<Material>(std::move(n), c, std::move(tex));
}

std::shared_ptr<Material> Material::clone() const {
    auto m = std::make_shared<Material>(*this);
    m->name = name + " (Instance)";
    return m;
}

}  // namespace ls
