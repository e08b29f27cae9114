#pragma once
// The kept games as the program wires them: the history in the per-user store, the keeper
// the game controller hands finished games to, the screens, and the debug commands. Made
// once with the controller; the menu's "Your games" and the result screen's "Replay" open
// its screens.
#include <QWidget>
#include <memory>

#include "hollmar/game/debug_commands.h"
#include "hollmar/game/game_controller.h"
#include "hollmar/games/finished_games.h"
#include "hollmar/games/game_history.h"
#include "hollmar/games/review_keeper.h"
#include "hollmar/games_ui/games_screens.h"
#include "hollmar/games_ui/review_view.h"

namespace hollmar::gamesui {

struct GamesFeatureDeps {
    style::StyleKit& kit;
    QWidget& host;
    KeyValueStore& store;
    const Clock& clock;
    SoundPort& audio;
    GameController& controller;
    // Reviews finished games in the background; null: no reviews.
    ReviewWorker* reviewWorker = nullptr;
    // Where the review worker's answers come back (needed with a worker).
    Scheduler* scheduler = nullptr;
};

class GamesFeature {
  public:
    explicit GamesFeature(GamesFeatureDeps deps);
    ~GamesFeature();
    // Holds references handed to the controller and the screens.
    GamesFeature(const GamesFeature&) = delete;
    GamesFeature& operator=(const GamesFeature&) = delete;

    games::GameHistory& history() { return history_; }
    games::FinishedGames& keeper() { return keeper_; }
    // Null without a review worker.
    games::ReviewKeeper* reviews() { return reviews_.get(); }
    // Queues the reviews the program's last close cut short (once, after the start).
    void resumeReviews();
    GamesScreens& screens() { return *screens_; }

    // "Your games" and "Replay".
    void openList() { screens_->showList(); }
    void replayLast();

    void addCommands(const AddGameCommand& add);

  private:
    void attachReview(ReplayScreen& screen);
    void reviewChanged(const std::string& id);
    ReviewShown shownFor(const games::GameRecord& record);
    std::pair<QString, QColor> rowNote(const games::GameRecord& record);
    std::string pgnOf(const games::GameRecord& record);

    GamesFeatureDeps deps_;
    games::GameHistory history_;
    games::FinishedGames keeper_;
    std::unique_ptr<games::ReviewKeeper> reviews_;
    // Judges the moves tried at a mistake ("Try again"), made at the first try: the player
    // waits for it, so it neither queues behind the reviews nor runs at low priority.
    std::unique_ptr<ReviewWorker> tryWorker_;
    std::unique_ptr<GamesScreens> screens_;
};

}  // namespace hollmar::gamesui
