// The layer's actions (every control's press), the effect choice and equipping, on the
// recording surface: what changes in the wallet, what the game is asked to apply, which
// toasts show and which effect runs.
#include <gtest/gtest.h>

#include "layer_fakes.h"

namespace hollmar::meta {
namespace {

using testing::hollmarOptions;
using testing::LayerRig;

// One recorded call of the apply callback. An empty item means the call named the slot without a
// look, as unequipping does. The defaulted comparison lets a test check slot and item in one
// EXPECT_EQ.
struct Applied {
    std::string slot;
    std::optional<std::string> item;
    bool operator==(const Applied&) const = default;
};

// Rig that records what the controller asks of the game. The callbacks set in start() capture this
// object's address, so it must stay in place while the controller lives.
struct Layer : LayerRig {
    using LayerRig::LayerRig;
    // Replaces the apply and close callbacks in the standard options, then hands over to the base
    // rig with online set to false. A test that needs a prepared store fills it before this call.
    MetaController& start() {
        MetaOptions o = hollmarOptions();
        o.apply = [this](const std::string& slot, const std::optional<LookItem>& item) {
            // Only the id is kept, as a copy, so the record does not depend on the item passed in.
            applied.push_back({slot, item ? std::optional(item->id) : std::nullopt});
        };
        o.onClose = [this] { ++closes; };
        return LayerRig::start(std::move(o), {}, /*online=*/false);
    }
    // Members of a derived struct are destroyed before those of its base. Without the reset, the
    // controller held by the base would outlive the two members its callbacks write to.
    ~Layer() { controller.reset(); }  // its callbacks use `applied` and `closes`
    Wallet& wallet() { return *controller->wallet(); }
    // Picks the first shop item of the slot in catalogue order, and throws when there is none so
    // that the test fails at once. Needs start() to have run.
    const CosmeticItem& shopItem(const std::string& slot) {
        for (const CosmeticItem& it : controller->items())
            if (it.slot == slot && it.style == "shop") return it;
        throw std::runtime_error("no shop item");
    }

    std::vector<Applied> applied;
    int closes = 0;
};

TEST(LayerActions, OpenCloseAndTabs) {
    Layer l;
    MetaController& layer = l.start();
    EXPECT_EQ(layer.tab(), "season");
    EXPECT_EQ(layer.shopTab(), "looks");
    for (const char* view : {"daily", "season", "shop"}) {
        layer.act(view, "");
        EXPECT_EQ(l.surface.panel, view);
        EXPECT_EQ(layer.tab(), view);
    }
    layer.act("tab", "fx");
    EXPECT_EQ(layer.shopTab(), "fx");
    layer.act("close", "");
    EXPECT_FALSE(l.surface.panelOpen());
    EXPECT_EQ(l.closes, 1);
    EXPECT_EQ(layer.shopTab(), "fx");  // survives closing
}

TEST(LayerActions, DailyGiftPaysAndAddsFivePointsInASeason) {
    Layer l;
    MetaController& layer = l.start();
    const auto key = layer.season()->key;
    layer.act("take-daily", "");
    EXPECT_EQ(l.wallet().record().gems, 10);
    EXPECT_EQ(l.wallet().record().seasons.at(key).pts, 5);
    EXPECT_EQ(l.surface.toasts.front(), "+10 gems");
    layer.act("take-daily", "");  // once a day
    // A second payout would make this 20.
    EXPECT_EQ(l.wallet().record().gems, 10);

    // 29 February of a year without an event then: no season runs.
    Layer off("2032-02-29");
    MetaController& quiet = off.start();
    ASSERT_FALSE(quiet.season());
    quiet.act("take-daily", "");
    EXPECT_EQ(off.wallet().record().gems, 10);
    EXPECT_EQ(off.wallet().record().daily.last, "2032-02-29");
    EXPECT_TRUE(off.wallet().record().seasons.empty()) << "no points stored under no season";
    EXPECT_EQ(off.surface.toasts, std::vector<std::string>{"+10 gems"});
}

TEST(LayerActions, BuyEquipsOrExplains) {
    Layer l;
    MetaController& layer = l.start();
    const CosmeticItem& look = l.shopItem("board");
    // The wallet is still empty, so the price cannot be met. The refusal must leave both ownership
    // and gems untouched.
    layer.act("buy", look.id);
    EXPECT_EQ(l.surface.toasts.back(),
              "Not enough gems yet. Claim your daily gift and season rewards.");
    EXPECT_FALSE(l.wallet().owns(look.id));
    EXPECT_EQ(l.wallet().record().gems, 0);

    // Seven gems above the price: a price of 50 would give 57 and leave 7, so charging twice or
    // not at all shows up.
    l.wallet().give(Reward::ofGems(*look.gems + 7));
    layer.act("buy", look.id);
    EXPECT_TRUE(l.wallet().owns(look.id));
    EXPECT_EQ(l.wallet().record().gems, 7);
    EXPECT_EQ(l.surface.toasts.back(), look.name + " is yours!");
    // Buying also equips the look and applies it, with no separate equip action.
    EXPECT_EQ(l.wallet().record().eq.at("board"), look.id);
    EXPECT_EQ(l.applied.back(), (Applied{"board", look.id}));

    layer.act("unequip", "board");
    EXPECT_FALSE(l.wallet().record().eq.count("board"));
    EXPECT_EQ(l.applied.back(), (Applied{"board", std::nullopt}));
}

TEST(LayerActions, EffectChoice) {
    Layer l;
    MetaController& layer = l.start();
    const Season& running = layer.season()->season;
    ASSERT_FALSE(l.surface.ambient.empty());  // start ends with the effect of the season
    // Each ambient entry pairs the particle name with a flag for gold.
    EXPECT_EQ(l.surface.ambient.back(), std::make_pair(running.particles, false));

    layer.act("fx", "off");
    // Switching off is itself passed to the surface, as the effect "none".
    EXPECT_EQ(l.surface.ambient.back(), std::make_pair(std::string("none"), false));
    EXPECT_EQ(l.wallet().record().fx, "off");

    // The supporter sparkle: gold stars.
    layer.act("equip", "fx-supporter");
    EXPECT_EQ(l.wallet().record().fx, "fx-supporter");
    EXPECT_EQ(l.wallet().record().eq.at("fx"), "fx-supporter");
    EXPECT_EQ(l.surface.ambient.back(), std::make_pair(std::string("stars"), true));

    // An effect the player does not own falls back to the season's.
    l.wallet().record().fx = "fx-" + running.id + "-gold";
    // The choice was written straight into the record, past act(), so the effect has to be worked
    // out again by hand.
    layer.applyFx();
    EXPECT_EQ(l.surface.ambient.back(), std::make_pair(running.particles, false));
    // Owned, its season in the file: that season's particles in gold.
    l.wallet().give(Reward::ofItem("fx-" + running.id + "-gold"));
    // The stored choice is the same as before; only ownership has changed, and that alone turns
    // the flag from false to true.
    layer.applyFx();
    EXPECT_EQ(l.surface.ambient.back(), std::make_pair(running.particles, true));

    layer.act("unequip", "fx");
    EXPECT_EQ(l.wallet().record().fx, "auto");
    EXPECT_FALSE(l.wallet().record().eq.count("fx"));
    EXPECT_EQ(l.surface.ambient.back(), std::make_pair(running.particles, false));

    layer.act("fx", "sideways");  // not a mode: nothing changes
    EXPECT_EQ(l.wallet().record().fx, "auto");
}

TEST(LayerActions, EquippedLooksAreAppliedAtStartWhenOwnedAndKnown) {
    Layer l;
    l.start();
    const CosmeticItem look = l.shopItem("pieces");
    l.wallet().give(Reward::ofItem(look.id));
    l.wallet().equip("pieces", look.id);
    // The wallet takes an id that no item has, so the filtering has to happen when the layer
    // starts.
    l.wallet().equip("board", std::string("no-such-board"));
    l.wallet().equip("fx", std::string("fx-supporter"));

    Layer again;
    // Copied before the start, so that the second layer loads the wallet the first one stored.
    again.store = l.store;
    again.start();
    ASSERT_EQ(again.applied.size(), 1u);  // the unknown board and the effect are not applied
    EXPECT_EQ(again.applied[0], (Applied{"pieces", look.id}));
}

TEST(LayerActions, ClaimsShareAndMoreGames) {
    Layer l;
    MetaController& layer = l.start();
    const std::string key = layer.season()->key;
    layer.points(layer.track()[1].pts);  // two tiers reached
    // Taken after the points are added, so toasts raised by reaching tiers do not count against
    // the claims below.
    const std::size_t toasts = l.surface.toasts.size();
    // The argument is a tier index and a track letter: "0:f" claims tier 0 on the free track.
    layer.act("claim", "0:f");
    EXPECT_EQ(l.surface.toasts.size(), toasts + 1);
    EXPECT_EQ(l.wallet().record().seasons.at(key).free, std::vector<int>{0});
    layer.act("claim", "0:f");  // already taken: no toast
    EXPECT_EQ(l.surface.toasts.size(), toasts + 1);
    // Tier 1 is reached and still unclaimed, so a lenient reading of "1 :f" would pay it out and
    // add a toast.
    for (const char* bad : {"", "x:f", "0:q", "0", "-1:f", "99:f", "1 :f"}) layer.act("claim", bad);
    EXPECT_EQ(l.surface.toasts.size(), toasts + 1);

    layer.act("claim-all", "");
    EXPECT_EQ(l.surface.toasts.back(), "All rewards claimed!");
    EXPECT_TRUE(l.wallet().claimable(key, layer.track()).empty());

    layer.act("share", "Draw in hollmar. Can you beat me?");
    ASSERT_EQ(l.surface.copied.size(), 1u);
    EXPECT_EQ(l.surface.copied[0],
              "Draw in hollmar. Can you beat me? https://service.test/hollmar/");
    ASSERT_EQ(l.surface.opened.size(), 1u);
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // check. Spaces in the text arrive as %20.
    EXPECT_EQ(l.surface.opened[0].rfind("https://share.test/send?text=Draw%20in%20hollmar", 0), 0u)
        << l.surface.opened[0];
    EXPECT_EQ(l.surface.toasts.back(), "Link copied too, so you can paste it anywhere.");

    layer.act("game", "tilewise");
    EXPECT_EQ(l.surface.opened.back(), "https://site.test/games/tilewise/");
}

TEST(LayerActions, AutoDailyOpensOnlyWhenWaitingAndNothingIsOpen) {
    Layer l;
    MetaController& layer = l.start();
    layer.autoDaily();
    EXPECT_EQ(l.surface.panel, "daily");
    layer.act("take-daily", "");
    layer.act("close", "");
    // The panel is closed again, so only the gift already taken can keep it from opening.
    layer.autoDaily();
    EXPECT_FALSE(l.surface.panelOpen());

    Layer busy;
    MetaController& other = busy.start();
    other.open("shop");
    // Here the gift is still waiting; the open shop alone holds it back, and must not be replaced.
    other.autoDaily();
    EXPECT_EQ(busy.surface.panel, "shop");

    Layer debug;
    // With a gift waiting and no panel open, this store entry is the only thing that differs from
    // the first case.
    debug.store.entries["any.debug"] = "1";
    debug.start().autoDaily();
    EXPECT_FALSE(debug.surface.panelOpen());
}

}  // namespace
}  // namespace hollmar::meta
