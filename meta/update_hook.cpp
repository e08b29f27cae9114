/*
 * Builds the function that starts an update check for a layer, with callbacks that report back
 * into it.
 */
#include "hollmar/meta/update_hook.h"

namespace hollmar::meta {

std::function<void(MetaController&)> updateCheckHook(UpdateCheck& update) {
    // Everything is captured by reference, so `update` and the layer must outlive any later
    // callback.
    return [&update](MetaController& layer) {
        UpdateCallbacks callbacks;
        callbacks.notice = [&layer](const std::string& text) { layer.notice(text); };
        callbacks.toast = [&layer](const std::string& text) { layer.toast(text); };
        callbacks.hideNotice = [&layer] { layer.surface().noticeDown(); };
        const MetaOptions& o = layer.options();
        update.updateCheck(o.game, o.title, o.version, std::move(callbacks),
                           [&layer](const std::string& status) { layer.setUpdateStatus(status); });
    };
}

}  // namespace hollmar::meta
