#pragma once
// What the rewards layer asks of the window: the layer's logic (MetaController) is plain
// C++ and reaches its drawing only through this port. The Qt side implements it: the
// panel with its views, the menu bar, toasts, the update notice and the ambient effect
// layer. Every call comes on the interface thread.
#include <any>
#include <string>

#include "hollmar/meta/seasons.h"

namespace hollmar::meta {

class MetaController;

class MetaSurface {
  public:
    virtual ~MetaSurface() = default;

    // Start, first step: the controller is ready to be read (wallet, season, catalogue,
    // track, colours); the panel is made, hidden. Called once, before anything below.
    virtual void attach(MetaController& layer) = 0;

    // A short message at the top of the window, above the panel; at most two show.
    virtual void toast(const std::string& text) = 0;
    // The full-window notice above everything (the self-update uses it), and taking it
    // down again when the update gives up.
    virtual void notice(const std::string& text) = 0;
    virtual void noticeDown() = 0;

    // The overlay panel: shows "daily", "season" or "shop", built afresh from the
    // controller's state, at its top; closePanel hides it and drops its content;
    // rebuildPanel builds the view shown now again after a change (nothing when hidden),
    // keeping the reading position unless the shop's tab changed.
    virtual void openPanel(const std::string& view) = 0;
    virtual void closePanel() = 0;
    virtual bool panelOpen() const = 0;
    virtual void rebuildPanel() = 0;

    // The bar the game places in its main menu, built from the controller's state each
    // time the game asks; an empty value means no bar.
    virtual std::any menuBar() = 0;

    // The ambient particle layer: effect kind ("none" for off), colours, gold variant.
    virtual void setAmbient(const std::string& kind, const SeasonPalette& palette, bool gold) = 0;

    // Sharing: the system clipboard and the system browser. False when refused; the layer
    // goes on either way.
    virtual bool writeClipboard(const std::string&) { return false; }
    virtual bool openUrl(const std::string&) { return false; }
};

}  // namespace hollmar::meta
