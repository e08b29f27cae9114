/*
 * Joins the running game to the kept games, their reviews and the screens that show them. The
 * constructor fills a set of callbacks, hands them to the screens and then gives the controller
 * the keeper for its games. When the review keeper reports a change to a game, the open replay of
 * that game and the list are refreshed from what it holds at that moment. Without both a review
 * worker and a scheduler the review keeper stays null; each use checks for that, so games can
 * still be listed, replayed and exported without reviews.
 */
#include "hollmar/games_ui/games_feature.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <cmath>

#include "hollmar/games/games_commands.h"
#include "hollmar/games/pgn_writer.h"
#include "hollmar/games/review_notes.h"
#include "hollmar/games_ui/games_ui_commands.h"
#include "hollmar/review/win_chance.h"
#include "hollmar/style/palette.h"

namespace hollmar::gamesui {

GamesFeature::GamesFeature(GamesFeatureDeps deps)
    : deps_(deps), history_(deps.store), keeper_(history_, deps.clock) {
    // The callbacks below outlive this constructor. Capturing these local references by reference
    // binds to the controller and the host widget themselves, so both objects must live as long as
    // the screens do.
    GameController& game = deps_.controller;
    QWidget& host = deps_.host;
    GamesScreensDeps screens{deps_.kit, host, history_, deps_.audio, deps_.clock};
    // Read at each call rather than copied here, so a theme changed later is what the next caller
    // gets.
    screens.theme = [&game] { return game.view().theme; };
    screens.coords = [&game] { return game.save().settings.coords; };
    screens.pieceColors = [&game] { return game.state().currentPieceColors; };
    screens.playFrom = [&game](const std::string& fen, int level, int colour) {
        return game.playFrom(fen, level, colour);
    };
    screens.lastLevel = [&game] { return game.save().lastLevel; };
    screens.lastColour = [&game] { return game.save().lastColor; };
    screens.copyText = [](const std::string& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard) return false;
        clipboard->setText(QString::fromStdString(text));
        // setText reports no failure, so the text is read back and compared to find out whether
        // the clipboard took it.
        return clipboard->text() == QString::fromStdString(text);
    };
    screens.pasteText = [] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard ? clipboard->text().toStdString() : std::string();
    };
    // The system's own dialogs (the native ones on Windows).
    screens.askSavePath = [&host](const std::string& name) {
        return QFileDialog::getSaveFileName(&host, QStringLiteral("Save PGN"),
                                            QString::fromStdString(name),
                                            QStringLiteral("PGN files (*.pgn)"))
            .toStdString();
    };
    screens.askOpenPath = [&host] {
        return QFileDialog::getOpenFileName(&host, QStringLiteral("Open PGN"), QString(),
                                            QStringLiteral("PGN files (*.pgn);;All files (*)"))
            .toStdString();
    };
    screens.pgnOf = [this](const games::GameRecord& r) { return pgnOf(r); };
    // Both are needed: the worker runs the reviews of whole games, the scheduler is what
    // attachReview builds the second worker on, the one for tried moves.
    if (deps_.reviewWorker && deps_.scheduler) {
        reviews_ =
            std::make_unique<games::ReviewKeeper>(deps_.store, history_, *deps_.reviewWorker);
        reviews_->follow();
        reviews_->onChange([this](const std::string& id) { reviewChanged(id); });
        screens.rowNote = [this](const games::GameRecord& r) { return rowNote(r); };
    }
    // The struct is moved away here, so every callback, rowNote included, has to be set above this
    // line.
    screens_ = std::make_unique<GamesScreens>(std::move(screens));
    screens_->extendReplay = [this](ReplayScreen& screen) { attachReview(screen); };
    game.setGameKeeper(&keeper_);
}

void GamesFeature::resumeReviews() {
    if (reviews_) reviews_->resume();
}

// Adds the review's annotations when a finished or stored one is found. A record without an id is
// not looked up and is written plain.
std::string GamesFeature::pgnOf(const games::GameRecord& r) {
    const auto review = reviews_ && !r.id.empty() ? reviews_->reviewOf(r.id) : std::nullopt;
    return review ? games::writePgn(r, games::reviewAnnotations(r, *review)) : games::writePgn(r);
}

ReviewShown GamesFeature::shownFor(const games::GameRecord& record) {
    ReviewShown shown;
    // Taken from the worker even when there is no scheduler, so a file's scores are turned into
    // Win% with the same constant as the reviews.
    shown.winConstant =
        deps_.reviewWorker ? deps_.reviewWorker->options().winConstant : OUR_WIN_CONSTANT;
    if (record.imported()) {
        shown.fileEvals = games::evalsFromNotes(record);
        // One mark is pushed for each note, None included, so the marks keep the positions of the
        // notes. Where a note has several of these codes the last one decides: 6 then 4 gives
        // Blunder, 4 then 6 gives Inaccuracy; other codes leave the mark as it was.
        for (const games::MoveNote& note : record.notes) {
            Severity mark = Severity::None;
            for (const int nag : note.nags)
                mark = nag == 4   ? Severity::Blunder
                       : nag == 2 ? Severity::Mistake
                       : nag == 6 ? Severity::Inaccuracy
                                  : mark;
            shown.fileMarks.push_back(mark);
        }
    }
    if (!reviews_) return shown;
    shown.progress = reviews_->progressOf(record.id);
    // While a review is queued or running the stored one is not consulted. If nothing has been
    // found yet, review stays empty and the progress alone is shown.
    if (!shown.progress)
        shown.review = reviews_->reviewOf(record.id);
    else if (const GameReview* soFar = reviews_->soFarOf(record.id))
        shown.review = *soFar;  // the marks known so far, beside the progress
    // A record without an id cannot be requested, since the request loads the game from the
    // history by its id.
    shown.canRequest = !record.id.empty() && !shown.review && !shown.progress;
    shown.canTry = !shown.progress;
    shown.inaccuracy = deps_.reviewWorker->options().thresholds.inaccuracy;
    return shown;
}

void GamesFeature::attachReview(ReplayScreen& screen) {
    const std::string id = screen.record().id;
    ReviewView::Hooks hooks;
    if (reviews_) {
        // Holds the id, not the record or the screen: the game is loaded afresh at the press, and
        // if it is gone by then nothing is requested.
        hooks.request = [this, id] {
            deps_.audio.play("ui");
            if (const auto record = history_.load(id)) reviews_->request(*record);
        };
        hooks.judge = [this](const std::string& fen, const std::string& uci,
                             std::function<void(std::optional<MoveReview>)> done) {
            // Made at the first try and kept for later ones. Being a worker of its own, it does
            // not put a tried move behind the whole games given to the other worker, and it copies
            // that worker's options so both judge by the same measure.
            if (!tryWorker_) {
                ReviewWorker::Options options;
                options.review = deps_.reviewWorker->options();
                options.lowPriority = false;
                tryWorker_ = std::make_unique<ReviewWorker>(*deps_.scheduler, options);
            }
            // A tried move is judged as a game of one move that starts at the given position, so
            // the front of the resulting moves is the verdict on it. A result without moves is
            // passed on as nothing.
            ReviewInput input;
            input.startFen = fen;
            input.moves = {uci};
            tryWorker_->enqueue(fen + " " + uci, std::move(input),
                                [done](const GameReview& review) {
                                    if (review.moves.empty())
                                        done(std::nullopt);
                                    else
                                        done(review.moves.front());
                                });
        };
    }
    // Attached even without reviews, with both hooks empty: an imported game can then still show
    // the scores and marks from its file, and shownFor leaves the review and try offers off.
    auto* view = new ReviewView(deps_.kit, screen, std::move(hooks));
    view->show(shownFor(screen.record()));
}

void GamesFeature::reviewChanged(const std::string& id) {
    // The replay may be closed or showing another game; then only the list is repainted. The view
    // is found by its object name, which has to match this string.
    if (ReplayScreen* replay = screens_->replay(); replay && replay->record().id == id) {
        if (auto* view = replay->findChild<ReviewView*>(QStringLiteral("reviewView")))
            view->show(shownFor(replay->record()));
    }
    if (GamesList* list = screens_->list()) list->view()->viewport()->update();
}

std::pair<QString, QColor> GamesFeature::rowNote(const games::GameRecord& r) {
    if (!reviews_ || r.id.empty()) return {};
    auto counts = [](const SideSummary& s) {
        QString out;
        if (s.blunders) out += QStringLiteral(" %1??").arg(s.blunders);
        if (s.mistakes) out += QStringLiteral(" %1?").arg(s.mistakes);
        if (s.inaccuracies) out += QStringLiteral(" %1?!").arg(s.inaccuracies);
        return out;
    };
    // Inaccuracies do not change the colour; a side with nothing worse keeps the one passed in.
    auto worst = [](const SideSummary& s, QColor otherwise) {
        return s.blunders   ? severityColour(Severity::Blunder)
               : s.mistakes ? severityColour(Severity::Mistake)
                            : otherwise;
    };
    // Against the computer the player's own side; otherwise both.
    const bool ai = r.mode == "ai";
    if (const auto progress = reviews_->progressOf(r.id)) {
        // Whole percent, rounded down and held at 99 while the review is still listed as in
        // progress: 7 of 40 gives 17, 40 of 40 gives 99. Anything under one percent, such as 1 of
        // 200, reads as waiting.
        const int pct =
            progress->second > 0 ? std::min(99, progress->first * 100 / progress->second) : 0;
        QString text =
            pct > 0 ? QStringLiteral("Reviewing… %1%").arg(pct) : QStringLiteral("Review waiting");
        QColor colour = style::palette::muted;
        // The marks found so far beside it.
        if (const GameReview* soFar = reviews_->soFarOf(r.id)) {
            if (ai) {
                const SideSummary& own = r.color == 1 ? soFar->black : soFar->white;
                if (!counts(own).isEmpty()) text += QStringLiteral(" ·") + counts(own);
                colour = worst(own, colour);
            } else {
                const QString white = counts(soFar->white);
                const QString black = counts(soFar->black);
                if (!white.isEmpty() || !black.isEmpty())
                    text += QStringLiteral(" · W%1 · B%2")
                                .arg(white.isEmpty() ? QStringLiteral(" –") : white,
                                     black.isEmpty() ? QStringLiteral(" –") : black);
            }
        }
        return {text, colour};
    }
    const auto summary = reviews_->summaryOf(r.id);
    if (!summary) return {};
    if (ai) {
        const SideSummary& own = r.color == 1 ? summary->black : summary->white;
        const QColor colour = worst(own, style::palette::gold);
        return {
            QStringLiteral("Accuracy %1%2").arg(int(std::lround(own.accuracy))).arg(counts(own)),
            colour};
    }
    return {QStringLiteral("Accuracy W %1%2 · B %3%4")
                .arg(int(std::lround(summary->white.accuracy)))
                .arg(counts(summary->white))
                .arg(int(std::lround(summary->black.accuracy)))
                .arg(counts(summary->black)),
            style::palette::gold};
}

GamesFeature::~GamesFeature() {
    // The controller holds a pointer to keeper_, a member that is destroyed after this body, so it
    // is cleared first.
    deps_.controller.setGameKeeper(nullptr);
}

void GamesFeature::replayLast() {
    if (!keeper_.lastId().empty()) screens_->showReplay(keeper_.lastId());
}

void GamesFeature::addCommands(const AddGameCommand& add) {
    games::addGamesCommands(add, history_, deps_.clock,
                            [this](const games::GameRecord& r) { return pgnOf(r); });
    // games.review <id|last>: asks for a game's review (as "Review this game" does) and
    // answers its state; games.reviewed <id|last>: the state alone (waiting, progress, each
    // side's accuracy and counts, every move's class, mark, better move and words).
    auto state = [this](const std::string& id) {
        using nlohmann::json;
        json out{{"id", id}};
        if (!reviews_) return json{{"error", "no review worker"}};
        const auto progress = reviews_->progressOf(id);
        out["waiting"] = progress.has_value();
        out["progress"] = progress ? json::array({progress->first, progress->second}) : json();
        // A game being reviewed again answers "reviewed" false until its progress ends, even if an
        // older review is stored.
        const auto review = progress ? std::nullopt : reviews_->reviewOf(id);
        out["reviewed"] = review.has_value();
        // The marks found so far of a review under way (from the first move scored).
        if (const GameReview* soFar = progress ? reviews_->soFarOf(id) : nullptr) {
            // Begins at the first move already judged: with knownFrom 30 in a game of 40 moves
            // there are ten marks, the first for index 30. "from" lets the reader place them.
            json marks = json::array();
            for (std::size_t i = static_cast<std::size_t>(soFar->knownFrom);
                 i < soFar->moves.size(); ++i)
                marks.push_back(std::string(severityMark(soFar->moves[i].severity)));
            out["soFar"] = {{"from", soFar->knownFrom}, {"marks", marks}};
        }
        if (review) {
            auto side = [](const SideSummary& s) {
                return json{{"accuracy", s.accuracy},
                            {"inaccuracies", s.inaccuracies},
                            {"mistakes", s.mistakes},
                            {"blunders", s.blunders}};
            };
            out["white"] = side(review->white);
            out["black"] = side(review->black);
            out["keyMoments"] = review->keyMoments;
            json moves = json::array();
            for (const MoveReview& m : review->moves)
                moves.push_back({{"san", m.san},
                                 {"class", std::string(className(m.cls))},
                                 {"mark", std::string(severityMark(m.severity))},
                                 {"after", evalText(m.after)},
                                 {"better", m.better},
                                 {"sentence", m.sentence}});
            out["moves"] = moves;
        }
        // A game that cannot be loaded is replaced by an empty record, so rowNote is always given
        // something to work on.
        out["row"] = rowNote(history_.load(id).value_or(games::GameRecord{})).first.toStdString();
        return out;
    };
    auto idOf = [this](const nlohmann::json& request) {
        std::string id = request.value("arg", std::string());
        if (id == "last") id = keeper_.lastId();
        return id;
    };
    // The handler takes copies of state and idOf, since both are locals that end with addCommands.
    // They still hold this, so the commands must not run once the feature is destroyed.
    add("games.review", [this, state, idOf](const nlohmann::json& request) {
        const std::string id = idOf(request);
        const auto record = history_.load(id);
        if (!record) return nlohmann::json{{"error", "no such game: " + id}};
        if (reviews_) reviews_->request(*record);
        return state(id);
    });
    add("games.reviewed", [this, state, idOf](const nlohmann::json& request) {
        const std::string id = idOf(request);
        if (!history_.load(id)) return nlohmann::json{{"error", "no such game: " + id}};
        return state(id);
    });
    // Passed as a function because the last kept id changes as games are played after the commands
    // are added.
    addGamesScreenCommands(add, *screens_, [this] { return keeper_.lastId(); });
}

}  // namespace hollmar::gamesui
