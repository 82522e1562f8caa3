#pragma once
// The profile: every value the game remembers between launches, read from and written to the
// preference store directly, with nothing cached.

#include <string>

#include "platform/core/engine.h"

namespace lodestone {

// The stored "GameMode" is the menu's choice, not the GameMode enumeration: stored 0 (the default)
// is the timed match, any other value survival.
inline constexpr int kStoredTimed = 0;
inline constexpr int kStoredSurvival = 1;

class DataManager : public ls::Component {
public:
    // The current scene's profile component; null once it is gone.
    static inline ls::Ref<DataManager> instance;

    void awake() override;
    std::string_view typeName() const override { return "DataManager"; }

    static std::string PlayerName();
    static void PlayerName(const std::string& value);
    // kStoredTimed or kStoredSurvival (any value but kStoredTimed reads as survival).
    static int GameMode();
    static void GameMode(int value);
    static bool storedModeIsSurvival() { return GameMode() != kStoredTimed; }
    static int Rank();
    static void Rank(int value);
    static int RankPoints();
    static void RankPoints(int value);
    static int MaxRankpoints();
    static void MaxRankpoints(int value);
    static int SelectedCharacter();
    static void SelectedCharacter(int value);
    static int FirstInClassicMode();
    static void FirstInClassicMode(int value);
    static int MaxPoints();
    static void MaxPoints(int value);
    static int MaxKill();
    static void MaxKill(int value);
    // The main menu's sound switch: 1 (the default) plays sound, 0 is silent. Key "SoundOn".
    static int SoundOn();
    static void SoundOn(int value);

    // Values that change together are saved together, so a kill or a power cut between them can
    // never leave the ladder half climbed.
    // Adds a match's award to RankPoints (and marks a first place in the timed mode).
    static void AwardMatch(int rankPoints, bool firstInClassicMode);
    // Climbs one rank if RankPoints has reached MaxRankpoints; returns whether it did.
    static bool RankUpIfDue();
};

}  // namespace lodestone
