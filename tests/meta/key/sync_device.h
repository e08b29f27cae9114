#pragma once
// One installation for the sync suites over loopback HTTPS: its own data folder with the
// real SQLite store and data protector, the player key, the wallet, the real HTTP client
// and the cloud sync. Destroying a Device and making another on the same folder is a
// restart of the program; the folder itself belongs to the test.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "hollmar/meta/catalogue.h"
#include "hollmar/meta/sync.h"
#include "hollmar/platform/data_protector.h"
#include "hollmar/platform/qt_http_client.h"
#include "hollmar/platform/secure_random.h"
#include "hollmar/platform/sqlite_key_value_store.h"

namespace hollmar::meta::test_devices {

inline std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Protector final : public SecretProtector {
  public:
    explicit Protector(const std::filesystem::path& folder) : p_(folder) {}
    std::optional<std::string> protect(std::string_view plain) override {
        return p_.protect(plain);
    }
    std::optional<std::string> unprotect(std::string_view stored) override {
        return p_.unprotect(stored);
    }

  private:
    DataProtector p_;
};

inline const std::vector<CosmeticItem>& catalogue() {
    static const auto items =
        buildCatalogue({{"board", "Boards", "board"}, {"pieces", "Piece colors", "piece set"}},
                       builtInSeasonsFile().seasons);
    return items;
}

inline HttpClientConfig clientConfig(const std::string& serviceBase,
                                     const QList<QSslCertificate>& ca) {
    HttpClientConfig config;
    config.serviceBase = serviceBase;
    config.siteOrigin = "https://site.invalid";
    config.extraCaCertificates = ca;
    return config;
}

// One installation: its own data folder, store, protector, key, wallet, client and sync.
struct Device {
    Device(const std::filesystem::path& folder, const std::string& serviceBase,
           const QList<QSslCertificate>& ca)
        : folder(folder),
          store(folder / "store.sqlite3"),
          protector(folder),
          key(store, protector, secureRandomBytes),
          wallet(store, "hollmar"),
          http(clientConfig(serviceBase, ca)),
          sync(SyncDeps{key,
                        &http,
                        WebService(serviceBase),
                        "hollmar",
                        [this] { return &wallet; },
                        [](const std::string& id) { return findItem(catalogue(), id) != nullptr; },
                        {}}) {}
    SyncOutcome run(SyncOptions options = {}) {
        std::optional<SyncOutcome> outcome;
        sync.sync(std::move(options), [&](SyncOutcome o) { outcome = o; });
        QElapsedTimer timer;
        timer.start();
        while (!outcome && timer.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return outcome.value_or(SyncOutcome::Offline);
    }
    std::set<std::string> items() const {
        return {wallet.record().inv.begin(), wallet.record().inv.end()};
    }

    std::filesystem::path folder;
    SqliteKeyValueStore store;
    Protector protector;
    PlayerKey key;
    Wallet wallet;
    QtHttpClient http;
    CloudSync sync;
};

}  // namespace hollmar::meta::test_devices
