#include <gtest/gtest.h>

#include "fakes.h"
#include "memory_store.h"
#include "hollmar/meta/sync.h"

namespace hollmar::meta {
namespace {

using testing::FakeHttp;
using testing::FixedClock;
using testing::MemoryStore;

struct HelloRig {
    MemoryStore store;
    FakeHttp http;
    FixedClock clock;
    WebService web{"https://service.test", "https://site.test"};

    HelloResult ping(bool suppressed = false) {
        return helloPing(store, http, web, clock, "hollmar", suppressed);
    }
};

TEST(HelloPing, OncePerUtcDayStoredFirstWithTheFirstFlag) {
    HelloRig rig;
    EXPECT_EQ(rig.ping(), HelloResult::Sent);
    ASSERT_EQ(rig.http.sent.size(), 1u);
    const HttpRequest& r = rig.http.sent[0];
    EXPECT_EQ(r.method, HttpRequest::Method::Post);
    EXPECT_EQ(r.url, "https://service.test/api/hello");
    EXPECT_EQ(r.contentType, "text/plain");
    EXPECT_EQ(r.body, R"({"g":"hollmar","p":"linux","n":1})");
    // Stored before the answer: a ping that fails is not repeated that day.
    EXPECT_EQ(rig.store.entries.at("orvane.hello.hollmar"), "2027-01-05");
    EXPECT_TRUE(r.keepalive);
    rig.http.fail(HttpError::Network);
    EXPECT_EQ(rig.ping(), HelloResult::AlreadyToday);
    EXPECT_EQ(rig.http.sent.size(), 1u);

    // Just after midnight UTC the local date may still be yesterday's: a new day all the same.
    rig.clock.utc = "2027-01-06";
    rig.clock.local = "2027-01-05";
    EXPECT_EQ(rig.ping(), HelloResult::Sent);
    ASSERT_EQ(rig.http.sent.size(), 2u);
    EXPECT_EQ(rig.http.sent[1].body, R"({"g":"hollmar","p":"linux","n":0})");
}

TEST(HelloPing, NothingWhenSuppressedOrWhenTheStoreFails) {
    HelloRig rig;
    EXPECT_EQ(rig.ping(true), HelloResult::Skipped);
    EXPECT_TRUE(rig.store.entries.empty());

    rig.store.refuse = true;
    EXPECT_EQ(rig.ping(), HelloResult::Skipped);
    // A store that lists the entry but cannot read it is failing too: no ping, and no
    // "first" ping counted twice.
    rig.store.entries["orvane.hello.hollmar"] = "2027-01-04";
    EXPECT_EQ(rig.ping(), HelloResult::Skipped);
    EXPECT_TRUE(rig.http.sent.empty());
}

TEST(Automation, RecognisedByTheVariableOrAScreenlessPlatform) {
    struct Case {
        const char* platform;
        const char* variable;
        bool automated;
    };
    const Case cases[] = {
        {"windows", nullptr, false},  {"xcb", nullptr, false},    {"wayland", "", false},
        {"offscreen", nullptr, true}, {"minimal", nullptr, true}, {"windows", "1", true},
        {"offscreen", "0", false},    {"xcb", "yes", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drivenByAutomation(c.platform, c.variable), c.automated)
            << c.platform << " " << (c.variable ? c.variable : "(unset)");
}

}  // namespace
}  // namespace hollmar::meta
