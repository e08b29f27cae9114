#include "hollmar/review/reviewer.h"

#include <algorithm>
#include <cmath>

#include "hollmar/review/explain.h"
#include "judging.h"

namespace hollmar {

using judging::fromChild;

namespace {

constexpr int LINE_PLIES = 12;        // longest line kept from the table
constexpr int SAN_LINE_PLIES = 8;     // longest better line shown
constexpr int CAPTURE_EXTENSION = 4;  // plies added to a line that ends in a capture
constexpr std::int64_t CAPTURE_NODES = 3'000;
constexpr double NEAR_THRESHOLD = 2.5;  // a drop this close to a threshold gets a deeper look
constexpr int SIGN_MARGIN = 30;         // scores nearer 0 than this have no sign to disagree on
constexpr int KEY_MOMENTS = 3;

}  // namespace

struct Reviewer::Found {
    int score = 0;  // side to move's view
    Move best = 0;
    std::vector<Move> line;  // best first
    bool terminal = false;
};

// The game being reviewed: its positions (rebuilt from the start when needed, so that a
// long game holds one history, not one per position) and what was found for each.
struct Reviewer::Game {
    Position start;
    std::vector<Move> moves;
    std::vector<Found> found;  // by position, moves.size() + 1
    std::vector<int> value;    // reconciled scores, side to move's view
    std::vector<Move> best;    // reconciled best moves
    std::vector<std::vector<Move>> line;

    Position at(int index) const {
        Position pos = start;
        for (int i = 0; i < index; ++i) pos.make(moves[i]);
        return pos;
    }
    int plies() const { return static_cast<int>(moves.size()); }
};

Reviewer::Reviewer(ReviewOptions options)
    : options_(options), engine_(std::make_unique<Engine>()) {}

std::vector<Move> Reviewer::tableLine(Position pos, int maxLength) const {
    const Engine& e = *engine_;
    std::vector<Move> line;
    for (int i = 0; i < maxLength; ++i) {
        const std::uint32_t slot = pos.h1 & TT_MASK;
        if (e.ttKey[slot] != pos.h2 || e.ttMove[slot] == 0) break;
        const Move m = e.ttMove[slot];
        if (!pos.legal().contains(m)) break;
        pos.make(m);
        line.push_back(m);
        if (pos.repetitions() >= 2) break;
    }
    return line;
}

// A line that stops right after a capture hides the recapture: the engine is asked, briefly,
// for the captures that follow.
std::vector<Move> Reviewer::extendCaptures(const Position& start, std::vector<Move> line,
                                           const ReviewHooks& hooks) {
    Position pos = start;
    for (const Move m : line) pos.make(m);
    for (int i = 0; i < CAPTURE_EXTENSION; ++i) {
        if (line.empty() || !(moveFlags(line.back()) & FLAG_CAPTURE)) break;
        if (!pos.hasLegal()) break;
        const Found f = search(pos, CAPTURE_NODES, hooks);
        if (!f.best || !(moveFlags(f.best) & FLAG_CAPTURE)) break;
        pos.make(f.best);
        line.push_back(f.best);
    }
    return line;
}

Reviewer::Found Reviewer::search(const Position& position, std::int64_t nodes,
                                 const ReviewHooks& hooks, const std::vector<Move>* skip) {
    Found found;
    Position pos = position;
    if (!pos.hasLegal()) {
        found.terminal = true;
        found.score = pos.inCheck() ? -MATE : 0;
        return found;
    }
    ThinkOptions think;
    think.nodes = nodes;
    think.onPoll = hooks.onPoll;
    think.stopSignal = hooks.stop;
    think.skipAtRoot = skip;
    const ThinkResult result = engine_->think(pos, think);
    nodes_ += result.nodes;
    found.score = result.score;
    found.best = result.move;
    found.line.push_back(result.move);
    pos.make(result.move);
    const std::vector<Move> rest = tableLine(pos, LINE_PLIES - 1);
    found.line.insert(found.line.end(), rest.begin(), rest.end());
    return found;
}

std::optional<GameReview> Reviewer::review(const ReviewInput& input, const ReviewHooks& hooks) {
    const auto stopped = [&] { return hooks.stop && hooks.stop->load(); };
    // A review depends on its game alone, never on what was reviewed before.
    std::fill(engine_->ttKey.begin(), engine_->ttKey.end(), 0);
    std::fill(engine_->ttMove.begin(), engine_->ttMove.end(), 0);
    std::fill(engine_->ttDepth.begin(), engine_->ttDepth.end(), 0);

    Game game;
    game.start = Position(input.startFen);
    {
        Position pos = game.start;
        for (const std::string& text : input.moves) {
            const Move m = pos.fromUci(text);
            if (!m || !pos.make(m)) break;
            game.moves.push_back(m);
        }
    }
    const int n = game.plies();
    const ReviewOptions& o = options_;
    const double k = o.winConstant;
    nodes_ = 0;

    // Last position first: what the later searches put in the table helps the earlier ones.
    game.found.resize(n + 1);
    {
        Position pos = game.at(n);
        for (int i = n; i >= 0; --i) {
            game.found[i] = search(pos, o.nodes, hooks);
            if (stopped()) return std::nullopt;
            if (hooks.onProgress) hooks.onProgress(n + 1 - i, n + 1);
            if (hooks.onFirstLook) {
                FirstLook look{i, std::vector<int>(n + 1, 0), std::vector<Move>(n + 1, 0)};
                for (int p = i; p <= n; ++p) {
                    look.scores[p] = game.found[p].score;
                    look.best[p] = game.found[p].best;
                }
                hooks.onFirstLook(look);
            }
            if (i > 0) pos.undo();
        }
    }

    const auto reconcile = [&] {
        game.value.assign(n + 1, 0);
        game.best.assign(n + 1, 0);
        game.line.assign(n + 1, {});
        for (int i = 0; i <= n; ++i) {
            game.value[i] = game.found[i].score;
            game.best[i] = game.found[i].best;
            game.line[i] = game.found[i].line;
        }
        if (!o.carryScores) return;
        // Back: a position is worth at least what its move played leads to; when that move
        // was the engine's own, the position after it (searched as deeply, one move on)
        // speaks for it, so the graph and the marks agree.
        for (int i = n - 1; i >= 0; --i) {
            const int carried = fromChild(game.value[i + 1]);
            const bool played = game.best[i] == game.moves[i];
            if (carried > game.value[i] || (played && !isMateScore(game.value[i]))) {
                game.value[i] = carried;
                game.best[i] = game.moves[i];
                std::vector<Move> line{game.moves[i]};
                line.insert(line.end(), game.line[i + 1].begin(), game.line[i + 1].end());
                if (static_cast<int>(line.size()) > LINE_PLIES) line.resize(LINE_PLIES);
                game.line[i] = std::move(line);
            }
        }
        // Forward: a forced mate found before a move that follows its line is still there
        // after it, one move nearer, whatever the shallower look at that position said.
        for (int i = 0; i < n; ++i) {
            if (game.best[i] != game.moves[i] || !isMateScore(game.value[i])) continue;
            const int v = game.value[i];
            const int child = -(v + (v > 0 ? 1 : -1));
            if (game.value[i + 1] != child) {
                game.value[i + 1] = child;
                if (game.line[i].size() > 1)
                    game.line[i + 1].assign(game.line[i].begin() + 1, game.line[i].end());
                if (!game.line[i + 1].empty()) game.best[i + 1] = game.line[i + 1].front();
            }
        }
    };

    const auto moverWin = [&](int moverScore) { return whiteWinPercent(moverScore, k); };
    const auto dropAt = [&](int i) {
        return judging::dropOf(game.value[i], -game.value[i + 1], k);
    };
    const auto severityAt = [&](int i) {
        return judging::severityOf(game.value[i], -game.value[i + 1], o.thresholds, k);
    };

    reconcile();

    // The better move of a judged move, searched on its own: the first search may have
    // rated it by a line it would not survive.
    std::vector<bool> checked(n, false);
    const auto checkBetter = [&](int i) {
        if (!o.checkBetter || checked[i] || i < input.bookPlies) return;
        if (severityAt(i) == Severity::None || game.best[i] == game.moves[i]) return;
        checked[i] = true;
        Position pos = game.at(i);
        const Move better = game.best[i];
        if (!pos.legal().contains(better)) return;
        pos.make(better);
        const Found f = search(pos, o.nodes, hooks);
        Found& target = game.found[i];
        target.score = fromChild(f.score);
        target.best = better;
        target.line = {better};
        target.line.insert(target.line.end(), f.line.begin(), f.line.end());
        if (static_cast<int>(target.line.size()) > LINE_PLIES) target.line.resize(LINE_PLIES);
    };
    for (int i = n - 1; i >= 0; --i) {
        checkBetter(i);
        if (stopped()) return std::nullopt;
    }
    reconcile();

    if (o.secondLook) {
        const Thresholds& t = o.thresholds;
        std::vector<bool> deeper(n + 1, false);
        for (int i = 0; i < n; ++i) {
            if (i < input.bookPlies) continue;
            const double drop = dropAt(i);
            bool near = false;
            for (const double edge : {t.inaccuracy, t.mistake, t.blunder})
                near = near || std::abs(drop - edge) < NEAR_THRESHOLD;
            const int before = game.value[i];
            const int after = -game.value[i + 1];
            const bool flips = !isMateScore(before) && !isMateScore(after) &&
                               std::abs(before) >= SIGN_MARGIN && std::abs(after) >= SIGN_MARGIN &&
                               (before > 0) != (after > 0);
            if (near || flips) deeper[i] = deeper[i + 1] = true;
        }
        Position pos = game.at(n);
        for (int i = n; i >= 0; --i) {
            if (deeper[i] && !game.found[i].terminal) {
                game.found[i] = search(pos, o.nodes * o.secondLookFactor, hooks);
                if (i < n) checked[i] = false;
                if (stopped()) return std::nullopt;
            }
            if (i > 0) pos.undo();
        }
        reconcile();
        for (int i = n - 1; i >= 0; --i) {
            if (deeper[i]) checkBetter(i);
            if (stopped()) return std::nullopt;
        }
        reconcile();
    }

    // The review proper.
    GameReview review;
    review.startFen = input.startFen;
    review.moves.resize(n);
    std::vector<double> whiteWin(n + 1);
    const auto whiteScore = [&](int i) {
        const bool whiteToMove = ((game.start.side == WHITE) == (i % 2 == 0));
        return whiteToMove ? game.value[i] : -game.value[i];
    };
    for (int i = 0; i <= n; ++i) whiteWin[i] = whiteWinPercent(whiteScore(i), k);

    Position pos = game.start;
    for (int i = 0; i < n; ++i) {
        MoveReview& r = review.moves[i];
        const Move m = game.moves[i];
        r.white = pos.side == WHITE;
        r.uci = Position::uci(m);
        r.san = pos.san(m);
        r.before = whiteScore(i);
        r.after = whiteScore(i + 1);
        r.winBefore = whiteWin[i];
        r.winAfter = whiteWin[i + 1];
        r.drop = dropAt(i);
        r.accuracy = moveAccuracy(r.drop);
        const bool book = i < input.bookPlies;
        r.severity = book ? Severity::None : severityAt(i);
        const bool isBest = game.best[i] == m;
        if (game.best[i + 1]) r.reply = Position::uci(game.best[i + 1]);
        if (book) {
            r.cls = MoveClass::Book;
        } else if (r.severity != Severity::None) {
            r.cls = r.severity == Severity::Blunder   ? MoveClass::Blunder
                    : r.severity == Severity::Mistake ? MoveClass::Mistake
                                                      : MoveClass::Inaccuracy;
            // A miss: the opponent's mistake just before goes unpunished.
            if (i > 0 && review.moves[i - 1].severity >= Severity::Mistake) {
                const double moverAfter = r.white ? r.winAfter : 100 - r.winAfter;
                const double moverBeforeGift =
                    r.white ? review.moves[i - 1].winBefore : 100 - review.moves[i - 1].winBefore;
                if (moverAfter <= moverBeforeGift + o.thresholds.inaccuracy)
                    r.cls = MoveClass::Miss;
            }
        } else if (isBest) {
            r.cls = MoveClass::Best;
        } else {
            r.cls = r.drop < judging::EXCELLENT_DROP ? MoveClass::Excellent : MoveClass::Good;
        }

        if (!isBest && game.best[i]) {
            Position line = pos;
            r.better = line.san(game.best[i]);
            for (const Move step : game.line[i]) {
                if (static_cast<int>(r.betterLine.size()) >= SAN_LINE_PLIES) break;
                if (!line.legal().contains(step)) break;
                r.betterLine.push_back(line.san(step));
                line.make(step);
            }
        }
        pos.make(m);
    }

    // Only moves: a best move that every other move would have spoiled.
    if (o.onlyMoves) {
        for (int i = n - 1; i >= 0; --i) {
            MoveReview& r = review.moves[i];
            if (r.cls != MoveClass::Best) continue;
            Position before = game.at(i);
            if (before.legal().size() < 2) continue;
            const double best = moverWin(game.value[i]);
            if (best < o.thresholds.blunder) continue;  // nothing left to spoil
            const std::vector<Move> skip{game.moves[i]};
            // The search without the move played leaves its own entry for this position in
            // the table; the real one is put back afterwards.
            const std::uint32_t slot = before.h1 & TT_MASK;
            Engine& e = *engine_;
            const auto saved = std::make_tuple(e.ttKey[slot], e.ttMove[slot], e.ttScore[slot],
                                               e.ttDepth[slot], e.ttFlag[slot]);
            const Found other =
                search(before, std::max<std::int64_t>(o.nodes / 2, 1000), hooks, &skip);
            std::tie(e.ttKey[slot], e.ttMove[slot], e.ttScore[slot], e.ttDepth[slot],
                     e.ttFlag[slot]) = saved;
            if (stopped()) return std::nullopt;
            if (best - moverWin(other.score) >= o.thresholds.blunder) r.cls = MoveClass::OnlyMove;
        }
    }

    // Plain words for the judged moves.
    for (int i = 0; i < n; ++i) {
        MoveReview& r = review.moves[i];
        if (r.severity == Severity::None) continue;
        const Position before = game.at(i);
        Position after = before;
        after.make(game.moves[i]);
        MoveStory story;
        story.played = game.moves[i];
        story.reply = extendCaptures(after, game.line[i + 1], hooks);
        story.best = game.best[i];
        if (story.best && story.best != story.played) {
            Position afterBest = before;
            afterBest.make(story.best);
            std::vector<Move> rest(game.line[i].begin() + (game.line[i].empty() ? 0 : 1),
                                   game.line[i].end());
            story.bestReply = extendCaptures(afterBest, rest, hooks);
        }
        story.moverBefore = game.value[i];
        story.moverAfter = fromChild(game.value[i + 1]);
        r.sentence = explainMove(before, story);
        if (stopped()) return std::nullopt;
    }

    // Per side.
    const SideAccuracies accuracy = gameAccuracy(whiteWin, game.start.side == WHITE);
    review.white.accuracy = accuracy.white;
    review.black.accuracy = accuracy.black;
    for (const MoveReview& r : review.moves)
        judging::count(r.white ? review.white : review.black, r.severity);

    // Key moments: the biggest swings of the graph.
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    const auto swing = [&](int i) { return std::abs(whiteWin[i + 1] - whiteWin[i]); };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return swing(a) > swing(b); });
    for (int i = 0; i < std::min(n, KEY_MOMENTS); ++i)
        if (swing(order[i]) >= o.thresholds.inaccuracy) review.keyMoments.push_back(order[i]);
    std::sort(review.keyMoments.begin(), review.keyMoments.end());
    review.nodes = nodes_;
    return review;
}

}  // namespace hollmar
