#pragma once
// A label that cuts a text too wide for its box with an ellipsis, keeping the start (a row's
// points and the first letters of a long name). Whoever sets the text keeps setting the whole
// text; the cut is made where it is drawn.

#include <string>

#include "platform/core/engine.h"

namespace ls {
class Text;
}

namespace lodestone {

class EllipsisText final : public ls::Component {
public:
    void lateUpdate() override;
    std::string_view typeName() const override { return "EllipsisText"; }

    // The longest start of `text` that, followed by an ellipsis, is at most `width` wide in
    // `label`'s style; `text` itself when it fits.
    static std::string fit(ls::Text& label, const std::string& text, float width);

private:
    std::string shown_;
};

}  // namespace lodestone
