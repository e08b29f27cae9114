#pragma once
// The self-update check as the layer runs it, UPDATE_CHECK_DELAY_MS after its start and
// never in its debug mode: handed the game id, title and version with the layer's notice
// and toast; a failure after the notice takes the notice down again, and the status comes
// back as the layer's updateStatus.
#include <functional>

#include "hollmar/ports/update_check.h"
#include "hollmar/meta/meta_controller.h"

namespace hollmar::meta {

// `update` must outlive the layer.
std::function<void(MetaController&)> updateCheckHook(UpdateCheck& update);

}  // namespace hollmar::meta
