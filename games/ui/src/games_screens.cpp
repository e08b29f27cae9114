/*
 * Puts the games list or one replay on the host widget and connects their hooks to the history,
 * the sounds, the file dialogs and the clipboard. Showing a screen builds a new widget, and
 * place() retires the one before it, so at most one is current. The list is read from the history
 * each time it is shown, which is how imports and removals become visible. listMessage_ carries a
 * text over to the next list built and is then cleared.
 */
#include "hollmar/games_ui/games_screens.h"

#include <QEvent>

#include "hollmar/art/piece_images.h"
#include "hollmar/games/games_commands.h"
#include "hollmar/games/pgn_writer.h"
#include "hollmar/style/layers.h"

namespace hollmar::gamesui {

GamesScreens::GamesScreens(GamesScreensDeps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {}

GamesScreens::~GamesScreens() {
    // The screens are children of the host and hold hooks that capture this object, so they must
    // not stay behind in use after it.
    clearCurrent();
}

// Hidden at once but deleted later, because this often runs inside a hook called by the very
// widget being retired.
void GamesScreens::clearCurrent() {
    if (current_) {
        current_->hide();
        current_->deleteLater();
    }
    current_ = nullptr;
}

void GamesScreens::place(QWidget* screen) {
    clearCurrent();
    current_ = screen;
    style::fillParent(screen);
    screen->show();
    screen->raise();
}

void GamesScreens::showList() {
    deps_.audio.unlock();
    ListHooks hooks;
    hooks.back = [this] { close(); };
    hooks.open = [this](const std::string& id) {
        deps_.audio.play("ui");
        // Recorded only when the replay really opened; an unknown id leaves the list as it is.
        if (showReplay(id)) replayFrom_ = "list";
    };
    hooks.openFile = [this] {
        deps_.audio.play("ui");
        // A missing dialog counts as a cancelled one: the empty path ends the action without a
        // message.
        const std::string path = deps_.askOpenPath ? deps_.askOpenPath() : std::string();
        if (!path.empty()) importFile(path);
    };
    hooks.paste = [this] {
        deps_.audio.play("ui");
        const std::string text = deps_.pasteText ? deps_.pasteText() : std::string();
        if (text.empty()) {
            listMessage_ = "The clipboard holds no text.";
            showList();
        } else {
            importText(text);
        }
    };
    hooks.exportAll = [this] {
        deps_.audio.play("ui");
        const std::string path =
            deps_.askSavePath ? deps_.askSavePath("hollmar-games.pgn") : std::string();
        if (path.empty()) return;
        listMessage_ = exportTo(path, "all") ? "Saved every game to " + path + "."
                                             : "The file could not be written.";
        showList();
    };
    // Called once for each damaged id while the list walks through its ids, so the list is not
    // rebuilt here. The queued connection made below does that once, when control is back in the
    // event loop.
    hooks.removeDamaged = [this](const std::string& id) { deps_.history.remove(id); };
    hooks.rowNote = deps_.rowNote;
    auto* list = new GamesList(deps_.kit, deps_.history.list(), std::move(hooks), &deps_.host);
    list->setMessage(QString::fromStdString(listMessage_));
    listMessage_.clear();
    // After "Remove them" the list is read again.
    for (auto* c : list->findChildren<style::ActionControl*>())
        if (c->action() == "removeDamaged")
            connect(
                c, &style::ActionControl::triggered, this, [this] { showList(); },
                Qt::QueuedConnection);
    list_ = list;
    replay_ = nullptr;
    place(list);
}

// The record is loaded before anything changes, so false means the current screen is still in
// place.
bool GamesScreens::showReplay(const std::string& id) {
    auto record = deps_.history.load(id);
    if (!record) return false;
    deps_.audio.unlock();
    ReplayHooks hooks;
    // Read now, before place() makes the replay current. The back and remove hooks keep the answer
    // to decide between a fresh list and closing.
    const bool fromList = screen() == Screen::List;
    hooks.back = [this, fromList] {
        deps_.audio.play("ui");
        if (fromList)
            showList();
        else
            close();
    };
    hooks.playFrom = [this](const std::string& fen, int level, int colour) {
        deps_.audio.play("ui");
        // The replay is closed before the new game is asked for, and it stays closed when that
        // returns false.
        close();
        return deps_.playFrom && deps_.playFrom(fen, level, colour);
    };
    hooks.copyPgn = [this](const std::string& pgn) {
        deps_.audio.play("ui");
        const bool ok = deps_.copyText && deps_.copyText(pgn);
        // replay_ is null once the replay has been closed or replaced, and then there is nowhere
        // to show the status.
        if (replay_) replay_->setStatus(ok ? "PGN copied." : "The clipboard could not be written.");
    };
    hooks.savePgn = [this](const std::string& pgn, const std::string& name) {
        deps_.audio.play("ui");
        const std::string path = deps_.askSavePath ? deps_.askSavePath(name) : std::string();
        if (path.empty()) return;
        const bool ok = games::writeTextFile(path, pgn);
        if (replay_) replay_->setStatus(ok ? "Saved." : "The file could not be written.");
    };
    hooks.remove = [this, fromList](const std::string& gameId) {
        deps_.audio.play("ui");
        deps_.history.remove(gameId);
        if (fromList)
            showList();
        else
            close();
    };
    hooks.pgnOf = deps_.pgnOf;
    // Without a source for the last choice, the chooser starts at level 1 and colour 0.
    hooks.level = deps_.lastLevel ? deps_.lastLevel() : 1;
    hooks.colour = deps_.lastColour ? deps_.lastColour() : 0;
    auto* screen = new ReplayScreen(
        deps_.kit, std::move(*record), deps_.theme ? deps_.theme() : THEMES.front(),
        deps_.coords ? deps_.coords() : true, std::move(hooks), &deps_.host);
    // The images may arrive after the screen is gone; the QPointer is null by then and the
    // callback does nothing.
    const QPointer<ReplayScreen> guard(screen);
    hollmar::loadPieceImages(deps_.pieceColors ? deps_.pieceColors() : PIECE_COLORS, screen,
                             [guard](PieceImages images) {
                                 if (guard) guard->setPieceImages(std::move(images));
                             });
    // Runs before the screen is placed, so that whatever is added is there when it is first shown.
    if (extendReplay) extendReplay(*screen);
    replay_ = screen;
    list_ = nullptr;
    place(screen);
    screen->setFocus(Qt::OtherFocusReason);
    return true;
}

void GamesScreens::close() {
    clearCurrent();
    list_ = nullptr;
    replay_ = nullptr;
}

// Compares current_ with the typed pointers, and a hidden widget counts as no screen.
GamesScreens::Screen GamesScreens::screen() const {
    if (!current_ || current_->isHidden()) return Screen::None;
    if (list_ && current_ == list_) return Screen::List;
    if (replay_ && current_ == replay_) return Screen::Replay;
    return Screen::None;
}

const char* GamesScreens::screenName(Screen s) {
    switch (s) {
        case Screen::List:
            return "games";
        case Screen::Replay:
            return "replay";
        default:
            return "none";
    }
}

std::string GamesScreens::importText(const std::string& text) {
    const games::ImportOutcome outcome =
        games::importPgn(deps_.history, text, deps_.clock.epochMs());
    listMessage_ = outcome.message();
    // Copied because showList() hands listMessage_ to the new list and clears it.
    const std::string message = listMessage_;
    showList();
    return message;
}

std::string GamesScreens::importFile(const std::string& path) {
    bool tooLarge = false;
    const auto text = games::readTextFile(path, &tooLarge);
    if (!text) {
        listMessage_ = tooLarge ? "The file is larger than 20 MB." : "The file could not be read.";
        const std::string message = listMessage_;
        showList();
        return message;
    }
    return importText(*text);
}

// The word "all" stands for the whole history; anything else is taken as a game's id. A pgnOf
// hook, when set, replaces the plain writer in both cases. False means an unknown id or a failed
// write.
bool GamesScreens::exportTo(const std::string& path, const std::string& id) {
    std::string text;
    if (id == "all") {
        text = games::allGamesPgn(deps_.history, deps_.pgnOf);
    } else {
        const auto record = deps_.history.load(id);
        if (!record) return false;
        text = deps_.pgnOf ? deps_.pgnOf(*record) : games::writePgn(*record);
    }
    return games::writeTextFile(path, text);
}

}  // namespace hollmar::gamesui
