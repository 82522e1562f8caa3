#include "promo/trumin_auto_type.h"

#include "platform/data/utf8.h"
#include "platform/ui/text.h"

namespace lodestone {

void TruminAutoType::typeText(ls::Text* txt, std::string messg) {
    message = std::move(messg);
    if (txt) txt->setText("");
    startCoroutine(TypeText(txt));
}

ls::Routine TruminAutoType::TypeText(ls::Ref<ls::Text> txt) {
    // The message as it is now: a later typeText must not change what this run types.
    const std::string text = message;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t from = i;
        ls::utf8::next(text, i);  // whole characters, never half of a multi-byte one
        ls::Text* label = txt.get();
        if (!label) co_return;  // the label went with its scene
        label->setText(label->text() + text.substr(from, i - from));
        co_await ls::NextFrame{};
        co_await ls::WaitForSeconds{letterPause};
    }
}

}  // namespace lodestone
