/*
 * Each accessor maps one profile value to a key in the current preference store and supplies the
 * fallback for a key that has no value yet. The plain setters write a single key, while AwardMatch
 * and RankUpIfDue read the present values, work out the new ones and write them as one batch.
 * AwardMatch adds points without touching the rank; turning points into a rank takes a separate
 * call to RankUpIfDue.
 */
#include "profile/data_manager.h"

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
// The fallback of 50 is the first threshold; RankUpIfDue raises it by 50 per rank, giving 50, 100,
// 150 and so on.
int DataManager::MaxRankpoints() {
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

// The flag is only ever set here: a match without a first place leaves an earlier 1 in the store
// as it was.
void DataManager::AwardMatch(int rankPoints, bool firstInClassicMode) {
    ls::PreferenceStore::Batch batch;
    batch.setInt("RankPoints", RankPoints() + rankPoints);
    if (firstInClassicMode) batch.setInt("FirstInClassicMode", 1);
    store().write(batch);
}

// Climbs at most one rank per call and carries the surplus over. With 160 points and a threshold
// of 50, the first call leaves 110 points and a threshold of 100, the second leaves 10 and 150,
// and the third returns false.
bool DataManager::RankUpIfDue() {
    const int points = RankPoints();
    const int needed = MaxRankpoints();
    if (points < needed) return false;
    store().write(ls::PreferenceStore::Batch()
                      .setInt("RankPoints", points - needed)
                      .setInt("MaxRankpoints", needed + 50)
                      .setInt("Rank", Rank() + 1));
    return true;
}

}  // namespace lodestone
