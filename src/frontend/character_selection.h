#pragma once
// The character carousel: models in a row, swiped or stepped through, each with its own unlock
// rule; choosing one stores its index and puts its texture on the player's shared material.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace ls {
class Text;
class Material;
}  // namespace ls

namespace lodestone {

enum class HowToUnlock : int {
    Free = 0,
    TimeBase = 1,
    PointsBase = 2,
    KillBase = 3,
    SizeBase = 4,
    RankBase = 5,
    PositionBase = 6
};

class CharacterBuyScript : public ls::Component {
public:
    HowToUnlock howToUnlock = HowToUnlock::Free;
    int TimeToUnlock = 0;
    int CoinsToUnlock = 0;
    int RankToUnlock = 0;
    int PointsToUnlock = 0;
    int KillsToUnlock = 0;
    int PositionToUnlock = 1;
    std::string messageToDisplay;
    bool isAvailable = false;

    void onEnable() override { UnlockCharacter(); }
    std::string_view typeName() const override { return "CharacterBuyScript"; }
    // Applies the rule; makes the character available when it holds, never the reverse.
    void UnlockCharacter();
};

class CharacterSelection : public ls::Component {
public:
    ls::Ref<ls::GameObject> playerObject;
    std::vector<ls::Ref<CharacterBuyScript>> players;
    ls::Ref<ls::GameObject> spawnPoint;
    ls::Ref<ls::GameObject> CameraTransform;
    ls::Ref<ls::Text> popUptext;
    ls::Ref<ls::GameObject> playButton;
    ls::Ref<ls::GameObject> tickImage;
    ls::Vec2 m_StartingTouch{0};
    bool m_IsSwiping = false;
    std::shared_ptr<ls::Material> playerMaterial;
    static constexpr const char* prefString = "IS_CHAR_OWNED";
    int currentPlayer = 0;
    std::vector<ls::Ref<ls::GameObject>> playerList;
    ls::Touch touch;

    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;
    std::string_view typeName() const override { return "CharacterSelection"; }

    void spawnPlayer();
    // Puts the stored choice's texture on the shared player material: the material does not
    // outlive the process, the stored index does.
    void applyStoredSkin();
    void applySkin(int index);
    void ScaleOnSelect();
    void UpdateUiOnSelect();
    void RightMove();
    void LeftMove();
    void OnCharacterSelectButtonClick();

private:
    void moveCameraTo(int index, float duration);
    bool touchRead_ = false;
};

}  // namespace lodestone
