#pragma once
// A UCI front end over the game's engine, so that chess GUIs and match runners can play it
// at full strength or at one of the game's levels. One instance per connection; lines go
// in through handle(), answers go out through the output function, one line per call
// (calls are serialised; the search thread writes its "info" and "bestmove" lines too).
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hollmar/core/position.h"
#include "hollmar/engine/engine.h"
#include "hollmar/ports/random.h"

namespace hollmar {

// Level -1 plays at full strength with the time the GUI gives; 0 to 7 play as the game's
// level of that index.
inline constexpr int UCI_FULL_STRENGTH = -1;

// Why a FEN text cannot be read as it stands (fields, ranks of eight squares, piece letters,
// one king a side, no pawn on the first or last rank, side, castling letters, en passant
// square, counters), or the empty text when it can. Four-field FENs are accepted.
std::string fenProblem(std::string_view fen);

// The position a "position" command would set up from a FEN text, or nothing (and the
// reason in *problem) when the text cannot be read or does not describe a position the
// engine can search safely (the side not to move in check). An en passant square that no
// pawn could have passed is dropped.
std::optional<Position> playablePosition(std::string_view fen, std::string* problem = nullptr);

// "cp 35", "mate 3" or "mate -2".
std::string uciScore(int score);

class UciSession {
  public:
    using Output = std::function<void(const std::string& line)>;
    // rnd feeds the levels' random choices; empty: the engine's own generator.
    explicit UciSession(Output output, RandomSource rnd = {});
    ~UciSession();
    UciSession(const UciSession&) = delete;
    UciSession& operator=(const UciSession&) = delete;

    // Handles one line of input; false once "quit" was read. Malformed lines are ignored,
    // except "position": one that cannot be taken whole is refused with an "info string"
    // line, and every "go" until the next good one answers "bestmove 0000".
    bool handle(std::string_view line);
    // Blocks until the running search (if any) has answered; for tests.
    void waitForSearch();

  private:
    void send(const std::string& line);
    // The empty text, or why the command was refused (the position is then left alone).
    std::string setPosition(const std::vector<std::string_view>& tokens);
    void setOption(const std::vector<std::string_view>& tokens);
    void go(const std::vector<std::string_view>& tokens);
    void stopSearch();

    Output output_;
    RandomSource rnd_;
    std::mutex outMutex_;
    std::unique_ptr<Engine> engine_;
    Position position_;
    int movesGiven_ = 0;
    bool positionRefused_ = false;
    int level_ = UCI_FULL_STRENGTH;

    std::thread search_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> searching_{false};
    // "go infinite" holds its answer until "stop".
    std::mutex holdMutex_;
    std::condition_variable holdCv_;
};

}  // namespace hollmar
