/*
 * Offers the list and replay screens as named commands that answer in JSON. The handlers call the
 * same public methods as the rest of the program and then describe the screen that is showing, so
 * a caller sees the effect of its command in the reply. A request that can't be carried out gets
 * an object with an "error" text instead. All handlers share a guarded pointer, since they may be
 * kept longer than the screens.
 */
#include "hollmar/games_ui/games_ui_commands.h"

#include <QApplication>
#include <QKeyEvent>

#include "hollmar/games/games_commands.h"
#include "hollmar/games_ui/review_view.h"
#include "hollmar/style/action_control.h"

namespace hollmar::gamesui {
namespace {

using nlohmann::json;

// Gives the action and argument that games.press takes, and whether the control is enabled.
json controlsOf(const std::vector<style::ActionControl*>& controls) {
    json out = json::array();
    for (const auto* c : controls)
        out.push_back({{"action", c->action().toStdString()},
                       {"argument", c->argument().toStdString()},
                       {"enabled", c->isEnabled()}});
    return out;
}

json textsOf(const QStringList& texts) {
    json out = json::array();
    for (const QString& t : texts) out.push_back(t.toStdString());
    return out;
}

}  // namespace

// "screen" is present in every description; the other keys depend on its value. screen() is asked
// first because list() and replay() are dereferenced only for the screen it names.
json describeScreens(const GamesScreens& screens) {
    const auto s = screens.screen();
    json out{{"screen", GamesScreens::screenName(s)}};
    if (s == GamesScreens::Screen::List) {
        const GamesList& list = *screens.list();
        json rows = json::array();
        for (const auto& r : list.games()) {
            json row = games::describeGame(r);
            // The note is not part of describeGame(), so it is added to each row here.
            row["review"] = list.noteOf(r).toStdString();
            rows.push_back(std::move(row));
        }
        out["rows"] = rows;
        out["damaged"] = list.damaged();
        out["message"] = list.message().toStdString();
        out["texts"] = textsOf(list.texts());
        out["controls"] = controlsOf(list.controls());
    } else if (s == GamesScreens::Screen::Replay) {
        const ReplayScreen& r = *screens.replay();
        out["id"] = r.record().id;
        out["ply"] = r.ply();
        out["plies"] = r.plies();
        out["san"] = r.san();
        out["fen"] = r.position().fen();
        // board() is not const, hence the cast; the view is only read here.
        const BoardView& view = const_cast<ReplayScreen&>(r).board();
        // A move of 0 means that none led to this position, and it is reported as an empty text.
        out["lastMove"] = view.lastMove ? Position::uci(view.lastMove) : std::string();
        // "fen" is the game's position at the current ply, while this is what is drawn. The two
        // differ once a move has been tried.
        out["boardFen"] = view.pos ? view.pos->fen() : std::string();  // a try's board too
        out["flipped"] = view.flipped;
        out["opening"] = r.openingLine();
        out["choosing"] = r.choosing();
        out["status"] = r.status().toStdString();
        out["focused"] = r.hasFocus();
        out["texts"] = textsOf(r.texts());
        out["controls"] = controlsOf(r.controls());
        // The review part is looked up by its object name, and the "review" key is left out when
        // the screen has none.
        if (const auto* review = r.findChild<ReviewView*>(QStringLiteral("reviewView")))
            out["review"] = review->describe();
    }
    return out;
}

void addGamesScreenCommands(const AddGameCommand& add, GamesScreens& screens,
                            std::function<std::string()> lastKept) {
    const QPointer<GamesScreens> guard(&screens);
    // Captured by value in the handlers below, so each holds its own copy of the guard and does
    // not depend on this function's locals.
    auto view = [guard] { return guard ? describeScreens(*guard) : json{{"error", "no screens"}}; };
    add("games.open", [guard, view](const json&) {
        if (guard) guard->showList();
        return view();
    });
    add("games.view", [view](const json&) { return view(); });
    add("games.close", [guard, view](const json&) {
        if (guard) guard->close();
        return view();
    });
    add("games.replay", [guard, view, lastKept](const json& request) {
        std::string id = request.value("arg", std::string());
        // "last" becomes the id that lastKept() returns; without that function the word is looked
        // up as an ordinary id.
        if (id == "last" && lastKept) id = lastKept();
        if (!guard || !guard->showReplay(id)) return json{{"error", "no such game: " + id}};
        return view();
    });
    add("games.step", [guard, view](const json& request) {
        if (!guard || !guard->replay()) return json{{"error", "no replay is shown"}};
        ReplayScreen& r = *guard->replay();
        const std::string how = request.value("arg", std::string());
        if (how == "first")
            r.setPly(0);
        else if (how == "back")
            r.step(-1);
        else if (how == "forward")
            r.step(1);
        else if (how == "last")
            r.setPly(r.plies());
        else {
            // Anything else must be a whole number. setPly() limits it to the game, so "999" in a
            // game of 40 plies shows ply 40. An empty argument fails the conversion and gets the
            // usage text.
            bool ok = false;
            const int ply = QString::fromStdString(how).toInt(&ok);
            if (!ok) return json{{"error", "usage: games.step <first|back|forward|last|ply>"}};
            r.setPly(ply);
        }
        return view();
    });
    add("games.key", [guard, view](const json& request) {
        if (!guard || !guard->replay()) return json{{"error", "no replay is shown"}};
        const std::string name = request.value("arg", std::string());
        const int key = name == "left"    ? Qt::Key_Left
                        : name == "right" ? Qt::Key_Right
                        : name == "home"  ? Qt::Key_Home
                        : name == "end"   ? Qt::Key_End
                                          : 0;
        // Key 0 marks a name that is not in the table above.
        if (!key) return json{{"error", "usage: games.key <left|right|home|end>"}};
        // To the widget that has the keyboard, as a key press would go.
        QWidget* target = QApplication::focusWidget();
        // With no focused widget, as when the window is inactive, the key goes to the replay
        // itself.
        if (!target) target = guard->replay();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent() delivers at once, so the description below already shows the new ply; a
        // posted event would come too late for it.
        QCoreApplication::sendEvent(target, &press);
        return view();
    });
    add("games.try", [guard, view](const json& request) {
        if (!guard || !guard->replay()) return json{{"error", "no replay is shown"}};
        const std::string uci = request.value("arg", std::string());
        // Fails when no try is running, when its move has already been made, or when the move does
        // not fit the position.
        if (!guard->replay()->tryMove(uci)) return json{{"error", "the board takes no " + uci}};
        return view();
    });
    add("games.press", [guard, view](const json& request) {
        if (!guard) return json{{"error", "no screens"}};
        const QString arg = QString::fromStdString(request.value("arg", std::string())).trimmed();
        // Split at the first space: "step forward" is action "step" with argument "forward". An
        // argument may itself hold spaces, as everything after the first one is kept.
        const QString action = arg.section(' ', 0, 0);
        const QString argument = arg.section(' ', 1);
        bool done = false;
        if (guard->screen() == GamesScreens::Screen::List)
            done = guard->list()->press(action, argument);
        if (guard->screen() == GamesScreens::Screen::Replay)
            done = guard->replay()->press(action, argument);
        if (!done) return json{{"error", "no such control: " + arg.toStdString()}};
        return view();
    });
}

}  // namespace hollmar::gamesui
