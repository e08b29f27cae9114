#include "hollmar/platform/data_protector.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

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
#ifndef _WIN32  // Windows keeps the key in DPAPI, not in a file (windows_system_test.cpp)
    const auto perms = fs::status(folder("data") / "protect.key").permissions();
    EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif

    DataProtector nextRun(folder("data"));
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(nextRun.unprotect(stored[i]), values[i]);
}

TEST_F(DataProtectorTest, WhatCannotBeOpenedReadsAsAbsent) {
    DataProtector protector(folder("data"));
    const std::string stored = *protector.protect("hm_0123456789abcdefghjk");
    std::string tampered = stored;
#ifdef _WIN32  // the middle of a DPAPI blob is a header field Wine's DPAPI leaves unchecked
    const std::size_t at = tampered.size() - 40;
#else
    const std::size_t at = tampered.size() / 2;
#endif
    tampered[at] = tampered[at] == 'A' ? 'B' : 'A';
    DataProtector otherUser(folder("elsewhere"));
    for (const std::string& text :
         {tampered, stored.substr(0, stored.size() - 8), std::string("hm_0123456789abcdefghjk"),
          std::string("s1.!!!not base64!!!"), std::string("s1."), std::string()}) {
        EXPECT_EQ(protector.unprotect(text), std::nullopt) << text;
    }
#ifndef _WIN32  // on Windows the key is the user's own, whatever the folder (DPAPI)
    EXPECT_EQ(otherUser.unprotect(stored), std::nullopt);

    // A damaged key file opens nothing any more, but protection works again at once.
    std::ofstream(folder("data") / "protect.key", std::ios::trunc) << "short";
    DataProtector afterDamage(folder("data"));
    EXPECT_EQ(afterDamage.unprotect(stored), std::nullopt);
    const auto fresh = afterDamage.protect("again");
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(DataProtector(folder("data")).unprotect(*fresh), "again");
#endif
}

#ifndef _WIN32
// Every file descriptor in use while `during` runs, as when the process ran out of them.
template <typename Fn>
void withoutFreeDescriptors(Fn during) {
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 512);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
    during();
    for (int fd : taken) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
}

TEST_F(DataProtectorTest, AKeyThatCannotBeReadNowIsKept) {
    const std::string stored = *DataProtector(folder("data")).protect("hm_0123456789abcdefghjk");
    const fs::path key = folder("data") / "protect.key";
    const auto keyBytes = [&] {
        std::ifstream in(key, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = keyBytes();
    ASSERT_EQ(before.size(), 32u);

    // The read fails for a passing reason: this attempt fails, the key stays as it was.
    DataProtector busy(folder("data"));
    withoutFreeDescriptors([&] {
        EXPECT_EQ(busy.unprotect(stored), std::nullopt);
        EXPECT_EQ(busy.protect("x"), std::nullopt);
    });
    EXPECT_EQ(keyBytes(), before);
    EXPECT_EQ(busy.unprotect(stored), "hm_0123456789abcdefghjk") << "works once the cause is gone";

    // Something else under the key's name (a folder here) is not removed either.
    DataProtector odd(folder("odd"));
    fs::create_directories(folder("odd") / "protect.key");
    EXPECT_EQ(odd.protect("x"), std::nullopt);
    EXPECT_TRUE(fs::is_directory(folder("odd") / "protect.key"));
}
#endif

TEST(SecureRandom, GivesFreshBytes) {
    const auto a = secureRandomBytes(32);
    const auto b = secureRandomBytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(secureRandomBytes(0).empty());
}

}  // namespace
}  // namespace hollmar
