/*
 * Plays single games between two players and turns a match's totals into an Elo estimate. playGame
 * holds the only board: it asks the side to move for a text, checks it against the rules and
 * passes the growing move list to the next call, so the players are sent the whole game each time.
 * A player that gives no usable move loses, so each game that ends has a score. The Player classes
 * hide whether the answer comes from the built-in engine or an outside process.
 */
#include "match.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "hollmar/engine/engine_service.h"

namespace hollmar::match {

LevelPlayer::LevelPlayer(int level) : level_(level), engine_(std::make_unique<Engine>()) {}

Answer LevelPlayer::move(const std::string& fen, const std::vector<std::string>& moves) {
    EngineRequest request;
    request.kind = "move";
    if (!fen.empty()) request.fen = fen;
    request.moves = moves;
    request.level = level_;
    // The count includes the opening's moves: after a two-move opening the next six half-moves are
    // varied.
    request.vary = moves.size() < 8;
    return {Answer::Move, answerRequest(*engine_, request).move};
}

bool UciPlayer::newGame() {
    // A failed answer in the last game killed the process, so it is started again here before the
    // new game is announced.
    if (!engine_.running() && !engine_.start()) return false;
    return engine_.newGame();
}

Answer UciPlayer::move(const std::string& fen, const std::vector<std::string>& moves) {
    const UciEngine::Reply reply = engine_.go(fen, moves, moveTimeMs_);
    switch (reply.answer) {
        case UciEngine::Answer::Silent:
            return {Answer::Silent, {}};
        case UciEngine::Answer::Died:
            return {Answer::Died, {}};
        default:
            // The text may be empty or nonsense; playGame judges it.
            return {Answer::Move, reply.move};
    }
}

GameResult playGame(const std::string& fen, std::string_view opening, bool levelWhite,
                    Player& level, Player& opponent) {
    GameResult game;
    Position pos(fen.empty() ? START_FEN : std::string_view(fen));
    std::istringstream words{std::string(opening)};
    // The opening's moves go into game.moves like played ones, because the players rebuild the
    // position from that list. A word that is no legal move here is skipped.
    for (std::string text; words >> text;) {
        if (const Move m = pos.fromUci(text)) {
            pos.make(m);
            game.moves.push_back(Position::uci(m));
        }
    }

    // whiteScore: 1, 0.5 or 0 for white.
    auto finish = [&](double whiteScore, std::string reason) {
        game.result = whiteScore == 1 ? "1-0" : whiteScore == 0 ? "0-1" : "1/2-1/2";
        game.reason = std::move(reason);
        game.levelScore = levelWhite ? whiteScore : 1 - whiteScore;
        return game;
    };
    // The side named loses: 1 when it is black.
    auto loses = [&](bool white, std::string reason) {
        return finish(white ? 0 : 1, std::move(reason));
    };

    level.newGame();
    // The opponent has the colour the level does not, hence the negation: the level gets the full
    // point.
    if (!opponent.newGame()) return loses(!levelWhite, "not started");

    for (;;) {
        // The end rules are looked at before a player is asked, so neither is asked to move in a
        // finished game. At checkmate the side to move is the loser.
        const std::string status = pos.status();
        if (status == "checkmate") return loses(pos.side == WHITE, status);
        if (!status.empty()) return finish(0.5, status);

        const bool whiteToMove = pos.side == WHITE;
        // Equal when both are true or both false, so the level moves on its own colour.
        Player& player = whiteToMove == levelWhite ? level : opponent;
        const Answer answer = player.move(fen, game.moves);
        if (answer.kind == Answer::Silent) return loses(whiteToMove, "no answer");
        if (answer.kind == Answer::Died) return loses(whiteToMove, "engine died");
        // fromUci reads only the first five letters; anything longer is no move.
        const Move m = answer.move.size() <= 5 ? pos.fromUci(answer.move) : 0;
        if (!m) {
            return loses(whiteToMove,
                         "illegal move " + (answer.move.empty() ? "(none)" : answer.move));
        }
        pos.make(m);
        game.moves.push_back(Position::uci(m));
    }
}

EloEstimate estimateElo(int wins, int losses, int draws) {
    EloEstimate e;
    const int games = wins + losses + draws;
    if (games <= 0) return e;
    const double n = games;
    const double s = (wins + 0.5 * draws) / n;
    // The mean squared distance of the single results (1, 0.5, 0) from the score. 5 wins, 4 draws
    // and 1 loss give a score of 0.7, a variance of 0.11 and a margin of about 0.206: Elo +147,
    // from -4 to +393.
    const double variance =
        (wins * (1 - s) * (1 - s) + draws * (0.5 - s) * (0.5 - s) + losses * s * s) / n;
    const double margin = 1.96 * std::sqrt(variance / n);
    auto elo = [](double score) {
        constexpr double inf = std::numeric_limits<double>::infinity();
        // The margin can push a bound past 0 or 1, where the logarithm has no value, so those ends
        // become infinite.
        if (score <= 0) return -inf;
        if (score >= 1) return inf;
        return -400 * std::log10(1 / score - 1);
    };
    e.score = s;
    e.elo = elo(s);
    e.low = elo(s - margin);
    e.high = elo(s + margin);
    return e;
}

}  // namespace hollmar::match
