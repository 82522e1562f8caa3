#pragma once
// The loading screen: loads the arena in the background behind a bar that fills over a fixed 4 s,
// one rotating tip, and the arena HUD panel sized by match mode.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace ls {
class Image;
class Text;
class RectTransform;
}  // namespace ls

namespace lodestone {

class LoadingScript : public ls::Component {
public:
    int levelToLoad = 1;
    ls::Ref<ls::Image> fillImage;
    float count = 0;

    void onEnable() override;
    std::string_view typeName() const override { return "LoadingScript"; }

private:
    std::shared_ptr<ls::AsyncOperation> load_;
};

class TipsScript : public ls::Component {
public:
    ls::Ref<ls::Text> tipsText;
    std::vector<std::string> tipsList;

    void start() override;
    std::string_view typeName() const override { return "TipsScript"; }
};

class HUDScript : public ls::Component {
public:
    ls::Ref<ls::RectTransform> panelTransform;

    void start() override;
    std::string_view typeName() const override { return "HUDScript"; }
};

}  // namespace lodestone
