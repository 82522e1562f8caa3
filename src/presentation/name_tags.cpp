/*
 * Projects each active opponent's position to the screen and hands the next free tag to each one
 * in view. The first frame with a camera, canvas and player collects the opponents and measures
 * their names; later frames take the widths from that store. Tags belong to no one opponent, so
 * text, colour, position and size are all set again each frame, and tags left over are hidden.
 */
#include "presentation/name_tags.h"

#include <algorithm>
#include <cmath>

#include "match/ai_script.h"
#include "match/player_controller.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace lodestone {

float NameTags::widthOf(ls::Text& text) {
    // Tags are handed to whichever opponents are in view, so a name's width is kept for every tag.
    for (const Measured& m : measured_)
        if (m.text == text.text() && m.fontSize == text.fontSize() && m.bold == text.bold() &&
            m.rich == text.supportRichText() && m.lineSpacing == text.lineSpacing())
            return m.width;
    // When full, the store is emptied rather than trimmed. The limit is at least the number of
    // opponents, so one style's names all fit without pushing each other out.
    if (measured_.size() >= std::max(kMeasuredKept, opponents_.size())) measured_.clear();
    measured_.push_back({text.text(), text.fontSize(), text.lineSpacing(), text.bold(),
                         text.supportRichText(), text.preferredSize().x});
    return measured_.back().width;
}

void NameTags::warmWidths() {
    // Every name a tag can show is measured now, while the match loads, rather than when it first
    // comes into view.
    measured_.reserve(std::max(kMeasuredKept, opponents_.size()));
    for (Tag& tag : tags) {
        ls::Text* text = tag.text.get();
        if (!text) continue;
        // Measuring needs each name set on the label in turn, so the label's own text is kept here
        // and put back afterwards.
        const std::string shown = text->text();
        std::size_t longest = 0;
        for (auto& ref : opponents_)
            if (AI_Script* ai = ref.get()) {
                text->setText(ai->name());
                widthOf(*text);
                longest = std::max(longest, ai->name().size());
            }
        text->setText(shown);
        text->reserveLayout(longest);
    }
}

void NameTags::lateUpdate() {
    if (!engine().visuals()) return;
    const ls::Camera* cam = ls::Camera::main(engine());
    const ls::Canvas* canvas = canvas_.on(gameObject());
    const auto* player = PlayerController::instance.get();
    std::size_t used = 0;
    if (cam && canvas && player) {
        // The floor keeps the divisions below from dividing by zero.
        const float scale = std::max(canvas->scaleFactor(), 1e-3f);
        const ls::Vec2 size = canvas->size();
        // The camera's worldToScreenPoint, with its matrices made once for every tag.
        const ls::Vec2 screen = ls::screenSize(engine());
        const ls::Mat4 toClip = cam->projectionMatrix(screen.x / screen.y) * cam->viewMatrix();
        auto toScreen = [&](ls::Vec3 world) {
            const ls::Vec4 clip = toClip * ls::Vec4(world, 1);
            // A point level with the camera has w near 0, so it is replaced before dividing. The
            // true w is returned as z, and the caller drops the point if that is not positive.
            const float w = std::abs(clip.w) < 1e-6f ? 1e-6f : clip.w;
            const ls::Vec2 ndc(clip.x / w, clip.y / w);
            return ls::Vec3((ndc.x * 0.5f + 0.5f) * screen.x, (0.5f - ndc.y * 0.5f) * screen.y, clip.w);
        };
        if (!collected_) {
            // Captured opponents come back, so the inactive ones are listed too.
            collected_ = true;
            for (auto* ai : engine().findObjectsOfType<AI_Script>(true)) opponents_.emplace_back(ai);
            placed_.resize(tags.size());
            warmWidths();
        }
        for (auto& ref : opponents_) {
            AI_Script* ai = ref.get();
            if (!ai || !ai->gameObject()->activeInHierarchy()) continue;
            // When the tags run out, the opponents later in the list get none, however near they
            // are.
            if (used >= tags.size()) break;
            // The tag rises with the opponent's size: 2.8 above its position at scale 1, 5 at
            // scale 2.
            const float height = 2.2f * ai->transform().localScale().y + 0.6f;
            const ls::Vec3 s = toScreen(ai->transform().position() + ls::Vec3(0, height, 0));
            // From pixels counted down to canvas units counted up. On a 640x360 canvas at scale 2,
            // pixel (640, 180) becomes (320, 270).
            const ls::Vec2 at(s.x / scale, size.y - s.y / scale);
            // The margin lets a tag slide past the edge before it goes, rather than vanish while
            // part of it still shows.
            if (s.z <= 0 || at.x < -60 || at.x > size.x + 60 || at.y < -20 || at.y > size.y + 20) continue;
            const std::size_t index = used++;
            Tag& tag = tags[index];
            ls::GameObject* box = tag.box.get();
            ls::Text* text = tag.text.get();
            if (!box || !text) continue;
            box->setActive(true);
            const std::string& name = ai->name();
            text->setText(name);
            text->setColor(ai->level > player->level   ? ls::Color(1, 0.55f, 0.5f, 1)
                           : ai->level < player->level ? ls::Color(0.6f, 1, 0.65f, 1)
                                                       : ls::Color(1, 0.88f, 0.4f, 1));
            if (placed_.size() < tags.size()) placed_.resize(tags.size());
            if (auto* rt = placed_[index].on(box)) {
                rt->setAnchoredPosition(at);
                // The width must be taken after setText, as it is that of the label's current
                // text; the extra 20 and 10 leave room around it.
                rt->setSizeDelta(ls::Vec2(widthOf(*text) + 20, fontSize + 10));
            }
        }
    }
    // This also runs with no camera, canvas or player: `used` is then 0 and every tag is hidden.
    for (std::size_t i = used; i < tags.size(); ++i) ls::setActive(tags[i].box, false);
}

}  // namespace lodestone
