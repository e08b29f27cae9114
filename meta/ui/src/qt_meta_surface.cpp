/*
 * Connects the meta controller to Qt widgets lying over the host: particles, a panel, toasts and a
 * notice. Control actions go through act to the controller, while the panel methods here build,
 * replace or clear the view on show. attach must come first; before it the panel, toast and
 * ambient calls do nothing. The last part offers the same surface to outside commands, which read
 * the open view, act on the controller and send keys to the panel's text field.
 */
#include "hollmar/meta_ui/qt_meta_surface.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "hollmar/meta_ui/pictures.h"
#include "hollmar/screens/qt_screens.h"
#include "hollmar/style/palette.h"
#include "hollmar/style/visible.h"
#include "hollmar/meta_ui/share_button.h"

namespace hollmar::metaui {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The panel's card: the view's header and body on a dark gradient.
class PanelCard final : public QWidget {
  public:
    PanelCard() {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(16, 16, 16, 16);
        v->setSpacing(12);
    }
    // The cast holds because the constructor installs a QVBoxLayout; another kind of layout there
    // needs a change here.
    void add(QWidget* w) { static_cast<QVBoxLayout*>(layout())->addWidget(w); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0x1c, 0x24, 0x40));
        g.setColorAt(1, QColor(0x13, 0x1a, 0x30));
        p.setPen(QPen(style::rgba(255, 255, 255, 0.12), 2));
        p.setBrush(g);
        p.drawRoundedRect(r, 21, 21);
    }
};

}  // namespace

// A view that is neither daily nor shop is taken as the season view, titled by the running season
// if there is one.
QString viewTitle(const QString& view, const meta::MetaController& layer) {
    if (view == "daily") return "Daily gift";
    if (view == "shop") return "Shop";
    if (layer.season()) return qs(layer.season()->season.name) + " season";
    return "Seasons";
}

// The daily view and a season view without a season get the narrow width, the others the wide one.
int viewMaxWidth(const QString& view, const meta::MetaController& layer) {
    if (view == "daily" || (view == "season" && !layer.season())) return 460;
    return 620;
}

// Reads entries of the form id:title:colour separated by commas. "a:Alpha:#112233, b" gives a with
// title and colour, and b with its id as title and an invalid colour, which GameButton replaces by
// its own default. Entries without an id are skipped. Commas and colons cannot be part of a title,
// and parts after the third are ignored.
std::vector<OtherGame> parseGameList(const QString& setting) {
    std::vector<OtherGame> out;
    for (const QString& entry : setting.split(',', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(':');
        const QString id = parts.value(0).trimmed();
        if (id.isEmpty()) continue;
        const QString title = parts.value(1).trimmed();
        const QColor colour = hexColour(parts.value(2).trimmed().toStdString(), QColor());
        out.push_back({id, title.isEmpty() ? id : title, colour});
    }
    return out;
}

QtMetaSurface::QtMetaSurface(QtMetaSurfaceDeps deps) : deps_(std::move(deps)) {}

// The notice is a child of the host, not of this object, and the panel's backdrop callback holds
// this pointer, so the widgets are deleted here rather than left behind.
QtMetaSurface::~QtMetaSurface() {
    delete notice_;
    delete toasts_;
    delete panel_;
    delete ambient_;
}

void QtMetaSurface::attach(meta::MetaController& layer) {
    layer_ = &layer;
    // Made in their order of depth: over the screens and the HUD, the particles, then the
    // panel, then the toasts. The splash and the notice come later and lie over all.
    ambient_ = new AmbientLayer(deps_.scheduler, deps_.random, nullptr, &deps_.host);
    if (deps_.reduceMotion) {
        // Called before the request, so that an answer given at once already finds the layer
        // waiting.
        ambient_->awaitReduce();
        // The answer can come late; the QPointer turns null when the layer is deleted, and the
        // answer is then dropped.
        deps_.reduceMotion(ambient_, [ambient = QPointer(ambient_)](bool on) {
            if (ambient) ambient->setReduce(on);
        });
    }
    panel_ = new LayerPanel(&deps_.host);
    // A click on the backdrop is sent to the controller as an action like a button's, instead of
    // clearing the panel directly.
    panel_->onBackdrop = [this] { act("close", {}); };
    toasts_ = new LayerToasts(deps_.kit, &deps_.host);
}

void QtMetaSurface::toast(const std::string& text) {
    if (toasts_) toasts_->toast(qs(text));
}

void QtMetaSurface::notice(const std::string& text) {
    // There is one notice at a time: a new text replaces the old widget and starts the ring
    // afresh.
    delete notice_;
    notice_ = new Notice(deps_.kit, qs(text), &deps_.host);
}

void QtMetaSurface::noticeDown() {
    delete notice_;
}

void QtMetaSurface::openPanel(const std::string& view) {
    showPanel(qs(view), false);
}

void QtMetaSurface::showPanel(const QString& view, bool keepPlace) {
    if (!panel_ || !layer_) return;
    panel_->showView(view, buildView(view), viewMaxWidth(view, *layer_), keepPlace);
    // Remembers the tab this content was built for. Without the update, each later rebuild on a
    // newly chosen tab would count as a tab change and jump to the top again.
    builtShopTab_ = layer_->shopTab();
}

void QtMetaSurface::closePanel() {
    if (panel_) panel_->clear();
}

bool QtMetaSurface::panelOpen() const {
    return panel_ && panel_->isVisible();
}

void QtMetaSurface::rebuildPanel() {
    if (!panelOpen()) return;
    // After an action the player goes on reading where they were; another shop tab is
    // another page and starts at its top.
    const QString view = panel_->view();
    // Views other than the shop keep their place on each rebuild; the shop does so while its tab
    // is unchanged.
    showPanel(view, view != "shop" || builtShopTab_ == layer_->shopTab());
}

QWidget* QtMetaSurface::buildView(const QString& view) {
    // The local name hides the member function, so the lambda has to say this->act. It captures
    // this, as the picture callbacks below do, so the built content must not be used after the
    // surface is gone.
    const ActFn act = [this](const QString& a, const QString& arg) { this->act(a, arg); };
    if (viewBuilder_) {
        const ViewContext context{
            deps_.kit, *layer_, act,
            [this](const meta::CosmeticItem& item, QSize size) { return itemPicture(item, size); },
            [this](const meta::Season& season, QSize size) { return seasonPicture(season, size); }};
        // A builder may return null for a view it does not make; the plain card below is then
        // used.
        if (QWidget* content = viewBuilder_(view, context)) return content;
    }
    // Until the views are there: the frame and the header.
    auto* card = new PanelCard;
    const meta::Wallet* wallet = layer_->wallet();
    card->add(
        viewHeader(deps_.kit, viewTitle(view, *layer_), wallet ? wallet->record().gems : 0, act));
    return card;
}

// Collects what the menu bar shows at this moment. Before attach it returns the model's defaults;
// without a wallet the gems, the daily mark and the claimable count keep theirs.
MenuBarModel QtMetaSurface::menuBarModel() const {
    MenuBarModel m;
    if (!layer_) return m;
    const meta::InterfaceColours& c = layer_->colours();
    // The model's own default is the fallback, so a malformed colour leaves it as it was.
    m.base = hexColour(c.base, m.base);
    m.deep = hexColour(c.deep, m.deep);
    meta::Wallet* wallet = const_cast<meta::MetaController*>(layer_)->wallet();
    if (wallet) {
        m.gems = wallet->record().gems;
        m.dailyWaiting = wallet->dailyReady(layer_->today());
    }
    if (const auto& s = layer_->season()) {
        MenuBarSeason season;
        season.name = qs(s->season.name);
        season.tagline = qs(s->season.tagline);
        season.motif = qs(s->season.motif);
        season.daysLeft = s->daysLeft;
        season.palette = motifPalette(s->season.palette);
        // Counting creates no stored entry: the wallet only writes on a change.
        if (wallet) season.claimable = int(wallet->claimable(s->key, layer_->track()).size());
        m.season = season;
    }
    return m;
}

std::any QtMetaSurface::menuBar() {
    if (!layer_) return {};
    // Stored as QWidget* on purpose: std::any_cast needs the exact type, and a reader asking for
    // QWidget* would not find a MenuBar*.
    QWidget* bar = new MenuBar(deps_.kit, menuBarModel(),
                               [this](const QString& a, const QString& arg) { act(a, arg); });
    return bar;
}

void QtMetaSurface::setAmbient(const std::string& kind, const meta::SeasonPalette& palette,
                               bool gold) {
    if (ambient_) ambient_->set(qs(kind), motifPalette(palette), gold);
}

bool QtMetaSurface::writeClipboard(const std::string& text) {
    // Returns false when no clipboard function was supplied, the same as when it fails; openUrl
    // works alike.
    return deps_.writeClipboard && deps_.writeClipboard(text);
}

bool QtMetaSurface::openUrl(const std::string& address) {
    return deps_.openUrl && deps_.openUrl(address);
}

// Fills the slots of a result screen. Either slot may be null, which leaves that part out.
void QtMetaSurface::extendResult(const QString& resultTitle, ScreenSlot* share, ScreenSlot* more) {
    if (!layer_) return;
    const ActFn act = [this](const QString& a, const QString& arg) { this->act(a, arg); };
    if (share) {
        auto* button =
            new ShareButton(deps_.kit, shareText(resultTitle, qs(layer_->options().title)));
        button->onTrigger = act;
        share->add(button);
    }
    if (more) {
        const auto games =
            gamesOfTheDay(deps_.otherGames, qs(layer_->options().game), qs(layer_->today()));
        // The strip is null when no other game is left, and the slot then stays empty.
        if (QWidget* strip = moreGamesStrip(deps_.kit, games, act)) more->add(strip);
    }
}

void QtMetaSurface::act(const QString& action, const QString& argument) {
    if (layer_) layer_->act(action.toStdString(), argument.toStdString());
}

QString QtMetaSurface::openView() const {
    return panelOpen() ? panel_->view() : QString();
}

std::vector<style::ActionControl*> QtMetaSurface::panelControls() const {
    if (!panelOpen()) return {};
    return style::visibleControls(panel_->content());
}

QStringList QtMetaSurface::panelTexts() const {
    QStringList out;
    if (!panelOpen() || !panel_->content()) return out;
    // Goes by accessible names, since text painted by hand is in no label to read from. Visibility
    // is judged up to the content widget, so parts hidden inside it are left out.
    for (auto* w : panel_->content()->findChildren<QWidget*>())
        if (!w->accessibleName().isEmpty() && w->isVisibleTo(panel_->content()))
            out << w->accessibleName();
    return out;
}

QStringList QtMetaSurface::toastTexts() const {
    return toasts_ ? toasts_->texts() : QStringList();
}

QImage QtMetaSurface::itemPicture(const meta::CosmeticItem& item, QSize size) const {
    // Without a controller the preview is empty, and drawItemPicture draws the motif tile.
    const PreviewFn preview = layer_ ? layer_->options().preview : nullptr;
    return picture(size, deps_.host.devicePixelRatioF(), [&](QPainter& p, double w, double h) {
        drawItemPicture(p, w, h, item, preview);
    });
}

QImage QtMetaSurface::seasonPicture(const meta::Season& season, QSize size) const {
    return picture(size, deps_.host.devicePixelRatioF(),
                   [&](QPainter& p, double w, double h) { drawSeasonPicture(p, w, h, season); });
}

// The callbacks refer to the surface and ask it anew on each call, so it must outlive them.
OverlayControls overlayControls(QtMetaSurface& surface) {
    OverlayControls o;
    o.view = [&surface] { return surface.openView().toStdString(); };
    o.controls = [&surface] { return surface.panelControls(); };
    o.texts = [&surface] { return surface.panelTexts(); };
    o.toasts = [&surface] { return surface.toastTexts(); };
    return o;
}

// Registers the layer commands through add. The small helpers are copied into the handlers because
// they are locals of this function, while the controller and the surface are captured by reference
// and must live as long as the handlers do.
void addLayerPanelCommands(
    const std::function<void(const std::string& name, LayerPanelCommand handler)>& add,
    meta::MetaController& layer, QtMetaSurface& surface) {
    // Splits the request's "arg" at spaces. A missing or non-text argument gives an empty list,
    // which the handlers that need a word answer with an error.
    auto words = [](const nlohmann::json& request) {
        std::vector<std::string> out;
        if (request.contains("arg") && request["arg"].is_string()) {
            const QStringList parts = QString::fromStdString(request["arg"].get<std::string>())
                                          .split(' ', Qt::SkipEmptyParts);
            for (const QString& w : parts) out.push_back(w.toStdString());
        }
        return out;
    };
    add("layer.open", [&layer, &surface, words](const nlohmann::json& request) -> nlohmann::json {
        const auto w = words(request);
        if (w.size() != 1 || (w[0] != "daily" && w[0] != "season" && w[0] != "shop"))
            return {{"error", "layer.open takes daily, season or shop"}};
        layer.open(w[0]);
        // The view is read back from the surface after the call, so the answer tells what is on
        // show rather than what was asked for.
        return {{"view", surface.openView().toStdString()}};
    });
    add("layer.act", [&layer, &surface, words](const nlohmann::json& request) -> nlohmann::json {
        const auto w = words(request);
        if (w.empty()) return {{"error", "layer.act needs an action"}};
        std::string argument;
        // The first word is the action and the rest is joined again with single spaces: "a b  c"
        // calls act with "a" and "b c".
        for (std::size_t i = 1; i < w.size(); ++i) argument += (i > 1 ? " " : "") + w[i];
        layer.act(w[0], argument);
        const meta::Wallet* wallet = layer.wallet();
        return {{"view", surface.openView().toStdString()},
                {"gems", wallet ? wallet->record().gems : 0}};
    });
    // Key presses into the panel's text field, as a keyboard would send them to it.
    auto field = [&surface]() -> QLineEdit* {
        QWidget* content = surface.panelOpen() ? surface.panel()->content() : nullptr;
        if (!content) return nullptr;
        for (auto* f : content->findChildren<QLineEdit*>())
            if (f->isVisibleTo(content) && f->isEnabled()) return f;
        return nullptr;
    };
    auto press = [](QLineEdit* f, int key, const QString& text) {
        f->setFocus(Qt::OtherFocusReason);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        // sendEvent delivers at once, so the field has handled the key before press returns and
        // its text can be read straight after.
        QCoreApplication::sendEvent(f, &down);
        QCoreApplication::sendEvent(f, &up);
    };
    add("layer.type", [field, press](const nlohmann::json& request) -> nlohmann::json {
        QLineEdit* f = field();
        if (!f) return {{"error", "no text field in the panel"}};
        const QString text = request.contains("arg") && request["arg"].is_string()
                                 ? QString::fromStdString(request["arg"].get<std::string>())
                                 : QString();
        for (const QChar c : text)
            press(f, c.unicode() < 128 ? c.toUpper().unicode() : 0, QString(c));
        return {{"field", f->text().toStdString()}};
    });
    add("layer.enter", [field, press](const nlohmann::json&) -> nlohmann::json {
        QLineEdit* f = field();
        if (!f) return {{"error", "no text field in the panel"}};
        // Read before the key is sent, so the answer holds what was entered even if the action
        // empties the field.
        const std::string text = f->text().toStdString();
        press(f, Qt::Key_Return, QStringLiteral("\r"));
        return {{"field", text}};
    });
    add("layer.fx", [&surface](const nlohmann::json&) -> nlohmann::json {
        const AmbientLayer* a = surface.ambient();
        if (!a) return {{"error", "the layer has not started"}};
        return {{"kind", a->kind().toStdString()},
                {"running", a->running()},
                {"particles", a->particles().size()},
                {"frames", a->frames()},
                {"reduceMotion", a->reduce()}};
    });
    add("layer.gems", [&layer, words](const nlohmann::json& request) -> nlohmann::json {
        const auto w = words(request);
        bool ok = false;
        // With no word or several, ok stays false and the range error below is returned; so it is
        // for a word that is not a whole number, such as "5x".
        const long long n = w.size() == 1 ? QString::fromStdString(w[0]).toLongLong(&ok) : 0;
        if (!ok || n < 1 || n > 1'000'000) return {{"error", "layer.gems takes 1 .. 1000000"}};
        meta::Wallet* wallet = layer.wallet();
        if (!wallet) return {{"error", "the layer has not started"}};
        wallet->give(meta::Reward::ofGems(n));
        // Answers with the balance after the gift, not with the amount given.
        return {{"gems", wallet->record().gems}};
    });
}

}  // namespace hollmar::metaui
