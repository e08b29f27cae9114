/*
 * Checks the addresses and request values that WebService builds from the base addresses given to
 * its constructor. The tests only inspect what is returned, so no server is needed.
 */
#include "hollmar/web/web_service.h"

#include <gtest/gtest.h>

namespace hollmar {
namespace {

TEST(WebService, BuildsEveryAddressFromTheTwoOrigins) {
    // The trailing slashes matter: joining must give one slash, as in /base/seasons.json, and must
    // keep the /base path.
    const WebService web("https://svc.example/base/", "https://site.example/",
                         "https://chat.example/send");
    // The share cases cover both ways of adding the text: `?text=` on a plain address, and
    // `&text=` when a query is already there. Encoding turns "a&b" into a%26b, since a bare &
    // would end the parameter, and spaces become %20 rather than +.
    const struct {
        std::string actual, expected;
    } cases[] = {
        {web.seasonsUrl(), "https://svc.example/base/seasons.json"},
        {web.syncUrl(), "https://svc.example/base/api/sync"},
        {web.helloUrl(), "https://svc.example/base/api/hello"},
        {web.updateManifestUrl(), "https://svc.example/base/updates/hollmar/windows.json"},
        {web.sharedLinkUrl(), "https://svc.example/base/hollmar/"},
        {web.siteHomeUrl(), "https://site.example/"},
        {web.siteGameUrl("other game"), "https://site.example/games/other%20game/"},
        {web.shareUrl("You win in hollmar. Can you beat me? https://svc.example/base/hollmar/"),
         "https://chat.example/send?text=You%20win%20in%20hollmar.%20Can%20you%20beat%20me%3F%20"
         "https%3A%2F%2Fsvc.example%2Fbase%2Fhollmar%2F"},
        {WebService("https://s", "https://w", "https://chat.example/send?lang=en").shareUrl("a&b"),
         "https://chat.example/send?lang=en&text=a%26b"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(WebService, EachEndpointGetsItsMethodAndContentType) {
    // The share address is left out here, so the constructor must accept two arguments.
    const WebService web("https://svc.example", "https://site.example");
    const HttpRequest seasons = web.seasonsRequest();
    EXPECT_EQ(seasons.method, HttpRequest::Method::Get);
    EXPECT_TRUE(seasons.bypassCache);
    const HttpRequest sync = web.syncRequest(R"({"id":1})");
    EXPECT_EQ(sync.method, HttpRequest::Method::Post);
    EXPECT_EQ(sync.contentType, "application/json");
    // The body must arrive unchanged, byte for byte.
    EXPECT_EQ(sync.body, R"({"id":1})");
    const HttpRequest hello = web.helloRequest("{}");
    EXPECT_EQ(hello.method, HttpRequest::Method::Post);
    EXPECT_EQ(hello.contentType, "text/plain");
    const HttpRequest manifest = web.updateManifestRequest();
    EXPECT_EQ(manifest.method, HttpRequest::Method::Get);
    // Compared with the accessor rather than a literal, so the request and updateManifestUrl()
    // cannot drift apart.
    EXPECT_EQ(manifest.url, web.updateManifestUrl());
}

}  // namespace
}  // namespace hollmar
