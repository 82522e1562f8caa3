#pragma once
// Name tags over the opponents in view, coloured by how they compare with the player.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "presentation/kept_component.h"

namespace ls {
class Text;
class Canvas;
class RectTransform;
}  // namespace ls

namespace lodestone {

class AI_Script;

// A name tag above each opponent in view, coloured as its field: smaller, equal or bigger.
class NameTags : public ls::Component {
public:
    struct Tag {
        ls::Ref<ls::GameObject> box;
        ls::Ref<ls::Text> text;
    };
    std::vector<Tag> tags;  // on this canvas, handed out to the opponents in view each frame
    float fontSize = 20;

    void lateUpdate() override;
    std::string_view typeName() const override { return "NameTags"; }

private:
    // A tag's text width, laid out once for each text and style it is measured from.
    struct Measured {
        std::string text;
        float fontSize = 0, lineSpacing = 0;
        bool bold = false, rich = false;
        float width = 0;
    };
    float widthOf(ls::Text& text);
    void warmWidths();
    KeptComponent<ls::Canvas> canvas_;
    std::vector<KeptComponent<ls::RectTransform>> placed_;  // each tag box's rect
    static constexpr std::size_t kMeasuredKept = 64;
    std::vector<ls::Ref<AI_Script>> opponents_;
    std::vector<Measured> measured_;
    bool collected_ = false;
};

}  // namespace lodestone
