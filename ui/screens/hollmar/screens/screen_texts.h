#pragma once
// The texts the screens build from the saved record and the HUD's arguments. Plain
// functions, so every rule about what a line says is checked without a window.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "hollmar/game/save_data.h"

namespace hollmar {

// What each level is like, shown until the level has a record of its own.
inline constexpr std::array<std::string_view, 8> LEVEL_DESCRIPTIONS = {
    "Learning the moves", "Just starting", "Plays for fun", "Knows the tricks",
    "Hard to beat",       "Thinks ahead",  "Very strong",   "The toughest",
};

// The level row's second line: "{w} won · {l} lost[ · {d} drawn]" once the level has any
// result, else its description.
std::string levelLine(const SaveRecord& save, int level);
// Whether the level row carries the check mark (at least one win).
bool levelWon(const SaveRecord& save, int level);

// Games won against the computer, all levels together.
int totalWins(const SaveRecord& save);

// The daily puzzle button's second line for the given date key (YYYY-MM-DD).
std::string dailyLine(const DailyRecord& daily, const std::string& today);
bool dailyDone(const DailyRecord& daily, const std::string& today);

// Number of puzzles in all sets.
int puzzleTotal();

// The setup screen's colour choices, left to right: (colour argument, word).
struct ColourChoiceText {
    int colour;
    std::string_view word;
};
inline constexpr std::array<ColourChoiceText, 3> COLOUR_CHOICES = {
    {{0, "White"}, {2, "Random"}, {1, "Black"}}};

// The switch rows of the settings screen, in order.
struct SettingRow {
    std::string_view key;
    std::string_view label;
};
inline constexpr std::array<SettingRow, 6> SETTING_ROWS = {{
    {"legal", "Show legal moves"},
    {"coords", "Board coordinates"},
    {"autoQueen", "Always promote to a queen"},
    {"flip", "Turn the board for two players"},
    {"sound", "Sound effects"},
    {"music", "Music"},
}};
// The switch behind a key; nullptr for an unknown key.
bool* settingSwitch(Settings& settings, std::string_view key);

// A run of a paragraph with bold marking. Consecutive runs are joined by one space, except
// that a run starting with a comma follows its predecessor directly.
struct Phrase {
    std::string text;
    bool bold = false;
};
std::vector<Phrase> joinRuns(const std::vector<Phrase>& runs);
std::string plainText(const std::vector<Phrase>& runs);

// The How to play screen: the opening card, the six piece cards and the closing card.
struct PieceCard {
    char letter;  // the white piece shown
    std::vector<Phrase> runs;
};
std::vector<Phrase> howIntro();
std::vector<PieceCard> howPieces();
std::vector<Phrase> howSpecial();

// The HUD's bars: which piece the avatar holds for a bar's name ('k' for "You", 'q' for
// "White" or "Black", 'n' for the computer).
char avatarLetter(const std::string& name);
// The material text of the top (material below 0) or bottom (above 0) bar; empty otherwise.
std::string materialText(int material, bool topBar);

}  // namespace hollmar
