/*
 * Turns the profile into pairs of getters and setters over the current preference store, where a
 * getter answers with its default while the key is absent. Plain values pass straight through
 * `readInt` and `writeInt`. The match award and the rank climb touch values that depend on each
 * other, so they read and write inside one store update instead. They spell out the same keys and
 * defaults as the getters, and the two must stay in step.
 */
#include "profile/data_manager.h"

#include <memory>

#include "platform/store/preference_store.h"

namespace lodestone {

namespace {
ls::PreferenceStore& store() {
    return ls::PreferenceStore::current();
}
int readInt(const char* key, int def) {
    return store().getInt(key, def);
}
void writeInt(const char* key, int v) {
    store().setInt(key, v);
}
}  // namespace

// The accessors are static and work without this; `instance` simply follows whichever component
// woke last.
void DataManager::awake() {
    instance = this;
}

std::string DataManager::PlayerName() {
    return store().getString("PlayerName", "You");
}
void DataManager::PlayerName(const std::string& v) {
    store().setString("PlayerName", v);
}
int DataManager::GameMode() {
    return readInt("GameMode", kStoredTimed);
}
void DataManager::GameMode(int v) {
    writeInt("GameMode", v);
}
int DataManager::Rank() {
    return readInt("Rank", 0);
}
void DataManager::Rank(int v) {
    writeInt("Rank", v);
}
int DataManager::RankPoints() {
    return readInt("RankPoints", 0);
}
void DataManager::RankPoints(int v) {
    writeInt("RankPoints", v);
}
int DataManager::MaxRankpoints() {
    // The first climb costs 50 points. `RankUpIfDue` repeats this default, so a new profile is
    // shown and judged by the same threshold.
    return readInt("MaxRankpoints", 50);
}
void DataManager::MaxRankpoints(int v) {
    writeInt("MaxRankpoints", v);
}
int DataManager::SelectedCharacter() {
    return readInt("SelectedCharacter", 0);
}
void DataManager::SelectedCharacter(int v) {
    writeInt("SelectedCharacter", v);
}
int DataManager::FirstInClassicMode() {
    return readInt("FirstInClassicMode", 0);
}
void DataManager::FirstInClassicMode(int v) {
    writeInt("FirstInClassicMode", v);
}
int DataManager::MaxPoints() {
    return readInt("MaxPoints", 0);
}
void DataManager::MaxPoints(int v) {
    writeInt("MaxPoints", v);
}
int DataManager::MaxKill() {
    return readInt("MaxKill", 0);
}
void DataManager::MaxKill(int v) {
    writeInt("MaxKill", v);
}
int DataManager::SoundOn() {
    return readInt("SoundOn", 1);
}
void DataManager::SoundOn(int v) {
    writeInt("SoundOn", v);
}

// Read and written in one transaction: a second game on the same profile cannot slip a write in
// between, which would lose its points or count them twice.
void DataManager::AwardMatch(int rankPoints, bool firstInClassicMode) {
    store().update([rankPoints, firstInClassicMode](ls::PreferenceStore::Values& read,
                                                    ls::PreferenceStore::Batch& write) {
        write.setInt("RankPoints", read.getInt("RankPoints", 0) + rankPoints);
        // Only ever set here: a match without a first place leaves an earlier mark standing.
        if (firstInClassicMode) write.setInt("FirstInClassicMode", 1);
    });
}

bool DataManager::RankUpIfDue() {
    // Shared: a change held back is run again later, when this call has long returned.
    auto climbed = std::make_shared<bool>(false);
    // At most one rank per call. With 170 points and 50 needed it leaves 120 points, 100 needed
    // and one rank more; a second call leaves 20 points and 150 needed.
    store().update([climbed](ls::PreferenceStore::Values& read, ls::PreferenceStore::Batch& write) {
        const int points = read.getInt("RankPoints", 0);
        const int needed = read.getInt("MaxRankpoints", 50);
        if (points < needed) return;
        write.setInt("RankPoints", points - needed)
            .setInt("MaxRankpoints", needed + 50)
            .setInt("Rank", read.getInt("Rank", 0) + 1);
        *climbed = true;
    });
    return *climbed;
}

}  // namespace lodestone
