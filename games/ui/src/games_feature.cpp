#include "hollmar/games_ui/games_feature.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>

#include "hollmar/games/games_commands.h"
#include "hollmar/games_ui/games_ui_commands.h"

namespace hollmar::gamesui {

GamesFeature::GamesFeature(GamesFeatureDeps deps)
    : deps_(deps), history_(deps.store), keeper_(history_, deps.clock) {
    GameController& game = deps_.controller;
    QWidget& host = deps_.host;
    GamesScreensDeps screens{deps_.kit, host, history_, deps_.audio, deps_.clock};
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
    screens_ = std::make_unique<GamesScreens>(std::move(screens));
    game.setGameKeeper(&keeper_);
}

GamesFeature::~GamesFeature() {
    deps_.controller.setGameKeeper(nullptr);
}

void GamesFeature::replayLast() {
    if (!keeper_.lastId().empty()) screens_->showReplay(keeper_.lastId());
}

void GamesFeature::addCommands(const AddGameCommand& add) {
    games::addGamesCommands(add, history_, deps_.clock);
    addGamesScreenCommands(add, *screens_, [this] { return keeper_.lastId(); });
}

}  // namespace hollmar::gamesui
