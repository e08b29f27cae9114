/*
 * Copies the running layer's state into a fresh ViewModel. Without a wallet the default record
 * stays, and the model's default accent is handed to hexColour along with the layer's own accent
 * text.
 */
#include "hollmar/meta_ui/motifs.h"
#include "hollmar/meta_views/reward_views.h"
#include "hollmar/meta/meta_controller.h"

namespace hollmar::metaui {

ViewModel viewModelOf(const meta::MetaController& layer) {
    ViewModel m;
    if (const meta::Wallet* wallet = layer.wallet()) m.wallet = wallet->record();
    m.items = layer.items();
    m.track = layer.track();
    m.season = layer.season();
    m.next = layer.nextEvent();
    m.slotList = layer.options().slotList;
    m.today = layer.today();
    m.gameTitle = QString::fromStdString(layer.options().title);
    m.accent = hexColour(layer.colours().accent, m.accent);
    m.preview = layer.options().preview;
    return m;
}

}  // namespace hollmar::metaui
