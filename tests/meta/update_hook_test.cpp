/*
 * Checks when the layer starts its update check and what it does with the results. A held
 * implementation goes in through updateCheckHook(), records each call and finishes nothing by
 * itself. The test moves the virtual clock to trigger the check, then plays the updater's part by
 * using the stored callbacks and reads the surface and the controller.
 */
#include "hollmar/meta/update_hook.h"

#include <gtest/gtest.h>

#include "layer_fakes.h"

namespace hollmar::meta {
namespace {

using testing::hollmarOptions;
using testing::LayerRig;

// Records each call and keeps its callbacks for the test to use.
class HeldUpdateCheck final : public UpdateCheck {
  public:
    void updateCheck(const std::string& gameId, const std::string& title,
                     const std::string& version, UpdateCallbacks callbacks, Done done) override {
        calls.push_back({gameId, title, version});
        this->callbacks = std::move(callbacks);
        this->done = std::move(done);
    }
    std::vector<std::vector<std::string>> calls;
    UpdateCallbacks callbacks;
    Done done;
};

struct Layer : LayerRig {
    explicit Layer(bool debug) {
        // The flag has to be in the store before start() brings the layer up.
        if (debug) store.entries["orvane.debug"] = "1";
        MetaHooks hooks;
        hooks.updateCheck = updateCheckHook(update);
        start(hollmarOptions(), std::move(hooks));
    }
    // Members of Layer are destroyed before its base LayerRig, so without this reset the
    // controller would outlive the object its hook uses.
    ~Layer() { controller.reset(); }  // its hook holds `update`

    HeldUpdateCheck update;
};

TEST(LayerUpdateCheck, RunsOnce2500MsAfterStartAndKeepsItsStatus) {
    Layer l(false);
    // Stopping at 2499 and then adding 1 pins the delay to exactly 2500 ms.
    l.scheduler.advance(2499);
    EXPECT_TRUE(l.update.calls.empty());
    l.scheduler.advance(1);
    ASSERT_EQ(l.update.calls.size(), 1u);
    EXPECT_EQ(l.update.calls[0], (std::vector<std::string>{"hollmar", "hollmar", "0.3.0"}));

    // The notice goes to the layer's surface and comes down again on a late failure.
    l.update.callbacks.notice("Updating hollmar to version 0.4.0\u2026");
    l.update.callbacks.hideNotice();
    // Hiding the notice is recorded as an empty text.
    EXPECT_EQ(l.surface.notices,
              (std::vector<std::string>{"Updating hollmar to version 0.4.0\u2026", ""}));
    l.update.callbacks.toast("t");
    EXPECT_EQ(l.surface.toasts, std::vector<std::string>{"t"});
    l.update.done("error: the update's signature does not verify");
    EXPECT_EQ(l.controller->updateStatus(), "error: the update's signature does not verify");

    l.scheduler.advance(60000);
    EXPECT_EQ(l.update.calls.size(), 1u) << "no second check, no retry";
}

TEST(LayerUpdateCheck, NeverRunsInTheLayersDebugMode) {
    Layer l(true);
    l.scheduler.advance(60000);
    EXPECT_TRUE(l.update.calls.empty());
    EXPECT_EQ(l.controller->updateStatus(), "");
}

}  // namespace
}  // namespace hollmar::meta
