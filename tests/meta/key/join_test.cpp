// Joins between keys, as a table: devices with the real sync logic talk to a service book in
// this process (the published-answers book, and the reference service's book on SQLite and
// on PostgreSQL). After every step the accounts together hold exactly the gems the devices
// earned, apart from what lies on an id that no device can name any more.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "back_ends.h"
#include "fakes.h"
#include "hollmar/meta/sync.h"
#include "memory_store.h"
#include "player_book.h"
#include "published_book.h"

namespace hollmar::meta {
namespace {

using nlohmann::json;
using testing::FakeProtector;
using testing::MemoryStore;

// A service in this process: the test hands the requests over when it says so.
class BookHttp final : public HttpClient {
  public:
    using Answer = std::function<std::pair<int, std::string>(const std::string& body)>;
    explicit BookHttp(Answer answer) : answer_(std::move(answer)) {}
    void send(HttpRequest request, Callback done) override {
        pending_.push_back({std::move(request), std::move(done)});
    }
    void drain() {
        while (!pending_.empty()) {
            auto [request, done] = std::move(pending_.front());
            pending_.pop_front();
            HttpResponse response;
            std::tie(response.status, response.body) = answer_(request.body);
            done(std::move(response));
        }
    }

  private:
    Answer answer_;
    std::deque<std::pair<HttpRequest, Callback>> pending_;
};

// Random bytes that differ from device to device and from run to run.
SecureBytes bytesFrom(unsigned seed) {
    return [next = seed * 97u](std::size_t n) mutable {
        std::vector<std::uint8_t> out(n);
        for (auto& b : out) b = std::uint8_t(next++ * 31u);
        return out;
    };
}

struct JoinDevice {
    JoinDevice(BookHttp::Answer answer, unsigned seed) : http(std::move(answer)), seed(seed) {
        startKey();
    }
    // The program starts (again): the key and the sync are made anew over the same store.
    void startKey() {
        sync.reset();
        key = std::make_unique<PlayerKey>(store, protector, bytesFrom(seed++));
        sync = std::make_unique<CloudSync>(SyncDeps{*key,
                                                    &http,
                                                    WebService("https://s.test"),
                                                    "hollmar",
                                                    [this] { return &wallet; },
                                                    [](const std::string&) { return false; },
                                                    {}});
    }
    SyncOutcome run(SyncOptions options = {}) {
        std::optional<SyncOutcome> outcome;
        sync->sync(std::move(options), [&](SyncOutcome o) { outcome = o; });
        http.drain();
        return outcome.value_or(SyncOutcome::Offline);
    }

    MemoryStore store;
    FakeProtector protector;
    Wallet wallet{store, "hollmar"};
    BookHttp http;
    unsigned seed;
    std::unique_ptr<PlayerKey> key;
    std::unique_ptr<CloudSync> sync;
};

enum class Book { Published, ReferenceSqlite, ReferencePostgres };

std::string bookName(const ::testing::TestParamInfo<Book>& info) {
    return info.param == Book::Published         ? "Published"
           : info.param == Book::ReferenceSqlite ? "ReferenceSqlite"
                                                 : "ReferencePostgres";
}

class Joins : public ::testing::TestWithParam<Book> {
  protected:
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder = [] {
        const auto f = std::filesystem::temp_directory_path() /
                       ("hollmar-joins-" + std::to_string(::getpid()));
        std::filesystem::remove_all(f);
        std::filesystem::create_directories(f);
        return f;
    }();
};

TEST_P(Joins, GemsMoveWithAJoinAndAreNeverCopied) {
    // Steps: x and y each start with a key of their own and their gems synced to it (100 on
    // K1, 50 on K2); z is a new device without a key.
    enum Op { Earn, Sync, JoinK1, JoinK2, IdAnew };
    struct Step {
        char device;
        Op op;
        std::int64_t gems = 0;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::int64_t k1, k2;  // the accounts afterwards
        char device;          // and this device's balance
        std::int64_t deviceGems;
    };
    const Case cases[] = {
        {"a wallet that never synced brings all of it",
         {{'z', Earn, 30}, {'z', JoinK1}},
         130,
         50,
         'z',
         130},
        {"a synced wallet with nothing pending brings nothing", {{'x', JoinK2}}, 100, 50, 'x', 50},
        {"a synced wallet brings what is pending",
         {{'x', Earn, 20}, {'x', JoinK2}},
         100,
         70,
         'x',
         70},
        // Its old id can no longer be opened here: the balance counts as never synced and goes
        // whole; the 100 on K1 are out of reach and not counted as earned again.
        {"the id made anew brings all of it", {{'x', IdAnew}, {'x', JoinK2}}, 100, 150, 'x', 150},
        {"a join back to the first key",
         {{'x', JoinK2}, {'x', Earn, 10}, {'x', JoinK1}},
         110,
         50,
         'x',
         110},
        {"keys passed back and forth multiply nothing",
         {{'x', JoinK2}, {'y', JoinK1}, {'x', JoinK1}, {'x', Sync}, {'y', Sync}},
         100,
         50,
         'y',
         100},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PublishedSyncBook published;
        std::unique_ptr<service::PlayerBook> reference;
        if (GetParam() != Book::Published) {
            const std::string database = test::freshDatabase(
                GetParam() == Book::ReferenceSqlite ? test::BackEnd::Sqlite
                                                    : test::BackEnd::Postgres,
                folder, std::string("players-") + std::to_string(&c - cases) + ".sqlite3");
            HOLLMAR_SKIP_WITHOUT(database);
            reference = std::make_unique<service::PlayerBook>(database);
            ASSERT_TRUE(reference->isOpen()) << reference->error();
        }
        BookHttp::Answer answer = [&](const std::string& body) -> std::pair<int, std::string> {
            if (!reference) {
                const auto a = published.sync(body);
                return {a.status, a.body};
            }
            const auto a = reference->sync(json::parse(body));
            return {a.status, a.body};
        };
        auto account = [&](const std::string& id) -> std::int64_t {
            if (!reference) return std::max<std::int64_t>(0, published.gems(id));
            const std::string a = reference->account(id);
            return a.empty() ? 0 : json::parse(a)["gems"].get<std::int64_t>();
        };

        std::map<char, std::unique_ptr<JoinDevice>> devices;
        unsigned seed = 1;
        for (char name : {'x', 'y', 'z'})
            devices[name] = std::make_unique<JoinDevice>(answer, seed += 10);
        std::int64_t earned = 0, outOfReach = 0;
        std::vector<std::string> ids;  // every id a device has had
        auto note = [&ids](const std::string& id) {
            if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        };
        auto holdWhatWasEarned = [&](const std::string& when) {
            std::int64_t sum = 0;
            for (const auto& id : ids) sum += account(id);
            EXPECT_EQ(sum, earned + outOfReach) << when;
        };
        auto earn = [&](JoinDevice& d, std::int64_t gems) {
            d.wallet.give(Reward::ofGems(gems));
            earned += gems;
        };
        for (auto [name, gems] : {std::pair{'x', 100}, std::pair{'y', 50}}) {
            JoinDevice& d = *devices[name];
            earn(d, gems);
            d.key->setKeyOn();
            ASSERT_EQ(d.run(), SyncOutcome::Ok);
            note(d.key->playerId());
        }
        const std::string k1 = devices['x']->key->playerId(), k2 = devices['y']->key->playerId();
        holdWhatWasEarned("at the start");

        int n = 0;
        for (const Step& s : c.steps) {
            const std::string when = "after step " + std::to_string(++n);
            JoinDevice& d = *devices[s.device];
            switch (s.op) {
                case Earn:
                    earn(d, s.gems);
                    break;
                case Sync:
                    EXPECT_EQ(d.run(), SyncOutcome::Ok) << when;
                    break;
                case JoinK1:
                case JoinK2:
                    EXPECT_EQ(d.run({s.op == JoinK1 ? k1 : k2, false}), SyncOutcome::Ok) << when;
                    break;
                case IdAnew:
                    outOfReach += account(d.key->playerId());
                    d.store.entries[PLAYER_ENTRY] = "sealed by a protection key now lost";
                    d.startKey();
                    note(d.key->playerId());
                    break;
            }
            if (s.op != Earn && s.op != IdAnew) holdWhatWasEarned(when);
        }
        EXPECT_EQ(account(k1), c.k1);
        EXPECT_EQ(account(k2), c.k2);
        EXPECT_EQ(devices[c.device]->wallet.record().gems, c.deviceGems);
        // No account but those of the devices' ids.
        EXPECT_LE(reference ? reference->playerCount() : std::int64_t(published.players()),
                  std::int64_t(ids.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(, Joins,
                         ::testing::Values(Book::Published, Book::ReferenceSqlite,
                                           Book::ReferencePostgres),
                         bookName);

}  // namespace
}  // namespace hollmar::meta
