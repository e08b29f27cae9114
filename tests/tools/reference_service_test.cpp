#include "reference_service.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "service_fixture.h"

namespace hollmar::service {
namespace {

using nlohmann::json;

class ReferenceServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const ServiceConfig config = test::loopbackService(folder);
        test::writeFile(folder / "root/seasons.json", R"({"v":1,"seasons":[]})");
        test::writeFile(folder / "root/updates/hollmar/windows.json", R"({"version":"0.3.1"})");
        test::writeFile(folder / "root/updates/hollmar/setup.exe", "installer bytes");
        test::writeFile(folder / "secret.txt", "not served");
        service = std::make_unique<ReferenceService>(config);
        ASSERT_TRUE(service->start()) << service->error();
        client = std::make_unique<httplib::SSLClient>("127.0.0.1", service->port());
        client->set_ca_cert_path((folder / "ca.pem").c_str());
        client->enable_server_certificate_verification(true);
    }
    void TearDown() override {
        client.reset();
        service.reset();
        std::filesystem::remove_all(folder);
    }

    httplib::Result sync(const json& body) {
        return client->Post("/api/sync", body.dump(), "application/json");
    }

    std::filesystem::path folder = test::freshFolder("hollmar-service");
    std::unique_ptr<ReferenceService> service;
    std::unique_ptr<httplib::SSLClient> client;
};

const json REQUEST = {{"game", "hollmar"},
                      {"delta", 100},
                      {"seq", 1},
                      {"inv", {"board-a"}},
                      {"seasons", json::object()},
                      {"daily", {{"last", ""}, {"step", 0}, {"total", 0}}},
                      {"join", false},
                      {"player", "hm_0123456789abcdefghjk"},
                      {"device", "aaaaaaaaaaaa"}};

TEST_F(ReferenceServiceTest, ServesItsFilesAndNothingElse) {
    auto seasons = client->Get("/seasons.json");
    ASSERT_TRUE(seasons);
    EXPECT_EQ(seasons->status, 200);
    EXPECT_EQ(seasons->body, R"({"v":1,"seasons":[]})");
    EXPECT_EQ(seasons->get_header_value("Cache-Control"), "no-cache");
    EXPECT_EQ(seasons->get_header_value("Content-Type"), "application/json");

    auto manifest = client->Get("/updates/hollmar/windows.json");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->body, R"({"version":"0.3.1"})");
    auto download = client->Get("/updates/hollmar/setup.exe");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->body, "installer bytes");

    for (const char* path : {"/updates/../../secret.txt", "/updates/%2e%2e/%2e%2e/secret.txt",
                             "/players.sqlite3", "/api/sync", "/other/"}) {
        auto r = client->Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
        EXPECT_EQ(r->body.find("not served"), std::string::npos) << path;
    }
    auto page = client->Get("/hollmar/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("hollmar"), std::string::npos);
}

TEST_F(ReferenceServiceTest, SyncOverHttpsAndItsRefusals) {
    auto first = sync(REQUEST);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(json::parse(first->body)["gems"], 100);
    EXPECT_EQ(json::parse(first->body)["inv"], json({"board-a"}));

    auto join = REQUEST;
    join["join"] = true;
    join["player"] = "hm_zzzzzzzzzzzzzzzzzzzz";
    auto unknown = sync(join);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);

    auto wrongType = client->Post("/api/sync", REQUEST.dump(), "text/plain");
    ASSERT_TRUE(wrongType);
    EXPECT_EQ(wrongType->status, 415);
    auto notJson = client->Post("/api/sync", "{", "application/json");
    ASSERT_TRUE(notJson);
    EXPECT_EQ(notJson->status, 400);
    auto deep = client->Post("/api/sync", std::string(100000, '[') + std::string(100000, ']'),
                             "application/json");
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->status, 400);
    auto huge = client->Post("/api/sync", std::string(10 << 20, ' '), "application/json");
    EXPECT_TRUE(!huge || huge->status == 413);

    EXPECT_EQ(json::parse(service->book().account("hm_0123456789abcdefghjk"))["gems"], 100);
}

TEST_F(ReferenceServiceTest, ALostAnswerIsAppliedOnceAndTheRetryAddsNothing) {
    service->dropAnswers(1);
    auto lost = sync(REQUEST);
    EXPECT_TRUE(!lost || lost->status != 200 || lost->body.empty());
    EXPECT_EQ(json::parse(service->book().account("hm_0123456789abcdefghjk"))["gems"], 100);
    auto retry = sync(REQUEST);
    ASSERT_TRUE(retry);
    EXPECT_EQ(json::parse(retry->body)["gems"], 100);
}

TEST_F(ReferenceServiceTest, HelloPingsAreCountedAndPlainHttpIsNotServed) {
    for (int n : {1, 0, 0}) {
        auto r =
            client->Post("/api/hello", json({{"g", "hollmar"}, {"p", "windows"}, {"n", n}}).dump(),
                         "text/plain");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 204);
    }
    EXPECT_EQ(service->book().helloCount(utcDay()).pings, 3);
    EXPECT_EQ(service->book().helloCount(utcDay()).installs, 1);

    httplib::Client plain("127.0.0.1", service->port());
    plain.set_read_timeout(2);
    auto r = plain.Get("/seasons.json");
    EXPECT_TRUE(!r || r->status != 200);
}

}  // namespace
}  // namespace hollmar::service
