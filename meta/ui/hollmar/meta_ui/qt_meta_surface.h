#pragma once
// The rewards layer's surface in the game's window: the ambient particles over the screens,
// the panel over them, the layer's toasts over the panel and the notice over everything;
// the menu bar for the main menu and the additions to the result screens. Presses of any
// of the layer's controls go to the controller's actions.
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hollmar/meta_ui/ambient_layer.h"
#include "hollmar/meta_ui/layer_panel.h"
#include "hollmar/meta_ui/layer_parts.h"
#include "hollmar/meta_ui/layer_toasts.h"
#include "hollmar/meta_ui/menu_bar.h"
#include "hollmar/meta_ui/more_games.h"
#include "hollmar/meta_ui/notice.h"
#include "hollmar/ports/random.h"
#include "hollmar/ports/scheduler.h"
#include "hollmar/screens/screens_commands.h"
#include "hollmar/style/action_control.h"
#include "hollmar/style/kit.h"
#include "hollmar/meta/catalogue.h"
#include "hollmar/meta/meta_controller.h"
#include "hollmar/meta/meta_surface.h"

namespace hollmar::metaui {

// What a view's content is built from.
struct ViewContext {
    style::StyleKit& kit;
    meta::MetaController& layer;
    ActFn act;
    // The picture of an item (the game's preview, else its tile) or of a season's motif,
    // at the display's density.
    std::function<QImage(const meta::CosmeticItem& item, QSize size)> itemPicture;
    std::function<QImage(const meta::Season& season, QSize size)> seasonPicture;
};

// Builds a view's whole content (the panel with its header and body) for the view name;
// nullptr lets the frame show the header alone.
using ViewBuilder = std::function<QWidget*(const QString& view, const ViewContext& context)>;

// "Daily gift", "<name> season" / "Seasons", "Shop".
QString viewTitle(const QString& view, const meta::MetaController& layer);
// 460 for the daily view and the season view without a season, else 620.
int viewMaxWidth(const QString& view, const meta::MetaController& layer);

// The maker's other games from the build setting "id:Title:#rrggbb,..." (colour optional).
std::vector<OtherGame> parseGameList(const QString& setting);

struct QtMetaSurfaceDeps {
    style::StyleKit& kit;
    QWidget& host;  // the window's content; the layer's widgets become its children
    Scheduler& scheduler;
    RandomSource random;
    // Asks the desktop's reduce-motion preference once, when the ambient layer is made;
    // the answer may come later, and no effect moves before it.
    std::function<void(QObject* context, std::function<void(bool)> answer)> reduceMotion;
    std::vector<OtherGame> otherGames;
    std::function<bool(const std::string&)> openUrl;
    std::function<bool(const std::string&)> writeClipboard;
};

class QtMetaSurface final : public meta::MetaSurface {
  public:
    explicit QtMetaSurface(QtMetaSurfaceDeps deps);
    ~QtMetaSurface() override;
    QtMetaSurface(const QtMetaSurface&) = delete;
    QtMetaSurface& operator=(const QtMetaSurface&) = delete;

    // ---- MetaSurface ----
    void attach(meta::MetaController& layer) override;
    void toast(const std::string& text) override;
    void notice(const std::string& text) override;
    void noticeDown() override;
    void openPanel(const std::string& view) override;
    void closePanel() override;
    bool panelOpen() const override;
    void rebuildPanel() override;
    std::any menuBar() override;
    void setAmbient(const std::string& kind, const meta::SeasonPalette& palette,
                    bool gold) override;
    bool writeClipboard(const std::string& text) override;
    bool openUrl(const std::string& address) override;

    // The views' content (a later part of the layer); until set, views show their header.
    void setViewBuilder(ViewBuilder builder) { viewBuilder_ = std::move(builder); }

    // Adds the share button and the more-games strip to a result screen being shown.
    void extendResult(const QString& resultTitle, ScreenSlot* share, ScreenSlot* more);

    // A press of one of the layer's controls.
    void act(const QString& action, const QString& argument);

    // What is up, for the debug channel: the panel's view ("" when hidden) and controls.
    QString openView() const;
    std::vector<style::ActionControl*> panelControls() const;
    QStringList panelTexts() const;
    QStringList toastTexts() const;

    AmbientLayer* ambient() const { return ambient_; }
    LayerPanel* panel() const { return panel_; }
    LayerToasts* toasts() const { return toasts_; }
    Notice* noticeWidget() const { return notice_; }
    QImage itemPicture(const meta::CosmeticItem& item, QSize size) const;
    QImage seasonPicture(const meta::Season& season, QSize size) const;
    MenuBarModel menuBarModel() const;

  private:
    QWidget* buildView(const QString& view);
    void showPanel(const QString& view, bool keepPlace);

    QtMetaSurfaceDeps deps_;
    meta::MetaController* layer_ = nullptr;
    QPointer<AmbientLayer> ambient_;
    QPointer<LayerPanel> panel_;
    QPointer<LayerToasts> toasts_;
    QPointer<Notice> notice_;
    ViewBuilder viewBuilder_;
    std::string builtShopTab_;  // the shop tab the panel's view was built on
};

// The panel as the debug channel's `press` and `screen` see it.
OverlayControls overlayControls(QtMetaSurface& surface);

// Debug channel commands of the layer's panel (only in the layer's debug mode):
//   layer.open <view>             opens "daily", "season" or "shop" as its button does
//   layer.act <action> [argument] dispatches an action as a press of its control would
//   layer.gems <n>                adds n gems (1 .. 1,000,000) to the wallet, for trying looks
//   layer.type <text>             types the text into the panel's text field, key by key
//   layer.enter                   presses Enter in that field
//   layer.fx                      the ambient effect: kind, running, particles, frames drawn
using LayerPanelCommand = std::function<nlohmann::json(const nlohmann::json& request)>;
void addLayerPanelCommands(
    const std::function<void(const std::string& name, LayerPanelCommand handler)>& add,
    meta::MetaController& layer, QtMetaSurface& surface);

}  // namespace hollmar::metaui
