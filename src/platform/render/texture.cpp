/*
 * Keeps a texture's RGBA8 pixels in memory and can put off painting them until something reads or
 * writes them. A non-empty paint_ marks a texture that is still waiting: pixels_ is then empty, so
 * the pixel accessors go through paintNow() first. Painting fills the buffer with opaque white and
 * then runs the painter over it. Writing pixels leaves version_ alone, so edits made after an
 * upload need markChanged().
 */
#include "platform/render/texture.h"

#include <algorithm>
#include <stdexcept>

#include "platform/render/made_on_use.h"

namespace ls {

namespace {
Texture::ReleaseHook gReleaseHook = nullptr;
// Adding 0.5 before the cut to an integer rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128,
// and 1.0 gives 255.5, cut to 255.
std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
}  // namespace

Texture::Texture(int width, int height, std::string name)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      name_(std::move(name)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 255) {}

Texture::Texture(int width, int height, std::string name, std::function<void(Texture&)> paint)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      name_(std::move(name)),
      paint_(std::move(paint)) {
    if (render_detail::nothingDraws())
        render_detail::Waiting<Texture>::add(this);
    else
        paintPixels();
}

Texture::Texture(const Texture& other)
    : linearFilter(other.linearFilter),
      repeat(other.repeat),
      mipmaps(other.mipmaps),
      gpuHandle(other.gpuHandle),
      gpuVersion(other.gpuVersion),
      width_(other.width_),
      height_(other.height_),
      name_(other.name_),
      pixels_(other.pixels()),
      version_(other.version_) {}

Texture& Texture::operator=(const Texture& other) {
    // Without this, assigning a waiting texture to itself would drop its painter before the pixels
    // were made.
    if (this == &other) return *this;
    if (paint_) render_detail::Waiting<Texture>::remove(this);
    paint_ = nullptr;
    pixels_ = other.pixels();
    linearFilter = other.linearFilter;
    repeat = other.repeat;
    mipmaps = other.mipmaps;
    gpuHandle = other.gpuHandle;
    gpuVersion = other.gpuVersion;
    width_ = other.width_;
    height_ = other.height_;
    name_ = other.name_;
    version_ = other.version_;
    return *this;
}

void Texture::paintAllWaiting() {
    render_detail::Waiting<Texture>::makeAll([](const Texture& t) { t.paintNow(); });
}

void Texture::paintPixels() const {
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 255);
    // The painter writes through setPixel, which calls paintNow again, so paint_ has to be empty
    // by the time it runs or the two would recurse.
    render_detail::Waiting<Texture>::make(*this, paint_);
}

Texture::~Texture() {
    if (paint_) render_detail::Waiting<Texture>::remove(this);
    if (gpuHandle && gReleaseHook) gReleaseHook(*this);
}

void Texture::setReleaseHook(ReleaseHook hook) {
    gReleaseHook = hook;
}

std::shared_ptr<Texture> Texture::fromPixels(int width, int height, std::vector<std::uint8_t> pixels,
                                             std::string name) {
    // The signs are checked first because a negative size cast to size_t turns into a huge number.
    // A 2x3 texture needs exactly 24 bytes.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        throw std::invalid_argument("Texture::fromPixels: pixel count does not match the size");
    auto t = std::make_shared<Texture>(width, height, std::move(name));
    t->pixels_ = std::move(pixels);
    return t;
}

std::shared_ptr<Texture> Texture::solid(Color c, std::string name) {
    auto t = std::make_shared<Texture>(1, 1, std::move(name));
    t->setPixel(0, 0, c);
    return t;
}

void Texture::setPixel(int x, int y, Color c) {
    paintNow();
    // A pixel outside the texture is ignored here and reads as clear in pixel().
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    auto* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    p[3] = toByte(c.a);
}

Color Texture::pixel(int x, int y) const {
    paintNow();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
    const auto* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

}  // namespace ls
