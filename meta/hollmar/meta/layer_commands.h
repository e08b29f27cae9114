#pragma once
// Debug control channel commands of the rewards layer (only in its debug mode):
//   layer.state               the layer as it stands: `now` (date key of its clock),
//                             `updated` (the active file's edition), `season` (null or id,
//                             name, key, start, end, days, daysLeft, motif, particles),
//                             `next` (null or id, name, inDays), `track` (list of
//                             {pts, free, premium}), `items` (catalogue ids in order) and
//                             `wallet` (the record as stored)
//   layer.setNow <date key>   fixes the layer's clock at noon of that date, recomputes the
//                             season and answers as layer.state; refuses a date that does
//                             not exist
// Handlers answer with the fields to add to the reply, or {"error": text} to refuse.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "hollmar/meta/meta_controller.h"

namespace hollmar::meta {

using LayerCommand = std::function<nlohmann::json(const nlohmann::json& request)>;
using AddLayerCommand = std::function<void(const std::string& name, LayerCommand handler)>;

void addLayerCommands(const AddLayerCommand& add, MetaController& layer);

nlohmann::json describeLayer(const MetaController& layer);

}  // namespace hollmar::meta
