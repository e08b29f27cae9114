/*
 * Turns the save, the daily record and fixed rules texts into the strings and text runs a screen
 * shows. Nothing is kept between calls: callers pass in the records, and settingSwitch alone hands
 * them a pointer into their own Settings. Texts with emphasis go through joinRuns, which supplies
 * the spaces between runs, and plainText flattens such a list into one string.
 */
#include "hollmar/screens/screen_texts.h"

#include "hollmar/game/puzzles.h"

namespace hollmar {

namespace {
// The result points into save.levels, so use it only while the save stays unchanged; null means
// the level has no entry.
const LevelRecord* recordOf(const SaveRecord& save, int level) {
    auto it = save.levels.find(level);
    return it == save.levels.end() ? nullptr : &it->second;
}
}  // namespace

std::string levelLine(const SaveRecord& save, int level) {
    const LevelRecord* r = recordOf(save, level);
    // A record whose counts are all zero reads like no record, so the description shows instead.
    // Counts of 2, 1 and 0 give "2 won · 1 lost".
    if (r && (r->w > 0 || r->l > 0 || r->d > 0)) {
        std::string line = std::to_string(r->w) + " won · " + std::to_string(r->l) + " lost";
        if (r->d > 0) line += " · " + std::to_string(r->d) + " drawn";
        return line;
    }
    // Rejects negatives before the cast below, which would turn -1 into a huge index.
    if (level < 0 || level >= int(LEVEL_DESCRIPTIONS.size())) return {};
    return std::string(LEVEL_DESCRIPTIONS[std::size_t(level)]);
}

bool levelWon(const SaveRecord& save, int level) {
    const LevelRecord* r = recordOf(save, level);
    return r && r->w > 0;
}

int totalWins(const SaveRecord& save) {
    int wins = 0;
    for (const auto& [level, record] : save.levels) wins += record.w;
    return wins;
}

bool dailyDone(const DailyRecord& daily, const std::string& today) {
    // An empty date never counts as done, even when daily.last is empty too.
    return !today.empty() && daily.last == today;
}

std::string dailyLine(const DailyRecord& daily, const std::string& today) {
    if (dailyDone(daily, today)) return "Solved today ✓";
    if (daily.streak > 0) return std::to_string(daily.streak) + " day streak";
    return "New every day";
}

int puzzleTotal() {
    int total = 0;
    for (const auto& set : SETS) total += int(set.size());
    return total;
}

// Callers read or change the setting through the pointer, so it must not outlive s; an unknown key
// gives null.
bool* settingSwitch(Settings& s, std::string_view key) {
    if (key == "legal") return &s.legal;
    if (key == "coords") return &s.coords;
    if (key == "autoQueen") return &s.autoQueen;
    if (key == "flip") return &s.flip;
    if (key == "sound") return &s.sound;
    if (key == "music") return &s.music;
    return nullptr;
}

std::vector<Phrase> joinRuns(const std::vector<Phrase>& runs) {
    std::vector<Phrase> out;
    for (const Phrase& r : runs) {
        // Must come before front(), which is undefined on an empty string.
        if (r.text.empty()) continue;
        // A run that starts with a comma sits tight against the one before: "en passant" and ",
        // and promotion" join without a space.
        if (!out.empty() && r.text.front() != ',') out.push_back({" ", false});
        out.push_back(r);
    }
    return out;
}

std::string plainText(const std::vector<Phrase>& runs) {
    std::string text;
    for (const Phrase& r : runs) text += r.text;
    return text;
}

std::vector<Phrase> howIntro() {
    return joinRuns({{"Tap a piece to see where it can go (or drag it)."},
                     {"Checkmate", true},
                     {"the other king to win: attack it so it has no escape."}});
}

std::vector<PieceCard> howPieces() {
    const struct {
        char letter;
        const char* name;
        const char* text;
    } rows[] = {
        {'k', "King", "moves one square any way. It must never stay in check."},
        {'q', "Queen", "moves any distance in a straight line or diagonal."},
        {'r', "Rook", "moves any distance in a straight line."},
        {'b', "Bishop", "moves any distance on a diagonal."},
        {'n', "Knight", "jumps in an L shape and can hop over pieces."},
        {'p', "Pawn",
         "moves forward one square (two on its first move) and captures diagonally. Reach the "
         "far side to promote it."},
    };
    std::vector<PieceCard> cards;
    for (const auto& r : rows) cards.push_back({r.letter, joinRuns({{r.name, true}, {r.text}})});
    return cards;
}

std::vector<Phrase> howSpecial() {
    return joinRuns({{"Special moves:"},
                     {"castling", true},
                     {"(king two squares toward a rook),"},
                     {"en passant", true},
                     {", and promotion. A game is drawn by stalemate, repetition, the 50-move rule "
                      "or too little material."}});
}

char avatarLetter(const std::string& name) {
    if (name == "You") return 'k';
    if (name == "White" || name == "Black") return 'q';
    return 'n';
}

std::string materialText(int material, bool topBar) {
    // The sign is flipped for the top bar, so at most one bar shows a lead: material 3 gives "+3"
    // below and nothing on top, -3 the reverse, 0 nothing on either.
    const int ahead = topBar ? -material : material;
    if (ahead <= 0) return {};
    std::string text = "+";
    text += std::to_string(ahead);
    return text;
}

}  // namespace hollmar
