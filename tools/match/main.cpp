// hollmar-match: plays one of the game's levels against an outside UCI engine and prints
// one line per game and the score with its Elo difference. See the README for the
// calibrated matches.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hollmar/engine/levels.h"
#include "match.h"

namespace {

using namespace hollmar;
using namespace hollmar::match;

constexpr int DEFAULT_GAMES = 20;
// Opponent time per move for the levels that search to a fixed depth.
constexpr int FIXED_DEPTH_OPPONENT_MS = 500;
constexpr int DEFAULT_GRACE_MS = 5000;
// The scores between which a rating on the opponent's scale is given as a number.
constexpr double SCALE_LOW_SCORE = 0.2;
// The Elo curve steepens towards both ends: a score of 0.8 is already about +241 and 0.2 about
// -241, while 0.5 is 0.
constexpr double SCALE_HIGH_SCORE = 0.8;

const char* const USAGE =
    "usage: hollmar-match --level <0-7 or name> [--games N] [--movetime MS] [--grace MS]\n"
    "                     [--option NAME=VALUE]... [--fen FEN] [--moves] -- ENGINE [ARGS...]\n"
    "       hollmar-match --level <0-7 or name> --against <0-7 or name> [--games N] [--fen FEN]\n"
    "                     [--moves]\n"
    "  --level     the level to measure (0 \"Rookie\" .. 7 \"Champion\")\n"
    "  --games     games to play, colours alternating (default 20)\n"
    "  --movetime  the engine's time per move in ms (default: the level's time, or 500 for\n"
    "              the levels that search to a fixed depth)\n"
    "  --grace     ms past the move time before a silent engine loses the game (default 5000)\n"
    "  --option    a UCI option for the engine, e.g. UCI_Elo=1800 (repeatable)\n"
    "  --fen       play every game from this position instead of the built-in openings\n"
    "  --against   play another level instead of an engine (a rung of the levels' ladder)\n"
    "  --moves     print each game's moves\n";

// Accepts the text only when the whole of it is one int. "12x", an empty text, a leading plus or
// space, and a number too large for int all give nullopt; a leading minus is read, so callers
// check the range themselves.
std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Takes a number or a name. A text that reads as a number is never tried as a name, so one outside
// 0 to LEVEL_COUNT - 1 is refused at once.
std::optional<int> parseLevel(std::string_view text) {
    if (const auto index = parseInt(text)) {
        if (*index >= 0 && *index < LEVEL_COUNT) return index;
        return std::nullopt;
    }
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        const std::string_view name = LEVELS[i].name;
        if (name.size() != text.size()) continue;
        bool same = true;
        // Compares without regard to case, so "rookie" finds "Rookie". The cast matters because
        // tolower is undefined for negative char values.
        for (std::size_t k = 0; k < name.size(); ++k)
            same = same && std::tolower(static_cast<unsigned char>(name[k])) ==
                               std::tolower(static_cast<unsigned char>(text[k]));
        if (same) return i;
    }
    return std::nullopt;
}

// Rounds to whole points and adds a plus only above zero: 34.6 gives "+35", -0.3 gives "0".
// Infinity is handled first because lround has no meaningful result for it.
std::string signedElo(double elo) {
    if (std::isinf(elo)) return elo > 0 ? "+inf" : "-inf";
    const long rounded = std::lround(elo);
    return (rounded > 0 ? "+" : "") + std::to_string(rounded);
}

// Shifts the opponent's rating by the difference. An infinite difference has no number, so only
// the side is given: a base of 1800 with -infinity reads "below 1800".
std::string rating(double base, double elo) {
    if (std::isinf(elo)) return (elo > 0 ? "above " : "below ") + std::to_string(std::lround(base));
    return std::to_string(std::lround(base + elo));
}

std::string levelSetting(int level) {
    const Level& l = LEVELS[level];
    if (l.timeMs) return std::to_string(*l.timeMs) + " ms a move";
    return "depth " + std::to_string(l.depth.value_or(0));
}

// The result is main's exit status, so a caller can report and leave in one return.
int usageError(const std::string& message) {
    std::cerr << "hollmar-match: " << message << "\n" << USAGE;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<int> level;
    std::optional<int> against;
    int games = DEFAULT_GAMES;
    std::optional<int> moveTime;
    int grace = DEFAULT_GRACE_MS;
    std::vector<std::pair<std::string, std::string>> options;
    std::string fen;
    bool printMoves = false;
    std::vector<std::string> command;

    // Options are read left to right and a repeated one replaces the earlier value, except
    // --option, which collects. Arguments that stand alone are handled before the value is
    // fetched, since all the others take the next word.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            // Everything after the two dashes belongs to the engine, even words that look like
            // options of this program.
            for (++i; i < argc; ++i) command.emplace_back(argv[i]);
            break;
        }
        if (arg == "--help" || arg == "-h") {
            std::cout << USAGE;
            return 0;
        }
        if (arg == "--moves") {
            printMoves = true;
            continue;
        }
        // Checked before the name is looked at, so an unknown argument in last place is also
        // reported as missing its value.
        if (i + 1 >= argc) return usageError("missing value after " + arg);
        const std::string value = argv[++i];
        if (arg == "--level") {
            level = parseLevel(value);
            if (!level) return usageError("no level \"" + value + "\"");
        } else if (arg == "--against") {
            against = parseLevel(value);
            if (!against) return usageError("no level \"" + value + "\"");
        } else if (arg == "--games") {
            const auto n = parseInt(value);
            if (!n || *n < 1) return usageError("--games wants a positive number");
            games = *n;
        } else if (arg == "--movetime") {
            moveTime = parseInt(value);
            if (!moveTime || *moveTime < 1) return usageError("--movetime wants milliseconds");
        } else if (arg == "--grace") {
            const auto n = parseInt(value);
            if (!n || *n < 1) return usageError("--grace wants milliseconds");
            grace = *n;
        } else if (arg == "--option") {
            // Splits at the first equals sign, so the value may contain more of them or be empty,
            // but the name may not be empty: "A=b=c" sets A to "b=c".
            const auto eq = value.find('=');
            if (eq == std::string::npos || eq == 0) return usageError("--option wants NAME=VALUE");
            options.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        } else if (arg == "--fen") {
            fen = value;
            // Only positions both sides can play from: the rules need one king a side.
            if (!Position(fen).hasBothKings()) return usageError("--fen needs one king a side");
        } else {
            return usageError("unknown argument " + arg);
        }
    }
    if (!level) return usageError("--level is required");
    // The two sides are equal exactly when neither opponent was given (true, true) or both were
    // (false, false), so this one test refuses both cases.
    if (command.empty() == !against)
        return usageError("give either --against or the engine's command line after --");
    // An explicit --movetime wins, then the level's own time, then the fixed value for levels
    // without a time.
    const int opponentMs =
        moveTime.value_or(LEVELS[*level].timeMs.value_or(FIXED_DEPTH_OPPONENT_MS));

    // Building the object starts no process. With --against it is never started.
    UciEngine engine(command, options, grace);
    if (!against && !engine.start()) {
        std::cerr << "hollmar-match: " << engine.error() << "\n";
        return 2;
    }
    std::optional<double> opponentElo;
    std::string optionText;
    for (const auto& [name, value] : options) {
        optionText += (optionText.empty() ? "" : " ") + name + "=" + value;
        // Remembered so the result can be placed on the opponent's scale. A value that is not a
        // whole number leaves it unset, and no rating is printed.
        if (name == "UCI_Elo") {
            if (const auto elo = parseInt(value)) opponentElo = *elo;
        }
    }
    const std::string levelName(LEVELS[*level].name);
    std::cout << "hollmar-match: " << levelName << " (level " << *level << ", "
              << levelSetting(*level) << ") against ";
    if (against) {
        std::cout << LEVELS[*against].name << " (level " << *against << ", "
                  << levelSetting(*against) << ")";
    } else {
        std::cout << (engine.name().empty() ? command[0] : engine.name())
                  << (optionText.empty() ? "" : " (" + optionText + ")") << ", " << opponentMs
                  << " ms a move";
    }
    // Lines end with endl rather than a newline character so that progress shows at once, also
    // when the output goes to a pipe or file.
    std::cout << ", " << games << " games" << std::endl;

    LevelPlayer ours(*level);
    // Each level keeps its own engine, as two separate programs would.
    std::unique_ptr<Player> theirs;
    if (against)
        theirs = std::make_unique<LevelPlayer>(*against);
    else
        theirs = std::make_unique<UciPlayer>(engine, opponentMs);
    int wins = 0, losses = 0, draws = 0;
    for (int g = 0; g < games; ++g) {
        // Each opening twice, the level taking white first.
        const bool levelWhite = g % 2 == 0;
        // Integer division pairs the games: 0 and 1 take the first opening, 2 and 3 the second.
        // With ten openings, game index 20 gives 10 % 10 = 0 and starts the list again. A custom
        // start position has no opening moves.
        const std::string_view opening = fen.empty() ? OPENINGS[(g / 2) % OPENINGS.size()] : "";
        const GameResult game = playGame(fen, opening, levelWhite, ours, *theirs);
        // Exact comparison of doubles works here: playGame only yields 1, 0.5 and 0, which are all
        // exact in binary.
        wins += game.levelScore == 1;
        losses += game.levelScore == 0;
        draws += game.levelScore == 0.5;
        char line[256];
        // The tally on each line already includes that game. snprintf cuts a line that would not
        // fit, which a long illegal move text from an engine could cause.
        std::snprintf(line, sizeof line,
                      "game %3d  %s %-5s  %-9s  %-7s  %-22s  %3zu plies  +%d -%d =%d", g + 1,
                      levelName.c_str(), levelWhite ? "white" : "black",
                      opening.empty() ? "(fen)" : std::string(opening).c_str(), game.result.c_str(),
                      game.reason.c_str(), game.moves.size(), wins, losses, draws);
        std::cout << line << std::endl;
        if (printMoves) {
            std::cout << "  moves:";
            for (const std::string& m : game.moves) std::cout << ' ' << m;
            std::cout << std::endl;
        }
    }

    const EloEstimate e = estimateElo(wins, losses, draws);
    char score[64];
    // A draw counts half: 5 wins and 4 draws in 10 games print as "7/10 (70.0 %)".
    std::snprintf(score, sizeof score, "%g/%d (%.1f %%)", wins + 0.5 * draws, games, 100 * e.score);
    std::cout << "result: " << levelName << " +" << wins << " -" << losses << " =" << draws
              << "  score " << score << "  Elo difference " << signedElo(e.elo)
              << " (95 % interval " << signedElo(e.low) << " to " << signedElo(e.high) << ")"
              << std::endl;
    if (opponentElo) {
        // Far from an even score one game more or less moves the estimate by hundreds of
        // points, so outside 20-80 % only the side of the setting is given.
        const std::string elo = std::to_string(std::lround(*opponentElo));
        std::cout << "rating on the opponent's UCI_Elo scale: ";
        // Even inside the range an end of the interval can be infinite. One win and three losses
        // against 1800 score 0.25 and print "1609 (below 1800 to 1926)".
        if (e.score < SCALE_LOW_SCORE)
            std::cout << "below " << elo << " (scored under 20 %)";
        else if (e.score > SCALE_HIGH_SCORE)
            std::cout << "above " << elo << " (scored over 80 %)";
        else
            std::cout << rating(*opponentElo, e.elo) << " (" << rating(*opponentElo, e.low)
                      << " to " << rating(*opponentElo, e.high) << ")";
        std::cout << std::endl;
    }
    engine.stop();
    return 0;
}
