#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fakes.h"
#include "hollmar/platform/data_protector.h"
#include "hollmar/platform/secure_random.h"
#include "hollmar/platform/sqlite_key_value_store.h"
#include "memory_store.h"
#include "hollmar/meta/player_key.h"

namespace hollmar::meta {
namespace {

using testing::CountingBytes;
using testing::FakeProtector;
using testing::MemoryStore;

TEST(KeyText, TypedKeysAreForgivenTheirSpellingAndNothingElse) {
    const std::string made = "hm_0123456789abcdefghjk";
    struct Case {
        std::string typed;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"ORV-01234-56789-ABCDE-FGHJK", made},
        {"orv-01234-56789-abcdefghjk", made},
        {"0123456789abcdefghjk", made},                              // no prefix
        {"  ORV 01234 56789 ABCDE FGHJK  ", made},                   // blanks
        {"ORV.01234.56789_ABCDE_FGHJK", made},                       // dots and underscores
        {"ORV-O1234-56789-ABCDE-FGHJK", made},                       // O for 0
        {"ORV-0I234-56789-ABCDE-FGHJK", made},                       // I for 1
        {"ORV-0L234-56789-ABCDE-FGHJK", made},                       // L for 1
        {"ORV-01234-56789-ABCDE-FGHJK\t", made},                     // a trailing tab
        {"ORV-01234-56789-ABCDE-FGUJK", "hm_0123456789abcdefgvjk"},  // U for V
        {"ORV-01234-56789-ABCDE-FGHJ", std::nullopt},                // 19
        {"ORV-01234-56789-ABCDE-FGHJKM", std::nullopt},              // 21
        {"", std::nullopt},
        {"ORV-", std::nullopt},
        {std::string(1000, 'a'), std::nullopt},
        {"ORV-01234-56789-ABCDE-FG\x01JK", std::nullopt},      // control character
        {"ORV-01234-56789-ABCDE-FGHJ\xc3\xa9", std::nullopt},  // non-ASCII
        {"ORV-01234-56789-ABCDE-FGHJ\xc3\xa9K", std::nullopt},
        // 24 characters: a service id, with the same look-alike letters replaced.
        {"ORV-ABCDEF-GHIJKL-MNOPQR-STUVWX", "op_abcdefgh1jk1mn0pqrstvvwx"},
        {"orv abcdef ghjkmn pqrstv wxyz01", "op_abcdefghjkmnpqrstvwxyz01"},
    };
    for (const auto& c : cases) EXPECT_EQ(parseKey(c.typed), c.id) << '"' << c.typed << '"';
}

TEST(KeyText, DisplayedKeysGroupByLengthAndReadBack) {
    EXPECT_EQ(displayKey("hm_0123456789abcdefghjk"), "ORV-01234-56789-ABCDE-FGHJK");
    EXPECT_EQ(displayKey("op_abcdefghjkmnpqrstvwxyz01"), "ORV-ABCDEF-GHJKMN-PQRSTV-WXYZ01");
    EXPECT_EQ(displayKey(""), "");
    for (const std::string id :
         {"hm_zzzzzzzzzzzzzzzzzzzz", "op_000000000000000000000000", "hm_0123456789abcdefghjk"})
        EXPECT_EQ(parseKey(displayKey(id)), id);
}

TEST(KeyText, IdForms) {
    EXPECT_TRUE(isPlayerId("hm_0123456789abcdefghjk"));
    EXPECT_FALSE(isPlayerId("hm_0123456789abcdefghik"));  // i is no key digit
    EXPECT_FALSE(isPlayerId("HM_0123456789ABCDEFGHJK"));
    EXPECT_TRUE(isPlayerId("op_abcdefghijklmnopqrstuvwx"));
    EXPECT_FALSE(isPlayerId("op_abcdefghijklmnopqrstuvw"));
    EXPECT_FALSE(isPlayerId("xx_0123456789abcdefghjk"));
    EXPECT_TRUE(isDeviceId("abcdefghij01"));
    EXPECT_FALSE(isDeviceId("abcdefghij0"));
    EXPECT_FALSE(isDeviceId("abcdefghij0A"));
}

struct KeyRig {
    MemoryStore store;
    FakeProtector protector;
    CountingBytes bytes;
    PlayerKey key{store, protector, bytes};
};

TEST(PlayerId, MadeFromSecureBytesStoredSealedAndKept) {
    KeyRig rig;
    // Bytes 0..19 map onto the first 20 key digits.
    EXPECT_EQ(rig.key.playerId(), "hm_0123456789abcdefghjk");
    const std::string sealed = rig.store.entries.at(PLAYER_ENTRY);
    EXPECT_EQ(sealed.find("0123456789abcdefghjk"), std::string::npos);
    EXPECT_EQ(rig.key.playerId(), "hm_0123456789abcdefghjk");
    // Another run reads the same id back without making one.
    PlayerKey again(rig.store, rig.protector, rig.bytes);
    EXPECT_EQ(again.playerId(), "hm_0123456789abcdefghjk");
    EXPECT_EQ(*rig.bytes.calls, 1);
    EXPECT_EQ(again.displayKey(), "ORV-01234-56789-ABCDE-FGHJK");
}

TEST(PlayerId, ByteValuesWrapOntoTheAlphabet) {
    MemoryStore store;
    FakeProtector protector;
    PlayerKey key(store, protector, [](std::size_t n) {
        return std::vector<std::uint8_t>(n, std::uint8_t(255));  // 255 mod 32 = 31: "z"
    });
    EXPECT_EQ(key.playerId(), "hm_" + std::string(20, 'z'));
    EXPECT_EQ(key.deviceId(), std::string(12, 'z'));
}

// A store that lists its entries but cannot read them, while writes still go through:
// the dangerous case for a key.
class UnreadableStore final : public KeyValueStore {
  public:
    std::optional<std::string> get(const std::string& key) override {
        return unreadable ? std::nullopt : inner.get(key);
    }
    bool set(const std::string& key, const std::string& value) override {
        return key != refusedKey && inner.set(key, value);
    }
    std::string refusedKey;  // writes of this entry fail
    bool remove(const std::string& key) override { return inner.remove(key); }
    std::vector<std::string> keys() override { return inner.keys(); }
    MemoryStore inner;
    bool unreadable = false;
};

TEST(PlayerId, OnlyADefinitelyUnusableStoredIdIsReplaced) {
    const std::string id = "hm_zzzzzzzzzzzzzzzzzzzz";
    FakeProtector sealer;
    const std::string sealedId = *sealer.protect(id);
    struct Case {
        const char* what;
        std::optional<std::string> stored;
        bool protectorDown;
        bool storeUnreadable;
        std::string expect;                      // "new", "empty" or an id
        std::optional<std::string> storedAfter;  // empty: a new sealed id
        bool keptAsLost = false;
    };
    const Case cases[] = {
        {"sealed id", sealedId, false, false, id, sealedId},
        {"nothing stored", std::nullopt, false, false, "new", {}},
        // Kept as it was under an entry of its own before the new id is stored.
        {"damaged text, protection works", "sealed-garbage", false, false, "new", {}, true},
        {"sealed text of no id", *sealer.protect("hm_short"), false, false, "new", {}},
        {"protection unavailable", sealedId, true, false, "empty", sealedId},
        {"store lists the entry but cannot read it", sealedId, false, true, "empty", sealedId},
        {"plain id from elsewhere: kept and sealed", id, false, false, id, sealedId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UnreadableStore store;
        if (c.stored) store.inner.entries[PLAYER_ENTRY] = *c.stored;
        FakeProtector protector;
        protector.down = c.protectorDown;
        store.unreadable = c.storeUnreadable;
        PlayerKey key(store, protector, CountingBytes{});
        const std::string got = key.playerId();
        const auto lost = store.inner.entries.find(LOST_PLAYER_ENTRY);
        EXPECT_EQ(lost == store.inner.entries.end() ? "" : lost->second,
                  c.keptAsLost ? *c.stored : "");
        if (c.expect == "new") {
            EXPECT_EQ(got, "hm_0123456789abcdefghjk");
            EXPECT_EQ(store.inner.entries.at(PLAYER_ENTRY), *sealer.protect(got));
        } else if (c.expect == "empty") {
            EXPECT_EQ(got, "");
            EXPECT_EQ(store.inner.entries.at(PLAYER_ENTRY), *c.storedAfter);
            // Once it works again, the same key comes back.
            protector.down = false;
            store.unreadable = false;
            EXPECT_EQ(key.playerId(), id);
        } else {
            EXPECT_EQ(got, c.expect);
            EXPECT_EQ(store.inner.entries.at(PLAYER_ENTRY), *c.storedAfter);
        }
    }
}

// An id sealed where this device cannot open it is replaced only once it is kept: a store
// that will not keep it gets no new id.
TEST(PlayerId, AnUnopenableIdThatCannotBeKeptIsNotReplaced) {
    UnreadableStore store;
    store.inner.entries[PLAYER_ENTRY] = "sealed elsewhere";
    store.refusedKey = LOST_PLAYER_ENTRY;
    FakeProtector protector;
    PlayerKey key(store, protector, CountingBytes{});
    EXPECT_EQ(key.playerId(), "");
    EXPECT_EQ(store.inner.entries.at(PLAYER_ENTRY), "sealed elsewhere");
    // Only the last one is kept.
    store.refusedKey.clear();
    store.inner.entries[LOST_PLAYER_ENTRY] = "an earlier one";
    EXPECT_TRUE(isPlayerId(key.playerId()));
    EXPECT_EQ(store.inner.entries.at(LOST_PLAYER_ENTRY), "sealed elsewhere");
}

TEST(PlayerId, AStoreThatRefusesWritesGivesNoIdsAndTheFlagForThisRunOnly) {
    MemoryStore store;
    store.refuse = true;
    FakeProtector protector;
    PlayerKey key(store, protector, CountingBytes{});
    EXPECT_EQ(key.playerId(), "");
    EXPECT_EQ(key.deviceId(), "");
    EXPECT_FALSE(key.keyOn());
    EXPECT_FALSE(key.setKeyOn());
    EXPECT_TRUE(key.keyOn());
    EXPECT_TRUE(store.entries.empty());
}

TEST(PlayerId, AdoptedIdIsStoredSealedAndUsed) {
    KeyRig rig;
    rig.key.playerId();
    EXPECT_FALSE(rig.key.adopt("not an id"));
    EXPECT_TRUE(rig.key.adopt("op_abcdefghijklmnopqrstuvwx"));
    EXPECT_EQ(rig.key.playerId(), "op_abcdefghijklmnopqrstuvwx");
    PlayerKey again(rig.store, rig.protector, CountingBytes{});
    EXPECT_EQ(again.playerId(), "op_abcdefghijklmnopqrstuvwx");
    EXPECT_EQ(rig.store.entries.at(PLAYER_ENTRY).find("abcdefghijklmnopqrstuvwx"),
              std::string::npos);
}

TEST(DeviceId, MadeOnceAndAStoredOneOfTheRightFormKept) {
    KeyRig rig;
    EXPECT_EQ(rig.key.deviceId(), "0123456789ab");
    EXPECT_EQ(rig.store.entries.at(DEVICE_ENTRY), "0123456789ab");
    PlayerKey again(rig.store, rig.protector, CountingBytes{});
    EXPECT_EQ(again.deviceId(), "0123456789ab");

    MemoryStore store;
    store.entries[DEVICE_ENTRY] = "short";
    PlayerKey replaced(store, rig.protector, CountingBytes{});
    EXPECT_EQ(replaced.deviceId(), "0123456789ab");
    store.entries[DEVICE_ENTRY] = "uuuuuuuuuuuu";  // a-z and 0-9: accepted as stored
    EXPECT_EQ(PlayerKey(store, rig.protector, CountingBytes{}).deviceId(), "uuuuuuuuuuuu");
}

// A device id is made anew only when none is stored or the stored one is of the wrong
// form, never because the store cannot be read now: a retry of a request already counted
// would come from a device the service has never seen and count again.
TEST(DeviceId, NeverReplacedBecauseAReadFailed) {
    UnreadableStore store;
    store.inner.entries[DEVICE_ENTRY] = "abcdefghij01";
    store.unreadable = true;  // listed, not readable
    FakeProtector protector;
    PlayerKey key(store, protector, CountingBytes{});
    EXPECT_EQ(key.deviceId(), "");
    EXPECT_EQ(store.inner.entries.at(DEVICE_ENTRY), "abcdefghij01");
    store.unreadable = false;
    EXPECT_EQ(key.deviceId(), "abcdefghij01");

    MemoryStore broken;  // nothing can be read or written
    broken.entries[DEVICE_ENTRY] = "abcdefghij01";
    broken.refuse = true;
    PlayerKey none(broken, protector, CountingBytes{});
    EXPECT_EQ(none.deviceId(), "");
    EXPECT_EQ(broken.entries.at(DEVICE_ENTRY), "abcdefghij01");
}

TEST(KeyOn, SetForGoodAndReadBack) {
    KeyRig rig;
    EXPECT_FALSE(rig.key.keyOn());
    EXPECT_TRUE(rig.key.setKeyOn());
    EXPECT_EQ(rig.store.entries.at(KEY_ON_ENTRY), "1");
    EXPECT_TRUE(PlayerKey(rig.store, rig.protector, CountingBytes{}).keyOn());
}

// The platform's data protector behind the key, with the real SQLite store.
class DataProtectorAdapter final : public SecretProtector {
  public:
    explicit DataProtectorAdapter(DataProtector& p) : p_(p) {}
    std::optional<std::string> protect(std::string_view plain) override {
        return p_.protect(plain);
    }
    std::optional<std::string> unprotect(std::string_view stored) override {
        return p_.unprotect(stored);
    }

  private:
    DataProtector& p_;
};

TEST(PlayerId, RealProtectorKeepsTheKeyThroughAnUnreadableKeyFileAndReplacesAForeignOne) {
    const auto folder =
        std::filesystem::temp_directory_path() /
        ("hollmar-key-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto file = folder / "store.sqlite3";
    std::string id;
    {
        SqliteKeyValueStore store(file);
        DataProtector protector(folder);
        DataProtectorAdapter adapter(protector);
        PlayerKey key(store, adapter, secureRandomBytes);
        id = key.playerId();
        ASSERT_TRUE(isPlayerId(id));
    }
    auto storeBytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(storeBytes().find(id.substr(3)), std::string::npos);

    const auto keyFile = folder / "protect.key";
    const auto saved = folder / "protect.key.saved";
    std::filesystem::rename(keyFile, saved);
    std::filesystem::create_directory(keyFile);  // the key cannot be read for now
    {
        SqliteKeyValueStore store(file);
        DataProtector protector(folder);
        DataProtectorAdapter adapter(protector);
        PlayerKey key(store, adapter, secureRandomBytes);
        EXPECT_EQ(key.playerId(), "");
    }
    std::filesystem::remove(keyFile);
    std::filesystem::rename(saved, keyFile);
    {
        SqliteKeyValueStore store(file);
        DataProtector protector(folder);
        DataProtectorAdapter adapter(protector);
        PlayerKey key(store, adapter, secureRandomBytes);
        EXPECT_EQ(key.playerId(), id);
    }
    // A key file from elsewhere opens nothing stored here: the id is unusable for good, and
    // kept aside before a new one takes its place.
    std::filesystem::copy_file(keyFile, saved);
    {
        std::ofstream out(keyFile, std::ios::binary | std::ios::trunc);
        const auto other = secureRandomBytes(32);
        out.write(reinterpret_cast<const char*>(other.data()), std::streamsize(other.size()));
    }
    {
        SqliteKeyValueStore store(file);
        DataProtector protector(folder);
        DataProtectorAdapter adapter(protector);
        PlayerKey key(store, adapter, secureRandomBytes);
        const std::string fresh = key.playerId();
        EXPECT_TRUE(isPlayerId(fresh));
        EXPECT_NE(fresh, id);
        EXPECT_EQ(key.lostKey(), "");  // does not open here
    }
    // Where the old protection works again (the old key file back), support reads the old
    // key from what was kept, while the device goes on with its new id.
    std::filesystem::remove(keyFile);
    std::filesystem::rename(saved, keyFile);
    {
        SqliteKeyValueStore store(file);
        DataProtector protector(folder);
        DataProtectorAdapter adapter(protector);
        PlayerKey key(store, adapter, secureRandomBytes);
        EXPECT_EQ(key.lostKey(), displayKey(id));
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace hollmar::meta
