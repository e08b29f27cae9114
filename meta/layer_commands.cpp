/*
 * Lets outside callers inspect the layer and move its date through named commands. Each command
 * answers with a JSON object: a full snapshot of the controller's state, or an "error" entry when
 * the request was refused. The snapshot is built anew on each call, so the answer to a date change
 * already shows the season, track and items of the new date.
 */
#include "hollmar/meta/layer_commands.h"

#include "hollmar/json/json_io.h"

namespace hollmar::meta {

namespace {

using nlohmann::json;

std::string trimmed(const json& request) {
    auto it = request.find("arg");
    // A missing argument, one that is not a string and one of blanks alone come back as the same
    // empty string, so callers need one test.
    if (it == request.end() || !it->is_string()) return {};
    std::string text = it->get<std::string>();
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

json describeLayer(const MetaController& layer) {
    json out;
    out["now"] = layer.today();
    out["updated"] = layer.file().updated;
    out["season"] = nullptr;
    if (const auto& c = layer.season())
        out["season"] = {{"id", c->season.id},
                         {"name", c->season.name},
                         {"key", c->key},
                         {"start", c->start},
                         {"end", c->end},
                         {"days", c->days},
                         {"daysLeft", c->daysLeft},
                         {"motif", c->season.motif},
                         {"particles", c->season.particles}};
    out["next"] = nullptr;
    if (const auto next = layer.nextEvent())
        out["next"] = {
            {"id", next->season.id}, {"name", next->season.name}, {"inDays", next->inDays}};
    json track = json::array();
    for (const Tier& t : layer.track())
        track.push_back({{"pts", t.pts},
                         {"free", rewardJson(t.free)},
                         {"premium", t.premium ? rewardJson(*t.premium) : json(nullptr)}});
    out["track"] = std::move(track);
    json items = json::array();
    for (const CosmeticItem& item : layer.items()) items.push_back(item.id);
    out["items"] = std::move(items);
    out["wallet"] = nullptr;
    // The wallet gives ordered JSON, a different type from `out`, so it is converted by way of
    // text; null stands in if that fails.
    if (const Wallet* wallet = layer.wallet())
        out["wallet"] = parseJson(dumpJson(wallet->toJson())).value_or(json(nullptr));
    return out;
}

void addLayerCommands(const AddLayerCommand& add, MetaController& layer) {
    // The handlers keep a reference to the layer, so it must outlive them.
    add("layer.state", [&layer](const json&) { return describeLayer(layer); });
    add("layer.setNow", [&layer](const json& request) -> json {
        const std::string date = trimmed(request);
        if (date.empty()) return {{"error", "usage: layer.setNow <YYYY-MM-DD>"}};
        if (!layer.setNow(date)) return {{"error", "not a date: " + date}};
        return describeLayer(layer);
    });
}

}  // namespace hollmar::meta
