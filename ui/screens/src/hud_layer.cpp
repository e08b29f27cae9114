/*
 * Builds and updates the widgets drawn over the board. The title and bars sit on a face that
 * ignores the mouse, while the pause button and tool row are separate children of the host. An
 * event filter keeps the geometry current: a host resize lays out the top row again, and a change
 * to a tool button recomputes the row's mask. The controller's data enters through apply(), which
 * fills both bars from one HudInfo, while placeBars() must run before the bars appear at all.
 */
#include "hollmar/screens/hud_layer.h"

#include <QEvent>
#include <QRegion>
#include <algorithm>
#include <cmath>

#include "hollmar/screens/screen_texts.h"
#include "hollmar/style/layers.h"

namespace hollmar {

namespace {
// The top row: margins 8 above and 10 at the sides, a 44 px column for the pause button,
// the title block 10 px after it, both centred on the row.
constexpr int TOP_MARGIN = 8, SIDE_MARGIN = 10, COLUMN = 44, COLUMN_GAP = 10;

// Calls back on the events the HUD follows: the host's resizes and the tool buttons'
// moves, so the tool row only catches presses on its buttons.
class Watcher : public QObject {
  public:
    Watcher(QObject* parent, std::function<void(QObject*, QEvent::Type)> fn)
        : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
            case QEvent::Resize:
            case QEvent::Move:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
                fn_(o, e->type());
                break;
            default:
                break;
        }
        // Returning false lets each event go on to its receiver; the filter only observes.
        return false;
    }

  private:
    std::function<void(QObject*, QEvent::Type)> fn_;
};
}  // namespace

HudLayer::HudLayer(style::StyleKit& kit, QWidget& host, PiecePictures& pictures,
                   const std::function<void(style::ActionControl*)>& wire)
    : kit_(kit), host_(host), pictures_(pictures) {
    face_ = new QWidget(&host);
    face_->setObjectName(QStringLiteral("hud"));
    face_->setAttribute(Qt::WA_TransparentForMouseEvents);
    face_->setAttribute(Qt::WA_TranslucentBackground);
    style::fillParent(face_);
    title_ = new style::TitleBlock(kit, face_);
    title_->setTitle(QStringLiteral("Chess"));
    top_ = new style::PlayerBar(kit, face_);
    bottom_ = new style::PlayerBar(kit, face_);
    top_->hide();  // until the controller places them
    bottom_->hide();

    pause_ = new style::PauseButton(kit, &host);
    wire(pause_);

    tools_ = new style::ToolRow(&host);
    auto tool = [&](style::ToolIcon icon, const char* label, const char* action) {
        auto* b = new style::ToolButton(kit, icon, QString::fromUtf8(label));
        b->setAction(QString::fromUtf8(action));
        b->setAccessibleName(QString::fromUtf8(label));
        tools_->addButton(b);
        wire(b);
        return b;
    };
    undo_ = tool(style::ToolIcon::Undo, "Undo", "undo");
    hint_ = tool(style::ToolIcon::Hint, "Hint", "hint");
    flip_ = tool(style::ToolIcon::Flip, "Flip", "flip");
    // Undo stays disabled until apply() brings a HudInfo that enables it.
    undo_->setEnabled(false);

    // The watcher is a child of the face and is destroyed with it. Of the host's events only
    // Resize matters, while each watched event of a button can change the mask.
    watcher_ = new Watcher(face_, [this](QObject* o, QEvent::Type type) {
        if (o == &host_) {
            if (type == QEvent::Resize) layoutTop();
        } else {
            maskTools();
        }
    });
    host.installEventFilter(watcher_);
    for (auto* b : {undo_, hint_, flip_}) b->installEventFilter(watcher_);

    layoutTop();
    maskTools();
    face_->hide();
    pause_->hide();
    tools_->hide();
}

HudLayer::~HudLayer() {
    // watcher_ is a raw pointer that dies with the face, so face_ is tested before it is used. The
    // three widgets are held by QPointer, so if the host has already destroyed them the deletes
    // below act on null. Deleting the face first also stops mask updates while the tool row is
    // torn down.
    if (watcher_ && face_) host_.removeEventFilter(watcher_);
    delete face_.data();
    delete pause_.data();
    delete tools_.data();
}

void HudLayer::show() {
    visible_ = true;
    face_->show();
    pause_->show();
    tools_->show();
    tools_->relayout();
}

void HudLayer::hide() {
    visible_ = false;
    face_->hide();
    pause_->hide();
    tools_->hide();
}

void HudLayer::setMode(const std::string& mode) {
    mode_ = mode;
    // The hidden flag is set first because both the row's layout and the mask depend on which
    // buttons remain.
    undo_->setHidden(mode == "puzzle");
    tools_->relayout();
    maskTools();
}

void HudLayer::setTitle(const QString& title) {
    title_->setTitle(title);
}

void HudLayer::setBar(style::PlayerBar* bar, const std::string& name, bool black,
                      const std::vector<int>& captures, const std::string& material,
                      bool thinking) {
    bar->setPlayer(QString::fromStdString(name), black,
                   pictures_.get(avatarLetter(name), black, 26));
    std::vector<QImage> taken;
    // A bar shows the pieces its player has taken, which are of the opposite colour, hence !black.
    for (int type : captures) taken.push_back(pictures_.byType(type, !black, 18));
    bar->setCaptures(std::move(taken));
    bar->setMaterial(QString::fromStdString(material));
    bar->setThinking(thinking);
}

void HudLayer::apply(const HudInfo& hud) {
    shown_ = hud;
    title_->setStatus(QString::fromStdString(hud.status));
    // The thinking state is read from the status text, so rewording that status would switch the
    // indicator off. Only the top bar receives it.
    const bool thinking = hud.status.find("thinking") != std::string::npos;
    setBar(top_, hud.topName, hud.topIsBlack, hud.topCaptures, materialText(hud.material, true),
           thinking);
    // The bars always get opposite colours, and both receive the same signed material; the flag
    // tells materialText which side is asking.
    setBar(bottom_, hud.bottomName, !hud.topIsBlack, hud.bottomCaptures,
           materialText(hud.material, false), false);
    undo_->setEnabled(hud.undoEnabled);
}

void HudLayer::placeBars(double topY, double bottomY, double left, double width) {
    const int x = int(std::lround(left)), w = int(std::lround(width));
    top_->place(int(std::lround(topY)), x, w);
    bottom_->place(int(std::lround(bottomY)), x, w);
    // The bars are children of the face, so while the HUD is hidden this only marks them to appear
    // with it.
    top_->show();
    bottom_->show();
}

std::vector<style::ActionControl*> HudLayer::controls() const {
    // Undo is listed even when puzzle mode hides it, so callers must check its state themselves.
    return {pause_, undo_, hint_, flip_};
}

void HudLayer::layoutTop() {
    const int titleH = title_->sizeHint().height();
    // The taller of the two sets the row height and the other is centred in it. With a 44 px
    // button and a 30 px title, the button sits at y 8 and the title at 8 + 7 = 15.
    const int rowH = std::max(pause_->height(), titleH);
    pause_->move(SIDE_MARGIN, TOP_MARGIN + (rowH - pause_->height()) / 2);
    const int x = SIDE_MARGIN + COLUMN + COLUMN_GAP;
    // The title starts at x = 64, so a host 360 px wide leaves it 286; a very narrow host gives 0
    // instead of a negative width.
    title_->setGeometry(x, TOP_MARGIN + (rowH - titleH) / 2,
                        std::max(0, host_.width() - x - SIDE_MARGIN), titleH);
}

void HudLayer::maskTools() {
    if (!tools_) return;
    QRegion region;
    for (auto* b : {undo_, hint_, flip_})
        if (!b->isHidden()) region += b->geometry();
    if (region.isEmpty())
        tools_->clearMask();
    else
        tools_->setMask(region);
}

}  // namespace hollmar
