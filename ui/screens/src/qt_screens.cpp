/*
 * Builds the game's menu, setup, puzzle, board, help, settings, pause, promotion and result
 * screens, and steers the HUD and toasts that share the host widget with them. A show method fills
 * a new ScreenFrame, ties its controls to an action name and argument with wire(), and passes the
 * frame to the panel layer through show(). A triggered control comes back through press(), which
 * plays a sound, to perform(), which opens another screen, changes the save record or calls the
 * game through act_. The save record is shared with the game by reference, and screens read it
 * only while being built, so a change shows once the screen is built again. screen(), controls()
 * and texts() report what is up at the moment.
 */
#include "hollmar/screens/qt_screens.h"

#include <QEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>

#include "hollmar/game/puzzles.h"
#include "hollmar/game/board_theme.h"
#include "hollmar/engine/levels.h"
#include "hollmar/resources/resources.h"
#include "hollmar/screens/screen_texts.h"
#include "hollmar/style/elements.h"
#include "hollmar/style/frame.h"
#include "hollmar/style/palette.h"
#include "hollmar/style/visible.h"

namespace hollmar {

using style::Backdrop;
using style::Button;
using style::ScreenFrame;
using style::StyledText;
using style::TextStyle;

namespace {

// Passes the length along with the pointer, because a string_view need not end in a null byte.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Takes the style by value, so the caller's style keeps its own alignment.
TextStyle centred(TextStyle s) {
    s.align = Qt::AlignHCenter;
    return s;
}

std::vector<style::TextRun> toRuns(const std::vector<Phrase>& runs) {
    std::vector<style::TextRun> out;
    for (const Phrase& r : runs) out.emplace_back(qs(r.text), r.bold);
    return out;
}

// The maker's mark from the packaged resources, at twice the 36 × 17 it is drawn at.
QImage packagedMark() {
    QImage img(72, 34, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const auto svg = loadResource("/orvane-mark.svg");
    // A missing resource and an SVG that does not parse both end in a fully transparent image of
    // the full size, so callers never get a null image from here.
    if (!svg) return img;
    QSvgRenderer renderer(QByteArray::fromStdString(svg->bytes));
    if (renderer.isValid()) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p);
    }
    return img;
}

// Calls a function whenever the watched object is resized. Qt sends the resize event after the
// widget has taken its new geometry, so the function can read the new width straight from the
// widget. The filter returns false so that the widget still handles the event itself.
class ResizeWatcher : public QObject {
  public:
    ResizeWatcher(QObject* parent, std::function<void()> fn)
        : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) fn_();
        return false;
    }

  private:
    std::function<void()> fn_;
};

// Keeps presses that no control took inside the panel layer: without it they would travel
// on to the window's content, the board, behind a screen that covers it.
class InputSink : public QObject {
  public:
    using QObject::QObject;
    // Key, focus, paint and other events fall to the default branch and go on as usual; only
    // pointer, wheel, touch and tablet input stops here.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletMove:
            case QEvent::TabletRelease:
                // Accepting matters as well as returning true: Qt offers an ignored mouse or wheel
                // event to the parent widget next, which here is the host with the board.
                e->accept();
                return true;
            default:
                return false;
        }
    }
};

// What lies below the panel layer: the host's own painting (the board's surface) and its
// children stacked under the layer (the HUD, the toasts).
QImage grabBelow(QWidget& host, QWidget* layer) {
    // A host with no size yet would give a null image, which QPainter cannot paint on, so the
    // image is at least 1 × 1.
    QImage img(host.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    img.fill(style::palette::bg);
    QPainter p(&img);
    // With no render flags the host paints only itself. DrawChildren here would also draw the
    // panel layer, which would then appear in its own backdrop. The window background is left out
    // as well, which is why the image is filled first.
    host.render(&p, QPoint(), QRegion(), QWidget::RenderFlags());
    for (QObject* o : host.children()) {
        // Stopping here, rather than skipping the layer, also leaves out whatever is stacked above
        // it.
        if (o == layer) break;  // children are in stacking order, bottom first
        auto* w = qobject_cast<QWidget*>(o);
        // A child that is a window of its own has a position on the screen, not inside the host,
        // so it has no place in this image.
        if (!w || !w->isVisible() || w->isWindow()) continue;
        w->render(&p, w->pos(), QRegion(), QWidget::DrawChildren);
    }
    return img;
}

// The texts a widget of the kit shows, or those noted on it as its accessible name and
// description.
void collectTexts(QWidget* w, QWidget* root, QStringList& out) {
    // A hidden widget takes its whole subtree with it, so the text of an unused ScreenSlot is not
    // listed.
    if (!w->isVisibleTo(root)) return;
    auto add = [&out](const QString& s) {
        if (!s.isEmpty()) out << s;
    };
    // The kinds tested here return before the generic part at the end, so neither their children
    // nor their accessible description are read and a text is not listed twice. A new kind of text
    // widget needs a branch of its own or an accessible name to be found.
    if (auto* t = qobject_cast<StyledText*>(w)) {
        add(t->text());
        return;
    }
    if (auto* b = qobject_cast<Button*>(w)) {
        add(b->label());
        add(b->secondLine());
        // An accessible name equal to the label would repeat it, so it is passed on as an empty
        // string, which add() drops.
        add(b->accessibleName() != b->label() ? b->accessibleName() : QString());
        return;
    }
    if (auto* p = qobject_cast<style::Pill*>(w)) {
        add(p->text());
        return;
    }
    if (auto* s = qobject_cast<style::SwitchRow*>(w)) {
        add(s->label());
        return;
    }
    if (auto* t = qobject_cast<style::TitleBlock*>(w)) {
        add(t->title());
        add(t->status());
        return;
    }
    add(w->accessibleName());
    add(w->accessibleDescription());
    // Goes depth first, each widget's own texts ahead of those of its children.
    for (QObject* o : w->children())
        if (auto* child = qobject_cast<QWidget*>(o)) collectTexts(child, root, out);
}

}  // namespace

// ---- ScreenSlot -------------------------------------------------------------------------

ScreenSlot::ScreenSlot(QWidget* parent) : QWidget(parent) {
    // add() casts layout() back to ColumnLayout without a check, so the slot must keep this layout
    // for its whole life.
    new style::ColumnLayout(this, ScreenFrame::GAP);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // Hidden until add() brings the first widget.
    hide();
}

void ScreenSlot::add(QWidget* w) {
    static_cast<style::ColumnLayout*>(layout())->addWidget(w);
    // Both calls are needed: the widget may arrive after the slot is already on screen, and the
    // slot itself is hidden until it has content.
    w->show();
    show();
}

bool ScreenSlot::isEmpty() const {
    return layout()->count() == 0;
}

// ---- QtScreens --------------------------------------------------------------------------

QtScreens::QtScreens(ScreensDeps deps, SaveRecord& save, Act& act)
    : deps_(std::move(deps)),
      save_(save),
      act_(act),
      level_(std::clamp(save.lastLevel, 0, LEVEL_COUNT - 1)),
      color_(std::clamp(save.lastColor, 0, 2)) {
    // The saved level and colour were clamped above, so a record with lastColor 7 starts out as 2
    // instead of leaving the setup screen with nothing selected.
    mark_ = deps_.mark.isNull() ? packagedMark() : deps_.mark;
    // The order of creation sets the stacking among the host's children: the HUD first, then the
    // toasts, then the panel layer over both. grabBelow() depends on it, since it stops at the
    // layer and paints only what was stacked before it.
    hud_ = std::make_unique<HudLayer>(deps_.kit, deps_.host, pictures_,
                                      [this](style::ActionControl* c) { wire(c); });
    toasts_ = new style::ToastColumn(deps_.kit, &deps_.host);
    panel_ = new style::PanelLayer(deps_.kit, &deps_.host);
    // The sink is a child of the layer it filters, so it is destroyed with it.
    panel_->installEventFilter(new InputSink(panel_));
    panel_->grabBehind = [this] { return grabBelow(deps_.host, panel_); };
    // Only the menu has parts that follow the window width, hence the null checks for the times
    // when another screen is up. The rest of the layout is not touched from here.
    resizeWatcher_ = new ResizeWatcher(panel_, [this] {
        if (logo_) logo_->setReferenceWidth(deps_.host.width());
        if (smallRow_) smallRow_->setColumns(smallMenuColumns(deps_.host.width()));
    });
    deps_.host.installEventFilter(resizeWatcher_);
}

QtScreens::~QtScreens() {
    // The filter comes off before anything is deleted, so a resize of the host during teardown
    // cannot run the callback on members that are going away. The panel and HUD must go here too,
    // because their controls hold callbacks that point to this object.
    if (resizeWatcher_) deps_.host.removeEventFilter(resizeWatcher_);
    delete panel_.data();
    delete toasts_.data();
    hud_.reset();
}

void QtScreens::wire(style::ActionControl* control, const QString& action,
                     const QString& argument) {
    // A null action keeps the action the control already carries. The HUD's callback passes just
    // the control, while the screens name the action and often an argument.
    if (!action.isNull()) control->setAction(action, argument);
    // Captures this, so a wired control must not be triggered after QtScreens is gone.
    control->onTrigger = [this](const QString& a, const QString& arg) { press(a, arg); };
}

// The common last step of the screen builders. Pointers to the logo and the reset button are
// dropped when another screen takes over, so neither a window resize nor a press on reset reaches
// into a frame that has been replaced.
void QtScreens::show(ScreenFrame* frame, Backdrop backdrop, Screen screen) {
    if (screen != Screen::Menu) logo_ = nullptr;
    if (screen != Screen::Settings) resetButton_ = nullptr;
    screen_ = screen;
    panel_->showScreen(frame, backdrop);
}

// Adds the top row and returns the same frame, so a builder can create and open its frame in one
// expression. The optional widget on the right is the count of solved puzzles on the puzzle
// screen. Back sends the menu action, so it goes through act_ like any other way to the menu.
ScreenFrame* QtScreens::backRow(ScreenFrame* frame, QWidget* right) {
    auto* top = new style::TopRow;
    auto* back = new Button(deps_.kit, QStringLiteral("← Back"), style::Small | style::Outline);
    wire(back, QStringLiteral("menu"));
    top->addLeft(back);
    if (right) top->addRight(right);
    frame->addWidget(top);
    return frame;
}

// ---- main menu ----

int QtScreens::smallMenuColumns(int windowWidth) {
    const QMargins m = ScreenFrame::MARGINS;
    const int column = std::min(windowWidth, ScreenFrame::MAX_WIDTH) - m.left() - m.right();
    // Four buttons have three gaps of 8 between them, so four columns need 4 × SMALL_MENU_COLUMN +
    // 24 after the margins, and one pixel less gives two columns. The 8 has to stay equal to the
    // gap of the small TileGrid in showMenu(). Three columns are never used, as they would leave
    // the fourth button alone on a row.
    return column >= 4 * SMALL_MENU_COLUMN + 3 * 8 ? 4 : 2;
}

// Builds the menu from the save record as it is now. An empty resumeText means there is no game to
// go on with, and the Continue button is left out.
void QtScreens::showMenu(const std::string& resumeText) {
    hud_->hide();
    style::StyleKit& kit = deps_.kit;
    auto* frame = new ScreenFrame;

    auto* top = new style::TopRow;
    auto* brand = new style::BrandLine(kit, mark_);
    brand->setAccessibleName(QStringLiteral("a orvane game"));
    wire(brand, QStringLiteral("site"));
    top->addLeft(brand);
    auto* wins = new style::Pill(kit, QString::number(totalWins(save_)), true,
                                 pictures_.get('k', false, 20));
    top->addRight(wins);
    frame->addWidget(top);

    frame->addStretch();
    auto* logo = new style::LogoText(kit, QStringLiteral("hollmar"));
    logo->setAccessibleName(QStringLiteral("hollmar"));
    logo->setReferenceWidth(deps_.host.width());
    frame->addWidget(logo);
    frame->addWidget(new StyledText(kit, QStringLiteral("Chess"), style::subtitleStyle()));
    frame->addWidget(
        new StyledText(kit, QStringLiteral("Play, learn, checkmate."), style::tagLineStyle()));
    frame->addWidget(
        new style::PieceStage(kit, {pictures_.get('n', false, 64), pictures_.get('k', false, 84),
                                    pictures_.get('q', true, 64)}));
    // Both the callback and the widget it returns are optional; without either the menu has no
    // bar.
    if (deps_.menuBar)
        if (QWidget* bar = deps_.menuBar()) frame->addWidget(bar);

    if (!resumeText.empty()) {
        auto* cont = new Button(kit, QStringLiteral("Continue"), style::Large | style::Gold);
        cont->setSecondLine(QString::fromStdString(resumeText));
        wire(cont, QStringLiteral("resume"));
        frame->addWidget(cont);
    }
    // Just one button on the menu is large and gold: Continue when there is a game to resume,
    // otherwise this one.
    auto* play = new Button(kit, QStringLiteral("Play the computer"),
                            resumeText.empty() ? style::Large | style::Gold : style::Plain);
    play->setSecondLine(QStringLiteral("8 levels, from Rookie to Champion"));
    wire(play, QStringLiteral("setup"));
    frame->addWidget(play);

    auto* two = new style::TileGrid(10);
    two->setColumns(2);
    auto* puzzles = new Button(kit, QStringLiteral("Puzzles"), style::Blue);
    puzzles->setSecondLine(
        QStringLiteral("%1 / %2 solved").arg(solvedCount(save_)).arg(puzzleTotal()));
    puzzles->setLabelPx(16);
    wire(puzzles, QStringLiteral("puzzles"));
    // Worked out once, so that the text and the done mark of the daily button speak of the same
    // day even if midnight passes between the two calls.
    const std::string today = todayKey(deps_.clock);
    auto* daily = new Button(kit, QStringLiteral("Daily puzzle"), style::Orange);
    daily->setSecondLine(qs(dailyLine(save_.daily, today)));
    daily->setDone(dailyDone(save_.daily, today));
    daily->setLabelPx(16);
    wire(daily, QStringLiteral("daily"));
    two->addTile(puzzles);
    two->addTile(daily);
    frame->addWidget(two);

    auto* friendButton = new Button(kit, QStringLiteral("Play a friend"));
    friendButton->setSecondLine(QStringLiteral("Two players, one device"));
    wire(friendButton, QStringLiteral("friend"));
    frame->addWidget(friendButton);

    // The small buttons: one row of four where they fit, else two rows of two.
    auto* small = new style::TileGrid(8);
    small->setColumns(smallMenuColumns(deps_.host.width()));
    // Kept so that the resize watcher can switch between four and two columns while the menu is
    // up.
    smallRow_ = small;
    // Pairs of label and action. The second string must match a branch in perform(); one that
    // matches none would play the press sound and do nothing else.
    const std::pair<const char*, const char*> smallButtons[] = {{"Your games", "games"},
                                                                {"How to play", "how"},
                                                                {"Boards", "themes"},
                                                                {"Settings", "settings"}};
    for (const auto& [label, action] : smallButtons) {
        auto* b = new Button(kit, QString::fromUtf8(label), style::Small | style::Outline);
        wire(b, QString::fromUtf8(action));
        small->addTile(b);
    }
    frame->addWidget(small);
    frame->addStretch();
    frame->addWidget(new StyledText(
        kit, QStringLiteral("Free to play. Fair to play. No ads, ever."), style::footerStyle()));
    logo_ = logo;
    show(frame, Backdrop::Menu, Screen::Menu);
}

// ---- setup ----

void QtScreens::showSetup() {
    // Runs again after each pick of a level or colour, since the selected marks are set from
    // level_ and color_ only while the rows are created.
    style::StyleKit& kit = deps_.kit;
    auto* frame = backRow(new ScreenFrame);
    frame->addWidget(
        new StyledText(kit, QStringLiteral("Play the computer"), style::headingStyle()));
    auto* list = new style::Stack(6);
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        const QString name = qs(LEVELS[std::size_t(i)].name);
        const QString line = qs(levelLine(save_, i));
        // Players see levels counted from 1, while the action carries the index from 0: the row
        // marked 1 sends lvl with argument 0.
        auto* row = new style::LevelRow(kit, i + 1, name, line, levelWon(save_, i), i == level_);
        row->setAccessibleName(name);
        row->setAccessibleDescription(line);
        wire(row, QStringLiteral("lvl"), QString::number(i));
        list->addWidget(row);
    }
    frame->addWidget(list);
    frame->addWidget(new StyledText(kit, QStringLiteral("You play"), style::subStyle()));
    auto* colours = new style::TileGrid(8);
    colours->setColumns(3);
    for (const ColourChoiceText& choice : COLOUR_CHOICES) {
        std::vector<QImage> kings;
        // Colour 0 shows the white king, 1 the black king, and 2 passes both tests and shows the
        // two together.
        if (choice.colour != 1) kings.push_back(pictures_.get('k', false, 40));
        if (choice.colour != 0) kings.push_back(pictures_.get('k', true, 40));
        auto* c = new style::ColorChoice(kit, kings, qs(choice.word), choice.colour == color_);
        c->setAccessibleName(qs(choice.word));
        wire(c, QStringLiteral("color"), QString::number(choice.colour));
        colours->addTile(c);
    }
    frame->addWidget(colours);
    auto* start = new Button(kit, QStringLiteral("Start game"), style::Large | style::Gold);
    // Carries no argument; perform() takes the picks from level_ and color_.
    wire(start, QStringLiteral("start"));
    frame->addWidget(start);
    show(frame, Backdrop::None, Screen::Setup);
}

// ---- puzzle browser ----

void QtScreens::showPuzzles(int set) {
    style::StyleKit& kit = deps_.kit;
    // An index out of range goes to the nearest set, which also needs SETS to hold at least one.
    // The result stays in set_, so a later puzzles action without an argument comes back to the
    // same set.
    set_ = std::clamp(set, 0, int(SETS.size()) - 1);
    auto* pill = new style::Pill(kit, QStringLiteral("%1 solved").arg(solvedCount(save_)));
    auto* frame = backRow(new ScreenFrame, pill);
    frame->addWidget(new StyledText(kit, QStringLiteral("Puzzles"), style::headingStyle()));
    std::vector<QWidget*> tabs;
    for (int s = 0; s < int(SETS.size()); ++s) {
        auto* tab = new style::Tab(kit, qs(SET_NAMES[std::size_t(s)]), s == set_);
        tab->setAccessibleName(qs(SET_NAMES[std::size_t(s)]));
        // A tab sends the same action as the menu's Puzzles button, but with its index, so
        // changing tabs builds the whole screen again for that set.
        wire(tab, QStringLiteral("puzzles"), QString::number(s));
        tabs.push_back(tab);
    }
    frame->addWidget(style::centredRow(tabs, 6));
    frame->addWidget(new StyledText(
        kit, QStringLiteral("Find the checkmate. Every puzzle has one winning first move."),
        style::subStyle()));
    auto* grid = new style::TileGrid(8);
    grid->setColumns(5);
    grid->setSquare(true);
    const auto& puzzles = SETS[std::size_t(set_)];
    for (int i = 0; i < int(puzzles.size()); ++i) {
        // Looked up by the puzzle's id rather than its position, so the solved mark depends on
        // what puzzleId() returns for this set and index.
        const bool solved = save_.solved.count(puzzleId(set_, i)) > 0;
        auto* tile = new style::PuzzleTile(kit, i + 1, solved);
        tile->setAccessibleName(QString::number(i + 1));
        if (solved) tile->setAccessibleDescription(QStringLiteral("solved"));
        // The argument joins set and index, both from 0. The tile showing 8 in set 2 sends 2:7,
        // which perform() splits at the colon.
        wire(tile, QStringLiteral("puzzle"), QStringLiteral("%1:%2").arg(set_).arg(i));
        grid->addTile(tile);
    }
    frame->addWidget(grid);
    show(frame, Backdrop::None, Screen::Puzzles);
}

// ---- boards ----

void QtScreens::showThemes() {
    style::StyleKit& kit = deps_.kit;
    auto* frame = backRow(new ScreenFrame);
    frame->addWidget(new StyledText(kit, QStringLiteral("Boards"), style::headingStyle()));
    frame->addWidget(new StyledText(
        kit,
        QStringLiteral("Solve puzzles to open more boards. Seasonal boards arrive with updates."),
        style::subStyle()));
    auto* grid = new style::TileGrid(8);
    grid->setMinColumnWidth(100);
    const int solved = solvedCount(save_);
    for (const BoardTheme& theme : THEMES) {
        const bool inUse = save_.theme == theme.id;
        // A board opens once the solved count reaches its threshold. With a threshold of 10, 9
        // solved gives the line Solve 10 puzzles, naming the total and not the one still to go,
        // and 10 solved gives Use. The board in use is never drawn as locked, whatever its
        // threshold.
        const bool open = theme.solved <= solved;
        const QString line = inUse  ? QStringLiteral("In use")
                             : open ? QStringLiteral("Use")
                                    : QStringLiteral("Solve %1 puzzles").arg(theme.solved);
        auto* tile = new style::BoardTile(kit, QColor(qs(theme.light)), QColor(qs(theme.dark)),
                                          qs(theme.name), line, inUse, !inUse && !open);
        tile->setAccessibleName(qs(theme.name));
        tile->setAccessibleDescription(line);
        // Locked tiles are wired as well; perform() compares the threshold again before it changes
        // the board.
        wire(tile, QStringLiteral("theme"), qs(theme.id));
        grid->addTile(tile);
    }
    frame->addWidget(grid);
    show(frame, Backdrop::None, Screen::Themes);
}

// ---- how to play ----

void QtScreens::showHow() {
    style::StyleKit& kit = deps_.kit;
    auto* frame = backRow(new ScreenFrame);
    frame->addWidget(new StyledText(kit, QStringLiteral("How to play"), style::headingStyle()));
    auto card = [&](const std::vector<Phrase>& runs, const QImage& image = QImage()) {
        auto* c = new style::Card(kit, {toRuns(runs)}, image);
        // collectTexts() has no branch for cards, so this name is how the card's text gets into
        // texts().
        c->setAccessibleName(qs(plainText(runs)));
        frame->addWidget(c);
    };
    card(howIntro());
    for (const PieceCard& piece : howPieces())
        card(piece.runs, pictures_.get(piece.letter, false, 40));
    card(howSpecial());
    show(frame, Backdrop::None, Screen::How);
}

// ---- settings ----

void QtScreens::showSettings() {
    showSettingsAnimating({});
}

// Builds the settings screen; changed is the key of the switch that was just pressed, if there was
// one. The setting has already been flipped in the save record by the time this runs.
void QtScreens::showSettingsAnimating(const std::string& changed) {
    style::StyleKit& kit = deps_.kit;
    // Each rebuild disarms the reset button, so pressing a switch between its two taps means
    // starting over with the first.
    resetArmed_ = false;
    auto* frame = backRow(new ScreenFrame);
    frame->addWidget(new StyledText(kit, QStringLiteral("Settings"), style::headingStyle()));
    auto* list = new style::Stack(10);
    style::SwitchRow* moving = nullptr;
    for (const SettingRow& row : SETTING_ROWS) {
        // The result is dereferenced without a test, so each key in SETTING_ROWS has to be one
        // that settingSwitch() knows.
        const bool on = *settingSwitch(save_.settings, row.key);
        // The switch just pressed starts from where it was and slides over.
        const bool justChanged = row.key == changed;
        // If a press turned a setting on, on is true here and the row is created as off; the last
        // line of this method then slides it to on. The other rows are created in their final
        // state.
        auto* s = new style::SwitchRow(kit, qs(row.label), justChanged ? !on : on);
        if (justChanged) moving = s;
        wire(s, QStringLiteral("toggle"), qs(row.key));
        list->addWidget(s);
    }
    frame->addWidget(list);
    frame->addWidget(new StyledText(
        kit,
        QStringLiteral(
            "Progress is saved on this device. orvane accounts with cloud saves are coming."),
        style::subStyle()));
    auto* reset = new Button(kit, QStringLiteral("Reset progress"),
                             style::Small | style::Outline | style::Warning);
    wire(reset, QStringLiteral("reset"));
    frame->addWidget(reset);
    frame->addWidget(new StyledText(kit, QStringLiteral("hollmar v") + qs(deps_.version),
                                    style::subStyle(true)));
    show(frame, Backdrop::None, Screen::Settings);
    // Needed by perform(), which changes this button's label at the first tap instead of building
    // the screen again.
    resetButton_ = reset;
    // Comes after show() so that the movement happens on the new screen rather than on a frame not
    // yet up.
    if (moving) moving->setOn(!moving->isOn(), true);
}

// ---- pause, promotion, result ----

void QtScreens::showPause(const std::string& mode) {
    // Leaves the HUD in place behind the modal backdrop. The mode decides the second button:
    // puzzle gives a restart, sent as again, and any other mode gives Resign.
    style::StyleKit& kit = deps_.kit;
    auto* frame = new ScreenFrame;
    frame->setCentred(true);
    frame->addWidget(new StyledText(kit, QStringLiteral("Paused"), centred(style::headingStyle())));
    auto* keep = new Button(kit, QStringLiteral("Keep playing"), style::Large | style::Gold);
    wire(keep, QStringLiteral("close"));
    frame->addWidget(keep);
    auto* second = mode == "puzzle" ? new Button(kit, QStringLiteral("Restart puzzle"))
                                    : new Button(kit, QStringLiteral("Resign"));
    wire(second, mode == "puzzle" ? QStringLiteral("again") : QStringLiteral("resign"));
    frame->addWidget(second);
    auto* menu = new Button(kit, QStringLiteral("Main menu"), style::Outline);
    wire(menu, QStringLiteral("menu"));
    frame->addWidget(menu);
    show(frame, Backdrop::Modal, Screen::Pause);
}

void QtScreens::showPromotion(bool black) {
    style::StyleKit& kit = deps_.kit;
    auto* frame = new ScreenFrame;
    frame->setCentred(true);
    frame->addWidget(
        new StyledText(kit, QStringLiteral("Promote to"), centred(style::headingStyle())));
    auto* row = new style::TileGrid(8);
    row->setColumns(4);
    // The letter only picks the picture; the number is what travels to the game. perform() accepts
    // 2 to 5, so a type outside that range would need a change there too.
    const struct {
        char letter;
        int type;
        const char* name;
    } choices[] = {{'q', 5, "Queen"}, {'r', 4, "Rook"}, {'b', 3, "Bishop"}, {'n', 2, "Knight"}};
    for (const auto& c : choices) {
        auto* b = style::makePieceButton(kit, pictures_.get(c.letter, black, 56));
        b->setAccessibleName(QString::fromUtf8(c.name));
        wire(b, QStringLiteral("promo"), QString::number(c.type));
        row->addTile(b);
    }
    frame->addWidget(row);
    show(frame, Backdrop::Modal, Screen::Promotion);
}

void QtScreens::showResults(const ResultRecord& result) {
    // The HUD goes away here, unlike for pause and promotion, because the game it belongs to is
    // over.
    hud_->hide();
    style::StyleKit& kit = deps_.kit;
    auto* frame = new ScreenFrame;
    frame->setCentred(true);
    auto* title = new StyledText(kit, QString::fromStdString(result.title),
                                 centred(style::resultHeadingStyle(result.win)));
    if (result.win) title->setShadow(QColor(0x5a, 0x3a, 0x08), 3);
    frame->addWidget(title);
    frame->addWidget(
        new StyledText(kit, QString::fromStdString(result.sub), centred(style::subStyle())));

    // The main button follows the kind of game: a puzzle with another one after it offers next, a
    // puzzle without one leads to the puzzle list, and any other game offers to play again.
    Button* main = nullptr;
    if (result.puzzle && result.hasNext) {
        main = new Button(kit, QStringLiteral("Next puzzle"), style::Large | style::Gold);
        wire(main, QStringLiteral("next"));
    } else if (result.puzzle) {
        main = new Button(kit, QStringLiteral("Puzzles"), style::Large | style::Gold);
        wire(main, QStringLiteral("puzzles"));
    } else {
        main = new Button(kit, QStringLiteral("Play again"), style::Large | style::Gold);
        wire(main, QStringLiteral("again"));
    }
    frame->addWidget(main);
    // An empty place for parts from extendResult. It stays hidden if nothing is added, and so does
    // the second slot at the bottom.
    auto* share = new ScreenSlot;
    frame->addWidget(share);
    if (result.replay) {
        auto* replay = new Button(kit, QStringLiteral("Replay"));
        replay->setSecondLine(QStringLiteral("Step through the game"));
        wire(replay, QStringLiteral("replay"));
        frame->addWidget(replay);
    }

    auto* two = new style::TileGrid(10);
    two->setColumns(2);
    auto* other = result.puzzle ? new Button(kit, QStringLiteral("All puzzles"))
                                : new Button(kit, QStringLiteral("New game"));
    wire(other, result.puzzle ? QStringLiteral("puzzles") : QStringLiteral("setup"));
    auto* menu = new Button(kit, QStringLiteral("Menu"));
    wire(menu, QStringLiteral("menu"));
    two->addTile(other);
    two->addTile(menu);
    frame->addWidget(two);
    auto* more = new ScreenSlot;
    frame->addWidget(more);

    // The rewards layer adds its parts before the screen pops in, so they pop in with it.
    if (deps_.extendResult) {
        ResultSlots extras{result, share, more};
        deps_.extendResult(extras);
    }
    show(frame, Backdrop::ModalPop, Screen::Result);
}

void QtScreens::toast(const std::string& text) {
    toasts_->toast(QString::fromStdString(text));
}

void QtScreens::close() {
    // screen() returns screen_ at most, so clearing it here makes screen() say None at once,
    // whatever the panel layer still holds. Calling this with no screen up just sets the same
    // state again.
    screen_ = Screen::None;
    logo_ = nullptr;
    resetButton_ = nullptr;
    panel_->close();
}

// ---- HUD ----

void QtScreens::showHud(const std::string& title, const std::string& mode) {
    // A screen left over from before would cover the HUD, so it is closed first.
    close();
    hud_->setMode(mode);
    // Forgets the last values, so the first updateHud() of a new game is applied even when it
    // equals the last one of the game before.
    lastHud_.reset();
    hud_->setTitle(QString::fromStdString(title));
    hud_->show();
}

void QtScreens::updateHud(const HudInfo& hud) {
    // Repeated calls with equal values stop here, which spares the HUD a needless update and the
    // pause screen a needless refresh.
    if (lastHud_ && *lastHud_ == hud) return;
    lastHud_ = hud;
    hud_->apply(hud);
    // Pausing stops nothing: a move made behind the pause screen shows through its blurred
    // backdrop once the piece has slid into place.
    if (screen() == Screen::Pause)
        deps_.kit.scheduler().after(BEHIND_REFRESH_MS, [self = handle()] {
            // By the time the delay is over this object may be gone or the pause screen closed, so
            // both are tested again. The callback holds a weak handle instead of this, and lock()
            // comes back empty once the object no longer exists.
            const auto screens = self.lock();
            if (screens && (*screens)->screen() == Screen::Pause)
                (*screens)->panel()->refreshBehind();
        });
}

void QtScreens::placeBars(double topY, double bottomY, double left, double width) {
    hud_->placeBars(topY, bottomY, left, width);
}

// ---- presses ----

void QtScreens::press(const QString& action, const QString& argument) {
    // Runs for each triggered control, so even an action that ends up changing nothing is heard.
    // perform() makes no sound of its own.
    deps_.audio.unlock();
    deps_.audio.play("ui");
    perform(action, argument);
}

// Maps an action name to what it does; a name without a branch is ignored. Branches that start or
// continue play close the screen first and then call act_.
void QtScreens::perform(const QString& action, const QString& argument) {
    bool ok = false;
    // A failed conversion gives 0, which is also a valid level, colour and set, so the branches
    // test ok and not just the number.
    const int number = argument.toInt(&ok);
    if (action == "setup") {
        showSetup();
    } else if (action == "lvl") {
        // A bad index leaves the earlier pick in place, and the screen is built again either way.
        if (ok && number >= 0 && number < LEVEL_COUNT) level_ = number;
        showSetup();
    } else if (action == "color") {
        if (ok && number >= 0 && number <= 2) color_ = number;
        showSetup();
    } else if (action == "start") {
        // The picks reach the save record only when a game starts; trying out rows on the setup
        // screen and going back does not change it.
        save_.lastLevel = level_;
        save_.lastColor = color_;
        // Closing has to come before the call: in the other order close() would take down a screen
        // that the game opened in response.
        close();
        act_.newAi(level_, color_);
    } else if (action == "friend") {
        close();
        act_.friendGame();
    } else if (action == "puzzles") {
        // Without a usable number the set shown last comes back. A number out of range is left to
        // showPuzzles() to clamp.
        showPuzzles(argument.isEmpty() || !ok ? set_ : number);
    } else if (action == "puzzle") {
        const QStringList parts = argument.split(':');
        bool okSet = false, okIndex = false;
        const int s = parts.value(0).toInt(&okSet);
        const int i = parts.value(1).toInt(&okIndex);
        // The argument must be exactly two numbers naming an existing puzzle. For 2 alone,
        // value(1) is an empty string and fails the conversion; 2:7:1 has three parts and fails
        // the count. The puzzle list then stays up.
        if (parts.size() != 2 || !okSet || !okIndex || !puzzleExists(s, i)) return;
        close();
        act_.puzzle(s, i);
    } else if (action == "daily") {
        close();
        act_.daily();
    } else if (action == "resume") {
        close();
        act_.resume();
    } else if (action == "menu") {
        // showMenu() needs a resume text, which is not at hand here, so the request goes to the
        // game.
        act_.menu();
    } else if (action == "themes") {
        showThemes();
    } else if (action == "how") {
        showHow();
    } else if (action == "settings") {
        showSettings();
    } else if (action == "theme") {
        const std::string id = argument.toStdString();
        for (const BoardTheme& theme : THEMES) {
            // Passes over other boards and one whose threshold is not reached yet, so a press on a
            // locked tile only builds the screen again.
            if (theme.id != id || theme.solved > solvedCount(save_)) continue;
            save_.theme = id;
            act_.persist();
            act_.setTheme();
        }
        showThemes();
    } else if (action == "toggle") {
        const std::string key = argument.toStdString();
        // Points into save_.settings, so the flip changes the record itself. An unknown key gives
        // null and nothing is flipped or saved.
        if (bool* on = settingSwitch(save_.settings, key)) {
            *on = !*on;
            act_.persist();
            act_.setTheme();
        }
        showSettingsAnimating(key);
    } else if (action == "reset") {
        // Erasing takes two taps. The first arms the button, changes its label and returns; the
        // second gets past this block.
        if (!resetArmed_) {
            resetArmed_ = true;
            if (resetButton_)
                resetButton_->setLabel(QStringLiteral("Tap again to erase everything"));
            return;
        }
        resetArmed_ = false;
        // The order counts: the record is reset before it is persisted and before the board theme
        // is applied, and the menu comes last so that its counts are read from the reset record.
        resetProgress(save_);
        act_.persist();
        act_.setTheme();
        act_.menu();
    } else if (action == "undo") {
        act_.undo();
    } else if (action == "hint") {
        act_.hint();
    } else if (action == "flip") {
        act_.flip();
    } else if (action == "pause") {
        // The HUD remembers the mode given to showHud(), which picks between restart and resign.
        showPause(hud_->mode());
    } else if (action == "resign") {
        act_.resign();
    } else if (action == "close") {
        close();
    } else if (action == "again") {
        close();
        act_.again();
    } else if (action == "next") {
        close();
        act_.next();
    } else if (action == "promo") {
        // Only the piece types offered by showPromotion() pass, 2 for the knight up to 5 for the
        // queen. Anything else leaves the choice on screen, as the move still waits for a piece.
        if (!ok || number < 2 || number > 5) return;
        close();
        act_.promote(number);
    } else if (action == "site") {
        // This callback and the two below are optional; where one is not set, the press has no
        // effect beyond its sound.
        if (deps_.openSite) deps_.openSite();
    } else if (action == "games") {
        if (deps_.openGames) deps_.openGames();
    } else if (action == "replay") {
        if (deps_.replayGame) deps_.replayGame();
    }
}

// ---- what is up ----

QtScreens::Screen QtScreens::screen() const {
    // screen_ alone is not enough: the layer must exist, not be hidden, and hold a frame.
    // isHidden() looks at the layer's own state, so a screen still counts as up while the host
    // window is not shown.
    return panel_ && !panel_->isHidden() && panel_->screen() ? screen_ : Screen::None;
}

const char* QtScreens::screenName(Screen s) {
    // There is no default branch, so compilers that check enum switches can warn when a new Screen
    // value has no name here. The return after the switch covers values outside the enum.
    switch (s) {
        case Screen::None:
            return "none";
        case Screen::Menu:
            return "menu";
        case Screen::Setup:
            return "setup";
        case Screen::Puzzles:
            return "puzzles";
        case Screen::Themes:
            return "themes";
        case Screen::How:
            return "how";
        case Screen::Settings:
            return "settings";
        case Screen::Pause:
            return "pause";
        case Screen::Promotion:
            return "promotion";
        case Screen::Result:
            return "result";
    }
    return "none";
}

std::vector<style::ActionControl*> QtScreens::controls() const {
    // A screen covers the HUD, so while one is up only its controls count, and the HUD's buttons
    // behind it are left out.
    if (screen() != Screen::None) return style::visibleControls(panel_->screen());
    std::vector<style::ActionControl*> out;
    if (hud_->isVisible())
        for (auto* c : hud_->controls())
            if (c && !c->isHidden()) out.push_back(c);
    return out;
}

QStringList QtScreens::texts() const {
    QStringList out;
    if (screen() != Screen::None) {
        // The frame serves as both start and root, so visibility is judged within the screen.
        collectTexts(panel_->screen(), panel_->screen(), out);
        return out;
    }
    if (!hud_->isVisible()) return out;
    collectTexts(hud_->titleBlock(), hud_->titleBlock(), out);
    const HudInfo& shown = hud_->shown();
    // Runs from top to bottom: the upper player's name and material, then the lower player's.
    // Empty strings are skipped, so a side with nothing to show adds no blank entry.
    for (const std::string& s : {shown.topName, materialText(shown.material, true),
                                 shown.bottomName, materialText(shown.material, false)})
        if (!s.empty()) out << QString::fromStdString(s);
    for (auto* c : hud_->controls())
        if (c && !c->isHidden() && !c->accessibleName().isEmpty()) out << c->accessibleName();
    return out;
}

}  // namespace hollmar
