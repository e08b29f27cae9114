/*
 * Turns lines of UCI text into engine searches and the engine's results back into UCI lines. Each
 * input line is cut into tokens and dispatched by handle(); "position" and "setoption" only store
 * state, which the next "go" reads. A "go" copies that state into one search thread, which reports
 * through send() and ends with "bestmove". The input thread and the search thread share stop_,
 * searching_ and the output lock, and a finished thread has to be joined before the next one can
 * start.
 */
#include "uci_session.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <sstream>

#include "hollmar/engine/engine_service.h"
#include "hollmar/engine/levels.h"

namespace hollmar {

namespace {

// Moves assumed left in the game when the GUI gives a clock without "movestogo".
constexpr int DEFAULT_MOVES_TO_GO = 30;
// Kept back from the clock for the GUI's and the pipe's delays.
constexpr long long CLOCK_RESERVE_MS = 50;
// The game varies its opening choice while fewer than this many moves were played.
constexpr int VARY_BELOW_MOVES = 8;

// The tokens are views into the given line, so that text must outlive them. Runs of blanks count
// as one separator: "go  depth 5\r" gives "go", "depth" and "5".
std::vector<std::string_view> splitTokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// Takes the text whole or not at all: "12x", an empty text and a number too large for long long
// all give nothing. A leading minus is accepted, a leading plus is not.
std::optional<long long> parseNumber(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Checks run from the board field onwards and stop at the first problem, so the later ones can
// rely on what the earlier ones established, such as the number of fields.
std::string fenProblem(std::string_view fen) {
    const std::vector<std::string_view> fields = splitTokens(fen);
    if (fields.size() < 2 || fields.size() > 6) return "a FEN has two to six fields";
    // A FEN lists the top rank first, so rank counts down from 7 to 0. kings[0] counts the
    // upper-case (white) kings, kings[1] the black ones.
    int rank = 7, file = 0, kings[2] = {0, 0};
    for (const char c : fields[0]) {
        if (c == '/') {
            // A slash is accepted only after a full rank, and not after the last one, which would
            // open a ninth.
            if (file != 8 || rank == 0) return "a FEN has eight ranks of eight squares";
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (std::string_view("pnbrqk").find(lower) == std::string_view::npos)
                return std::string("not a piece letter: ") + c;
            if (lower == 'p' && (rank == 0 || rank == 7)) return "a pawn on the first or last rank";
            if (lower == 'k') ++kings[c == lower ? 1 : 0];
            ++file;
        }
        // Tested after each character, so a rank such as "p8" (1 + 8 = 9 files) is refused at
        // once.
        if (file > 8) return "a FEN has eight ranks of eight squares";
    }
    if (rank != 0 || file != 8) return "a FEN has eight ranks of eight squares";
    if (kings[0] != 1 || kings[1] != 1) return "each side needs exactly one king";
    if (fields[1] != "w" && fields[1] != "b") return "the side to move is \"w\" or \"b\"";
    if (fields.size() > 2 && fields[2] != "-") {
        for (std::size_t i = 0; i < fields[2].size(); ++i) {
            const char c = fields[2][i];
            // A letter that turns up again later in the field is refused too, so "KK" fails; the
            // order of the letters does not matter.
            if (std::string_view("KQkq").find(c) == std::string_view::npos ||
                fields[2].find(c, i + 1) != std::string_view::npos)
                return "unreadable castling rights";
        }
    }
    if (fields.size() > 3 && fields[3] != "-") {
        // Ranks count from 0 here, so "e3" has rank 2 and "e6" rank 5. Whether the square fits the
        // side to move is left to playablePosition().
        const int square = fields[3].size() == 2 ? squareIndex(fields[3]) : -1;
        if (!isBoardSquare(square) || (rankOf(square) != 2 && rankOf(square) != 5))
            return "unreadable en passant square";
    }
    for (std::size_t i = 4; i < fields.size(); ++i)
        if (!parseNumber(fields[i]) || fields[i][0] == '-' || fields[i][0] == '+')
            return "unreadable move counters";
    return {};
}

// The text is checked before a Position is built from it; what needs a board, such as checks and
// the en passant pawn, is tested afterwards. problem may be null and is written only on refusal.
std::optional<Position> playablePosition(std::string_view fen, std::string* problem) {
    const auto refuse = [problem](std::string why) -> std::optional<Position> {
        if (problem) *problem = std::move(why);
        return std::nullopt;
    };
    if (std::string why = fenProblem(fen); !why.empty()) return refuse(std::move(why));
    Position pos(fen);
    if (!pos.hasBothKings()) return refuse("each side needs exactly one king");
    // side ^ 8 is the other colour. If that side stood in check, the side to move could capture
    // the king.
    if (pos.inCheck(pos.side ^ 8)) return refuse("the side not to move is in check");
    if (pos.ep >= 0) {
        // The square a pawn of the side not to move just skipped: empty, on the right rank,
        // with that pawn right in front of it.
        const bool whiteToMove = pos.side == WHITE;
        // One rank is 16 squares apart in the board index. With White to move and en passant on
        // e6, the black pawn must stand one rank lower, on e5.
        const int pawnSquare = whiteToMove ? pos.ep - 16 : pos.ep + 16;
        const bool sound = rankOf(pos.ep) == (whiteToMove ? 5 : 2) && pos.b[pos.ep] == 0 &&
                           pos.b[pawnSquare] == (PAWN | (pos.side ^ 8));
        if (!sound) {
            // Clearing the square changes what the hash stands for, so it is rebuilt first and the
            // key list then restarted with the new value.
            pos.ep = -1;
            pos.rehash();
            pos.keys.assign(1, pos.h1);
        }
    }
    return pos;
}

// Mate scores lie closer to MATE the nearer the mate is, and the distance in plies is rounded up
// to moves: 5 plies give (5 + 1) / 2 = "mate 3", and being mated in 4 plies gives "mate -2".
std::string uciScore(int score) {
    if (std::abs(score) > MATE_FOUND) {
        const int plies = MATE - std::abs(score);
        const int moves = (plies + 1) / 2;
        return "mate " + std::to_string(score > 0 ? moves : -moves);
    }
    return "cp " + std::to_string(score);
}

UciSession::UciSession(Output output, RandomSource rnd)
    : output_(std::move(output)), rnd_(std::move(rnd)), engine_(std::make_unique<Engine>()) {}

UciSession::~UciSession() {
    // The thread uses this object's members, and destroying a std::thread that is still joinable
    // ends the program.
    stopSearch();
}

// The lock is held while the output function runs, so that function must not call back into
// anything that sends a line, or it would block on itself.
void UciSession::send(const std::string& line) {
    std::lock_guard lock(outMutex_);
    output_(line);
}

bool UciSession::handle(std::string_view line) {
    const std::vector<std::string_view> tokens = splitTokens(line);
    if (tokens.empty()) return true;
    const std::string_view command = tokens[0];
    if (command == "uci") {
        send("id name hollmar");
        send("id author the hollmar developers");
        // The range is plain text here, while setOption() checks against UCI_FULL_STRENGTH and
        // LEVEL_COUNT; they have to be changed together.
        send("option name Level type spin default -1 min -1 max 7");
        send("uciok");
    } else if (command == "isready") {
        send("readyok");
    } else if (command == "ucinewgame") {
        stopSearch();
        position_ = Position();
        movesGiven_ = 0;
    } else if (command == "position") {
        if (std::string problem = setPosition(tokens); !problem.empty()) {
            // Nothing is searched until a position arrives that can be taken as it stands.
            positionRefused_ = true;
            send("info string position refused: " + problem);
        }
    } else if (command == "setoption") {
        setOption(tokens);
    } else if (command == "go") {
        go(tokens);
    } else if (command == "stop") {
        // Returns only after the search thread has sent its "bestmove"; without a search it does
        // nothing.
        stopSearch();
    } else if (command == "quit") {
        stopSearch();
        return false;
    }
    return true;
}

// position startpos|fen <fen> [moves <uci>...], taken whole or not at all: a GUI that sent
// a move the engine cannot play must not get an answer for some other position.
std::string UciSession::setPosition(const std::vector<std::string_view>& tokens) {
    if (tokens.size() < 2) return "\"startpos\" or \"fen\" expected";
    std::size_t i = 2;
    std::optional<Position> pos;
    if (tokens[1] == "startpos") {
        pos = Position();
    } else if (tokens[1] == "fen") {
        std::string fen;
        // The FEN's fields arrive as separate tokens and are joined again up to "moves";
        // fenProblem() then judges their number.
        for (; i < tokens.size() && tokens[i] != "moves"; ++i) {
            if (!fen.empty()) fen += ' ';
            fen += tokens[i];
        }
        std::string problem;
        pos = playablePosition(fen, &problem);
        if (!pos) return problem + " (fen " + fen + ")";
    } else {
        return "\"startpos\" or \"fen\" expected, not \"" + std::string(tokens[1]) + "\"";
    }
    if (i < tokens.size() && tokens[i] != "moves")
        return "\"moves\" expected, not \"" + std::string(tokens[i]) + "\"";
    int given = 0;
    // The first ++i steps over "moves". Without that word i is already at the end and the loop
    // does not run.
    for (++i; i < tokens.size(); ++i, ++given) {
        // Each move is read against the position the earlier ones led to, so the order of the list
        // matters.
        const Move m = pos->fromUci(tokens[i]);
        if (!m) {
            return "move " + std::to_string(given + 1) + " (" + std::string(tokens[i]) +
                   ") is not legal in " + pos->fen();
        }
        pos->make(m);
    }
    // Reached only when every move could be played. Up to here the work was done on a local copy,
    // so an early return leaves the session's position untouched.
    position_ = std::move(*pos);
    movesGiven_ = given;
    positionRefused_ = false;
    return {};
}

// setoption name Level value <-1..7>
void UciSession::setOption(const std::vector<std::string_view>& tokens) {
    std::string name;
    std::string_view value;
    std::size_t i = 1;
    if (i < tokens.size() && tokens[i] == "name") ++i;
    for (; i < tokens.size() && tokens[i] != "value"; ++i) {
        if (!name.empty()) name += ' ';
        name += tokens[i];
    }
    if (i + 1 < tokens.size()) value = tokens[i + 1];
    if (!equalsIgnoringCase(name, "Level")) return;
    // A missing, unreadable or out-of-range value keeps the old level. The range is tested before
    // narrowing to int, and a running search keeps the options it started with.
    const std::optional<long long> level = parseNumber(value);
    if (level && *level >= UCI_FULL_STRENGTH && *level < LEVEL_COUNT)
        level_ = static_cast<int>(*level);
}

void UciSession::go(const std::vector<std::string_view>& tokens) {
    if (search_.joinable()) {
        if (searching_) return;  // one search at a time; the GUI sends "stop" first
        // The last search has answered but its thread was not joined yet; assigning a new thread
        // over a joinable one would end the program.
        search_.join();
    }

    std::optional<long long> depth, moveTime, wtime, btime, winc, binc, movesToGo;
    bool infinite = false;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::string_view key = tokens[i];
        if (key == "infinite") {
            infinite = true;
            continue;
        }
        std::optional<long long>* slot = key == "depth"       ? &depth
                                         : key == "movetime"  ? &moveTime
                                         : key == "wtime"     ? &wtime
                                         : key == "btime"     ? &btime
                                         : key == "winc"      ? &winc
                                         : key == "binc"      ? &binc
                                         : key == "movestogo" ? &movesToGo
                                                              : nullptr;
        // A word that is unknown or lacks a readable number is skipped alone, so the next token is
        // still tried as a key: "go depth infinite" is taken as infinite.
        if (!slot || i + 1 >= tokens.size()) continue;
        if (const auto value = parseNumber(tokens[i + 1])) {
            *slot = *value;
            ++i;
        }
    }

    ThinkOptions options;
    if (level_ != UCI_FULL_STRENGTH) {
        // Exactly the game's level: its depth or time, its noise and random moves.
        options = levelOptions(level_, movesGiven_ < VARY_BELOW_MOVES);
        options.rnd = rnd_;
    } else if (!infinite) {
        if (depth)
            options.depth = static_cast<int>(std::clamp<long long>(*depth, 1, MAX_ITERATIONS));
        long long timeMs = 0;
        if (moveTime) {
            timeMs = *moveTime;
        } else {
            const auto& clock = position_.side == WHITE ? wtime : btime;
            const auto& increment = position_.side == WHITE ? winc : binc;
            if (clock) {
                const long long left = std::max<long long>(*clock, 0);
                const long long togo =
                    movesToGo && *movesToGo > 0 ? *movesToGo : DEFAULT_MOVES_TO_GO;
                const long long inc = increment ? std::max<long long>(*increment, 0) : 0;
                // An even share of the clock plus three quarters of the increment, capped by the
                // reserve. With 60000 ms left, 1000 ms increment and no "movestogo" this is 60000
                // / 30 + 750 = 2750 ms. With 40 ms left the cap is -10, which the next line raises
                // to 1.
                timeMs = std::min(left / togo + inc * 3 / 4, left - CLOCK_RESERVE_MS);
                timeMs = std::max<long long>(timeMs, 1);
            }
        }
        if (timeMs > 0) options.timeMs = static_cast<int>(std::min<long long>(timeMs, 1LL << 30));
    }

    stop_ = false;
    // Set before the thread starts, so a second "go" arriving at once already finds the search
    // running.
    searching_ = true;
    options.stopSignal = &stop_;
    Engine* engine = engine_.get();
    options.onIteration = [this, engine](const IterationInfo& info) {
        // Counting at least one millisecond avoids dividing by zero on very quick iterations.
        const double seconds = std::max(info.elapsedMs, 1.0) / 1000.0;
        std::ostringstream line;
        line << "info depth " << info.depth << " score " << uciScore(info.score) << " nodes "
             << info.nodes << " nps " << static_cast<long long>(info.nodes / seconds) << " time "
             << static_cast<long long>(info.elapsedMs);
        const std::vector<Move> pv = engine->principalVariation(info.depth);
        if (!pv.empty()) {
            line << " pv";
            for (Move m : pv) line << ' ' << Position::uci(m);
        }
        send(line.str());
    };

    // The thread gets its own copies of the position, the options and the refused flag, so a
    // "position" line that arrives during the search cannot disturb it.
    search_ =
        std::thread([this, engine, options, pos = position_, infinite, refused = positionRefused_] {
            const ThinkResult result = refused ? ThinkResult{} : engine->think(pos, options);
            if (infinite) {
                std::unique_lock lock(holdMutex_);
                // Even a search that ended by itself waits here. The condition is tested before
                // sleeping, so a "stop" that came earlier is not missed.
                holdCv_.wait(lock, [&] { return stop_.load(); });
            }
            // Free for the next "go" before the GUI can read the answer and send one.
            searching_ = false;
            send("bestmove " + (result.move ? Position::uci(result.move) : std::string("0000")));
        });
}

void UciSession::stopSearch() {
    if (!search_.joinable()) return;
    {
        // Changing stop_ under the lock keeps it from falling between the waiting thread's test
        // and its sleep, where the notification would be lost.
        std::lock_guard lock(holdMutex_);
        stop_ = true;
    }
    holdCv_.notify_all();
    search_.join();
}

// Does not ask the search to stop, so after "go infinite" it blocks until something else does.
void UciSession::waitForSearch() {
    if (search_.joinable()) search_.join();
}

}  // namespace hollmar
