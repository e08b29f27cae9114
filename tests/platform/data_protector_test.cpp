#include "hollmar/platform/data_protector.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "hollmar/platform/secure_random.h"

namespace hollmar {
namespace {

namespace fs = std::filesystem;

class DataProtectorTest : public ::testing::Test {
  protected:
    fs::path folder(const char* name) const { return fs::path(dir_.path().toStdString()) / name; }
    QTemporaryDir dir_;
};

TEST_F(DataProtectorTest, RoundTripsAcrossRunsWithAPrivateKeyFile) {
    const std::string values[] = {"hm_0123456789abcdefghjk", "", std::string(10000, 'k'),
                                  "op_\xc3\xa9\0x"};
    std::vector<std::string> stored;
    {
        DataProtector protector(folder("data"));
        for (const std::string& v : values) {
            const auto p = protector.protect(v);
            ASSERT_TRUE(p.has_value());
            EXPECT_EQ(p->find(v.empty() ? "\x01" : v), std::string::npos) << "plain text leaked";
            stored.push_back(*p);
        }
        EXPECT_NE(*protector.protect("same"), *protector.protect("same"));  // fresh nonce
    }
    const auto perms = fs::status(folder("data") / "protect.key").permissions();
    EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    DataProtector nextRun(folder("data"));
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(nextRun.unprotect(stored[i]), values[i]);
}

TEST_F(DataProtectorTest, WhatCannotBeOpenedReadsAsAbsent) {
    DataProtector protector(folder("data"));
    const std::string stored = *protector.protect("hm_0123456789abcdefghjk");
    std::string tampered = stored;
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    DataProtector otherUser(folder("elsewhere"));
    for (const std::string& text :
         {tampered, stored.substr(0, stored.size() - 8), std::string("hm_0123456789abcdefghjk"),
          std::string("s1.!!!not base64!!!"), std::string("s1."), std::string()}) {
        EXPECT_EQ(protector.unprotect(text), std::nullopt) << text;
    }
    EXPECT_EQ(otherUser.unprotect(stored), std::nullopt);

    // A damaged key file opens nothing any more, but protection works again at once.
    std::ofstream(folder("data") / "protect.key", std::ios::trunc) << "short";
    DataProtector afterDamage(folder("data"));
    EXPECT_EQ(afterDamage.unprotect(stored), std::nullopt);
    const auto fresh = afterDamage.protect("again");
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(DataProtector(folder("data")).unprotect(*fresh), "again");
}

TEST(SecureRandom, GivesFreshBytes) {
    const auto a = secureRandomBytes(32);
    const auto b = secureRandomBytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(secureRandomBytes(0).empty());
}

}  // namespace
}  // namespace hollmar
