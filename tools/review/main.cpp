// hollmar-review: the game review from the command line (see the usage text).
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hollmar/engine/levels.h"
#include "hollmar/review/reviewer.h"
#include "match.h"

namespace {

using namespace hollmar;

const char* USAGE =
    "usage: hollmar-review review [REVIEW OPTIONS] GAMES   one JSON line per game\n"
    "       hollmar-review fit [REVIEW OPTIONS] [--skip PLIES] GAMES\n"
    "       hollmar-review play --white PLAYER --black PLAYER [--games N] [--movetime MS]\n"
    "                           [--long PLIES] [--seed S] [--fen FEN]\n"
    "       hollmar-review bench [REVIEW OPTIONS] [--plies N] GAMES\n"
    "GAMES: one game a line: result <TAB> white <TAB> black <TAB> FEN or startpos <TAB> UCI moves\n"
    "REVIEW OPTIONS: --nodes N, --k CONSTANT, --published (the published constant),\n"
    "                --no-carry, --no-check, --no-second, --no-only, --book PLIES\n"
    "PLAYER: a level (0-7 or its name), or uci:SKILL:COMMAND (an outside UCI engine with its\n"
    "        option \"Skill Level\" set, e.g. uci:5:/usr/games/stockfish)\n"
    "play writes GAMES lines; --long plays two levels without the draw rules until that many\n"
    "plies (or mate, stalemate or bare kings); the openings come from hollmar-match's list.\n";

int usageError(const std::string& message) {
    std::cerr << "hollmar-review: " << message << "\n" << USAGE;
    return 2;
}

// One row of the games file. fen may hold the word "startpos", which inputOf turns into the real
// starting position.
struct GameLine {
    std::string result, white, black, fen;
    std::vector<std::string> moves;
};

// Reads row by row and passes over blank lines and those that begin with '#'. A file that cannot
// be opened gives an empty list, because the first getline fails.
std::vector<GameLine> readGames(const std::string& path) {
    std::ifstream in(path);
    std::vector<GameLine> games;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) fields.push_back(field);
        // getline yields no field after a trailing tab, so a row that ends right after its fourth
        // tab has four fields and is dropped: games without moves never reach the callers.
        if (fields.size() < 5) continue;
        GameLine g{fields[0], fields[1], fields[2], fields[3], {}};
        std::stringstream ms(fields[4]);
        std::string m;
        while (ms >> m) g.moves.push_back(m);
        games.push_back(std::move(g));
    }
    return games;
}

// Counts the calling thread only. Work done on another thread would show in wallSeconds but not
// here.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The steady clock has an arbitrary origin, so only the difference of two calls means anything. In
// return, setting the system time does not disturb a measurement.
double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Resident memory now and at its peak, in kB (Linux /proc).
std::pair<long, long> residentKb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    long rss = 0, hwm = 0;
    // Reads a word at a time. For "VmRSS: 1234 kB" the key matches and 1234 is stored; "kB" then
    // comes in as the next key, and ignoring the rest of that line moves on to the next entry. An
    // entry that is not found leaves its value at 0.
    while (in >> key) {
        if (key == "VmRSS:")
            in >> rss;
        else if (key == "VmHWM:")
            in >> hwm;
        else
            in.ignore(4096, '\n');
    }
    return {rss, hwm};
}

ReviewInput inputOf(const GameLine& g, int bookPlies) {
    ReviewInput input;
    input.startFen = g.fen == "startpos" ? std::string(START_FEN) : g.fen;
    input.moves = g.moves;
    input.bookPlies = bookPlies;
    return input;
}

// Uses ordered_json, so keys are printed in the order written here. Drops and accuracies are
// rounded to one decimal: 12.34 becomes 123.4, then 123, then 12.3. "after" is the raw score and
// "eval" the same score as text.
nlohmann::ordered_json toJson(const GameReview& r) {
    nlohmann::ordered_json moves = nlohmann::ordered_json::array();
    for (const MoveReview& m : r.moves) {
        moves.push_back({{"uci", m.uci},
                         {"san", m.san},
                         {"before", m.before},
                         {"after", m.after},
                         {"eval", evalText(m.after)},
                         {"drop", std::round(m.drop * 10) / 10},
                         {"class", std::string(className(m.cls))},
                         {"nag", severityNag(m.severity)},
                         {"better", m.better},
                         {"line", m.betterLine},
                         {"sentence", m.sentence}});
    }
    return {{"white",
             {{"accuracy", std::round(r.white.accuracy * 10) / 10},
              {"inaccuracies", r.white.inaccuracies},
              {"mistakes", r.white.mistakes},
              {"blunders", r.white.blunders}}},
            {"black",
             {{"accuracy", std::round(r.black.accuracy * 10) / 10},
              {"inaccuracies", r.black.inaccuracies},
              {"mistakes", r.black.mistakes},
              {"blunders", r.black.blunders}}},
            {"keyMoments", r.keyMoments},
            {"nodes", r.nodes},
            {"moves", moves}};
}

// ---- fit: the logistic constant by maximum likelihood ----

struct Sample {
    int cp;          // white's side, clamped
    double outcome;  // white's result: 1, 0.5, 0
};

// Mean negative log-likelihood of the results under the curve 1 / (1 + exp(-k * cp)); lower is
// better. With k = 0.004 and cp = 100, p is about 0.599: a win costs 0.513, a loss 0.913, and a
// draw half of each, 0.713. The samples must not be empty, since the sum is divided by their
// number; runFit checks this first.
double logLoss(const std::vector<Sample>& samples, double k) {
    double loss = 0;
    for (const Sample& s : samples) {
        // Keeps both logarithms finite. At k = 0.03 and a score of 1000, p differs from 1 by only
        // about 1e-13, and one lost game there would otherwise dominate the mean.
        const double p = std::clamp(1 / (1 + std::exp(-k * s.cp)), 1e-9, 1 - 1e-9);
        loss -= s.outcome * std::log(p) + (1 - s.outcome) * std::log(1 - p);
    }
    return loss / samples.size();
}

// Golden-section search for the k with the least logLoss between 0.0001 and 0.03. It relies on the
// loss having a single valley in that range. If the best k lies outside, the result closes in on
// the nearer end. The first probes are about 0.0115 and 0.0186.
double fitConstant(const std::vector<Sample>& samples) {
    double lo = 0.0001, hi = 0.03;
    const double g = (std::sqrt(5.0) - 1) / 2;
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    double fa = logLoss(samples, a), fb = logLoss(samples, b);
    // Each round keeps about 0.618 of the interval, so after 80 rounds its width is down to the
    // rounding of a double.
    for (int i = 0; i < 80; ++i) {
        // The lower loss at a means the minimum is not above b, so b becomes the new top. Because
        // g * g = 1 - g, the old a sits just where the new b belongs; its loss is reused and each
        // round computes only one new one. The other branch mirrors this.
        if (fa < fb) {
            hi = b;
            b = a;
            fb = fa;
            a = hi - g * (hi - lo);
            fa = logLoss(samples, a);
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + g * (hi - lo);
            fb = logLoss(samples, b);
        }
    }
    return (lo + hi) / 2;
}

// ---- play ----

struct PlayerSpec {
    // Set for a built-in level; skill and command then stay unused. When empty, the player is an
    // outside engine and command holds at least one word.
    std::optional<int> level;
    int skill = 0;
    std::vector<std::string> command;
    std::string name;
};

// Accepts the exact name or the plain index: "3" matches level 3, while "03" matches nothing.
std::optional<int> parseLevel(const std::string& text) {
    for (int i = 0; i < LEVEL_COUNT; ++i)
        if (text == LEVELS[i].name || text == std::to_string(i)) return i;
    return std::nullopt;
}

// For "uci:5:/usr/games/stockfish" the second colon is at index 5, so the skill is the text
// between, "5", and the remainder is the command. That is split at blanks into program and
// arguments, so no single argument can contain a blank. Later colons stay part of the command.
// Text without the prefix must name a level.
std::optional<PlayerSpec> parsePlayer(const std::string& text) {
    PlayerSpec spec;
    if (text.rfind("uci:", 0) == 0) {
        const auto colon = text.find(':', 4);
        if (colon == std::string::npos) return std::nullopt;
        spec.skill = std::atoi(text.substr(4, colon - 4).c_str());
        std::stringstream ss(text.substr(colon + 1));
        std::string word;
        while (ss >> word) spec.command.push_back(word);
        if (spec.command.empty()) return std::nullopt;
        spec.name = "uci-skill-" + std::to_string(spec.skill);
        return spec;
    }
    spec.level = parseLevel(text);
    if (!spec.level) return std::nullopt;
    spec.name = "level-" + std::to_string(*spec.level);
    return spec;
}

// Shared by three commands, each reading its own part: bookPlies serves review and bench, skip
// serves fit, and plies serves bench. rest collects the arguments that are not options.
struct ReviewArgs {
    ReviewOptions options;
    int bookPlies = 0;
    int skip = 8;
    int plies = 80;
    std::vector<std::string> rest;
};

// Starts at index first, past the program name and the command. On failure it fills error and
// returns false, leaving out partly changed. Options apply in order, so of --k and --published the
// later one wins.
bool parseReviewArgs(int argc, char** argv, int first, ReviewArgs& out, std::string& error) {
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves the loop's own i past it, so that a value is not
        // parsed again as an option or a file name. At the end of the list it gives nullopt and
        // leaves i alone.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--nodes") {
            const auto v = value();
            // The comma expression stores the message first and then returns false.
            if (!v || std::atoll(v->c_str()) < 100) return error = "--nodes wants a number", false;
            out.options.nodes = std::atoll(v->c_str());
        } else if (arg == "--k") {
            const auto v = value();
            if (!v || std::atof(v->c_str()) <= 0) return error = "--k wants a constant", false;
            out.options.winConstant = std::atof(v->c_str());
        } else if (arg == "--published") {
            out.options.winConstant = PUBLISHED_WIN_CONSTANT;
        } else if (arg == "--no-carry") {
            out.options.carryScores = false;
        } else if (arg == "--no-check") {
            out.options.checkBetter = false;
        } else if (arg == "--no-second") {
            out.options.secondLook = false;
        } else if (arg == "--no-only") {
            out.options.onlyMoves = false;
        } else if (arg == "--book" || arg == "--skip" || arg == "--plies") {
            const auto v = value();
            // The conditional below selects one of three int fields as the target of the
            // assignment, so a new numeric option needs a branch both there and in the test above.
            if (!v) return error = arg + " wants a number", false;
            (arg == "--book"   ? out.bookPlies
             : arg == "--skip" ? out.skip
                               : out.plies) = std::atoi(v->c_str());
        } else if (arg.rfind("--", 0) == 0) {
            return error = "unknown argument " + arg, false;
        } else {
            out.rest.push_back(arg);
        }
    }
    return true;
}

int runReview(const ReviewArgs& args) {
    Reviewer reviewer(args.options);
    // One reviewer serves all the games, while both clocks are read afresh for each. Building the
    // JSON falls inside the measured time, though its share is small beside a search.
    for (const GameLine& g : readGames(args.rest[0])) {
        const double wall = wallSeconds(), cpu = threadCpuSeconds();
        const auto r = reviewer.review(inputOf(g, args.bookPlies));
        nlohmann::ordered_json j = toJson(*r);
        j["seconds"] = std::round((wallSeconds() - wall) * 1000) / 1000;
        j["cpuSeconds"] = std::round((threadCpuSeconds() - cpu) * 1000) / 1000;
        // endl flushes after every game, so a program reading the output through a pipe gets each
        // row as soon as it is done.
        std::cout << j.dump() << std::endl;
    }
    return 0;
}

// Reviews every finished game, pairs the score before each move with the game's result, fits the
// constant to these pairs and prints a table against the published curve. Rows with another
// result, such as the "*" written by play --long, are passed over before any search.
int runFit(const ReviewArgs& args) {
    ReviewOptions options = args.options;
    // Scores only: the extra looks change marks, not the curve's data.
    options.checkBetter = options.secondLook = options.onlyMoves = false;
    Reviewer reviewer(options);
    std::vector<Sample> samples;
    int games = 0;
    for (const GameLine& g : readGames(args.rest[0])) {
        double outcome;
        if (g.result == "1-0")
            outcome = 1;
        else if (g.result == "0-1")
            outcome = 0;
        else if (g.result == "1/2-1/2")
            outcome = 0.5;
        else
            continue;
        // The book length is fixed at 0, so --book has no influence here; --skip decides which
        // plies are left out.
        const auto r = reviewer.review(inputOf(g, 0));
        ++games;
        for (int i = args.skip; i < static_cast<int>(r->moves.size()); ++i) {
            const int score = r->moves[i].before;
            // Mate scores are not centipawn values, so they have no place on the curve being
            // fitted.
            if (isMateScore(score)) continue;
            samples.push_back({std::clamp(score, -WIN_CP_CLAMP, WIN_CP_CLAMP), outcome});
        }
        // Progress goes to standard error, which keeps standard output for the report alone.
        std::cerr << "fit: game " << games << ", " << samples.size() << " positions\n";
    }
    if (samples.empty()) return usageError("no finished games to fit");
    const double k = fitConstant(samples);
    std::printf("games %d, positions %zu (plies from %d on, mates left out)\n", games,
                samples.size(), args.skip);
    std::printf("fitted constant %.6f (log loss %.4f); published %.6f (log loss %.4f)\n", k,
                logLoss(samples, k), PUBLISHED_WIN_CONSTANT,
                logLoss(samples, PUBLISHED_WIN_CONSTANT));
    std::printf("%-14s %8s %10s %10s %10s\n", "white's score", "positions", "result %", "fitted %",
                "published %");
    // Each bin includes its lower edge and excludes its upper one: 75 counts in 75..150, not in
    // 25..75. The last edge is 1001 so that a score of exactly 1000 still has a bin; the printout
    // shows the outer edges as -1000 and 1000.
    const int edges[] = {-1001, -600, -300, -150, -75, -25, 25, 75, 150, 300, 600, 1001};
    for (int b = 0; b + 1 < static_cast<int>(std::size(edges)); ++b) {
        double sum = 0, fitted = 0, published = 0;
        int count = 0;
        for (const Sample& s : samples) {
            if (s.cp < edges[b] || s.cp >= edges[b + 1]) continue;
            ++count;
            sum += s.outcome;
            fitted += winPercent(s.cp, k);
            published += winPercent(s.cp, PUBLISHED_WIN_CONSTANT);
        }
        if (count == 0) continue;
        // winPercent already returns per cent, while outcomes run from 0 to 1, so only their sum
        // is multiplied by 100: two wins and a draw give 250 / 3 = 83.3.
        std::printf("%5d..%-7d %9d %10.1f %10.1f %10.1f\n", std::max(edges[b], -1000),
                    std::min(edges[b + 1], 1000), count, 100 * sum / count, fitted / count,
                    published / count);
    }
    return 0;
}

// Times the review of the first game that is long enough, cut to exactly args.plies, so that runs
// over the same file with the same options measure the same positions.
int runBench(const ReviewArgs& args) {
    const auto games = readGames(args.rest[0]);
    const GameLine* chosen = nullptr;
    for (const GameLine& g : games)
        if (static_cast<int>(g.moves.size()) >= args.plies) {
            chosen = &g;
            break;
        }
    if (!chosen) return usageError("no game of " + std::to_string(args.plies) + " plies");
    GameLine g = *chosen;
    g.moves.resize(args.plies);
    // Taken before the reviewer exists, so memory it allocates on construction counts towards the
    // peak reported. The clocks start only after construction, which therefore stays out of the
    // times.
    const auto [rssBefore, hwmBefore] = residentKb();
    (void)hwmBefore;
    Reviewer reviewer(args.options);
    const double wall = wallSeconds(), cpu = threadCpuSeconds();
    const auto r = reviewer.review(inputOf(g, args.bookPlies));
    const double seconds = wallSeconds() - wall, cpuSeconds = threadCpuSeconds() - cpu;
    const auto [rssAfter, hwmAfter] = residentKb();
    (void)rssAfter;
    std::printf(
        "%d plies, %lld nodes a position: %.2f s wall, %.2f s cpu, %lld nodes in all "
        "(%.0f a ply), peak memory added %.1f MB\n",
        args.plies, static_cast<long long>(args.options.nodes), seconds, cpuSeconds,
        static_cast<long long>(r->nodes), double(r->nodes) / args.plies,
        (hwmAfter - rssBefore) / 1024.0);
    return 0;
}

int runPlay(int argc, char** argv) {
    std::optional<PlayerSpec> white, black;
    int games = 2, movetime = 100, longPlies = 0;
    unsigned seed = 1;
    std::string fen;
    // Every option of play takes a value, so arguments are consumed in pairs and a lone last one
    // is an error.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usageError(arg + " wants a value");
        const std::string value = argv[++i];
        if (arg == "--white")
            white = parsePlayer(value);
        else if (arg == "--black")
            black = parsePlayer(value);
        else if (arg == "--games")
            games = std::atoi(value.c_str());
        else if (arg == "--movetime")
            movetime = std::atoi(value.c_str());
        else if (arg == "--long")
            longPlies = std::atoi(value.c_str());
        else if (arg == "--seed")
            seed = static_cast<unsigned>(std::atoi(value.c_str()));
        else if (arg == "--fen")
            fen = value;
        else
            return usageError("unknown argument " + arg);
    }
    if (!white || !black) return usageError("--white and --black name the players");
    // Owns the outside engines that the players refer to. It is declared before w and b, so it is
    // destroyed after them, and the pointers keep each engine at a fixed address when the vector
    // grows.
    std::vector<std::unique_ptr<match::UciEngine>> engines;
    // Gives null if the outside engine does not start. Two outside players get an engine object
    // each, even with the same command.
    const auto makePlayer = [&](const PlayerSpec& spec) -> std::unique_ptr<match::Player> {
        if (spec.level) return std::make_unique<match::LevelPlayer>(*spec.level);
        engines.push_back(std::make_unique<match::UciEngine>(
            spec.command,
            std::vector<std::pair<std::string, std::string>>{
                {"Skill Level", std::to_string(spec.skill)}, {"Threads", "1"}, {"Hash", "16"}},
            5000));
        if (!engines.back()->start()) return nullptr;
        return std::make_unique<match::UciPlayer>(*engines.back(), movetime);
    };
    auto w = makePlayer(*white);
    auto b = makePlayer(*black);
    if (!w || !b) return usageError("an engine did not start");
    for (int game = 0; game < games; ++game) {
        // Openings are taken in turn from the seed onwards and wrap round at the end of the list:
        // seed 1 uses entry 1 for the first game and entry 2 for the second. The same seed repeats
        // the same openings. A given FEN replaces them.
        const std::string_view opening =
            fen.empty() ? match::OPENINGS[(seed + game) % match::OPENINGS.size()] : "";
        GameLine line{"", white->name, black->name, fen.empty() ? "startpos" : fen, {}};
        if (longPlies > 0) {
            // Both levels, no draw rules: a long game for timing the review.
            Position pos(fen.empty() ? START_FEN : std::string_view(fen));
            std::stringstream os{std::string(opening)};
            std::string m;
            // The opening goes both onto the board and into the record, so its plies count towards
            // --long: with 8 opening plies, --long 200 leaves 192 to play.
            while (os >> m) {
                pos.make(pos.fromUci(m));
                line.moves.push_back(m);
            }
            while (static_cast<int>(line.moves.size()) < longPlies) {
                // Mate and stalemate both show as having no legal move. Repetition and the
                // fifty-move count are not tested, so neither ends the game.
                if (!pos.hasLegal() || pos.insufficient()) break;
                match::Player& p = pos.side == WHITE ? *w : *b;
                // The player gets the start and the full move list, not pos, so line.moves must
                // stay in step with the board after every move.
                const match::Answer a = p.move(fen, line.moves);
                const Move mv = pos.fromUci(a.move);
                // A reply that does not convert to a move ends this game; the row keeps the moves
                // made so far.
                if (!mv) break;
                pos.make(mv);
                line.moves.push_back(a.move);
            }
            // Written even when the game ended in mate, which keeps these rows out of fit.
            line.result = "*";
        } else {
            // playGame plays `level` as white when levelWhite; here white is always first.
            const match::GameResult result = match::playGame(fen, opening, true, *w, *b);
            line.result = result.result;
            line.moves = result.moves;
        }
        // Writes the five tab-separated fields that readGames expects, with "startpos" as the word
        // inputOf recognises, so the output can be fed straight back to the other commands.
        std::cout << line.result << '\t' << line.white << '\t' << line.black << '\t' << line.fen
                  << '\t';
        for (std::size_t i = 0; i < line.moves.size(); ++i)
            std::cout << (i ? " " : "") << line.moves[i];
        std::cout << std::endl;
    }
    for (auto& e : engines) e->stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usageError("no command");
    const std::string command = argv[1];
    // Handled before the common parser, which would reject --white and the other play options as
    // unknown.
    if (command == "play") return runPlay(argc, argv);
    ReviewArgs args;
    std::string error;
    if (!parseReviewArgs(argc, argv, 2, args, error)) return usageError(error);
    if (args.rest.size() != 1) return usageError("one games file");
    if (command == "review") return runReview(args);
    if (command == "fit") return runFit(args);
    if (command == "bench") return runBench(args);
    return usageError("unknown command " + command);
}
