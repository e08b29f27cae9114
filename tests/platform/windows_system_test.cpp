// The Windows system calls behind the platform services, run as a Windows program (under
// Wine in the cross build).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "build_settings.h"
#include "hollmar/platform/data_folder.h"
#include "hollmar/platform/data_protector.h"
#include "hollmar/platform/desktop_services.h"
#include "hollmar/platform/secure_random.h"

namespace hollmar {
namespace {

namespace fs = std::filesystem;

bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

fs::path tempFolder(const char* name) {
    wchar_t base[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, base);
    EXPECT_GT(n, 0u);
    return fs::path(std::wstring(base, n)) /
           ("hollmar-test-" + std::to_string(GetCurrentProcessId())) / name;
}

TEST(Dpapi, RoundTripsAcrossRunsAndKeepsNoKeyFile) {
    const fs::path folder = tempFolder("data");
    const std::string values[] = {"hm_0123456789abcdefghjk", "", std::string(10000, 'k'),
                                  std::string("op_\xc3\xa9\0x", 7)};
    std::vector<std::string> stored;
    {
        DataProtector protector(folder);
        for (const std::string& v : values) {
            const auto p = protector.protect(v);
            ASSERT_TRUE(p.has_value());
            EXPECT_EQ(p->rfind("w1.", 0), 0u) << *p;
            if (!v.empty()) {
                EXPECT_EQ(p->find(v), std::string::npos) << "plain text leaked";
            }
            stored.push_back(*p);
        }
        EXPECT_NE(*protector.protect("same"), *protector.protect("same"));
    }
    DataProtector nextRun(folder);
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(nextRun.unprotect(stored[i]), values[i]);
    // DPAPI keeps the key with the user's logon; nothing is written beside the data.
    EXPECT_FALSE(fs::exists(nextRun.keyFile()));
}

TEST(Dpapi, WhatCannotBeOpenedReadsAsAbsent) {
    DataProtector protector(tempFolder("data"));
    const std::string stored = *protector.protect("hm_0123456789abcdefghjk");
    // A changed byte in the sealed data. (Wine's DPAPI checks only the sealed part, not
    // the blob's header, so the damage goes there.)
    std::string tampered = stored;
    const std::size_t at = tampered.size() - 40;
    tampered[at] = tampered[at] == 'A' ? 'B' : 'A';
    const std::string cases[] = {
        tampered,
        stored.substr(0, stored.size() - 8),
        "hm_0123456789abcdefghjk",
        "w1.!!!not base64!!!",
        "w1.",
        "",
        "w1.AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",  // base64, but no protected blob
        "s1." + stored.substr(3),                           // another platform's prefix
    };
    for (const std::string& text : cases)
        EXPECT_EQ(protector.unprotect(text), std::nullopt) << text;
}

TEST(Dpapi, DataOfAnotherUserReadsAsAbsent) {
    // Wine keys its DPAPI to the user name, which it takes from WINEUSERNAME; on Windows
    // this needs a second account and is left to a manual check.
    if (!underWine()) GTEST_SKIP() << "needs a second Windows account";
    DataProtector protector(tempFolder("data"));
    const std::string stored = *protector.protect("hm_0123456789abcdefghjk");
    wchar_t me[256];
    const DWORD n = GetEnvironmentVariableW(L"WINEUSERNAME", me, 256);
    ASSERT_GT(n, 0u);
    ASSERT_TRUE(SetEnvironmentVariableW(L"WINEUSERNAME", L"somebody-else"));
    EXPECT_EQ(protector.unprotect(stored), std::nullopt);
    const auto theirs = protector.protect("theirs");
    SetEnvironmentVariableW(L"WINEUSERNAME", me);
    ASSERT_TRUE(theirs.has_value());
    EXPECT_EQ(protector.unprotect(*theirs), std::nullopt);
    EXPECT_EQ(protector.unprotect(stored), "hm_0123456789abcdefghjk");
}

TEST(DataFolder, IsTheLocalApplicationDataFolderAndTheIdentifier) {
    const fs::path folder = userDataFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.is_absolute()) << folder;
    EXPECT_EQ(folder.filename(), fs::path(settings::IDENTIFIER));
    wchar_t local[MAX_PATH + 1];
    const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH + 1);
    ASSERT_GT(n, 0u);
    EXPECT_TRUE(fs::equivalent(folder.parent_path(), fs::path(std::wstring(local, n))))
        << folder << " vs " << fs::path(std::wstring(local, n));
    EXPECT_EQ(storeFile(), folder / "store.sqlite3");
}

TEST(ReducedMotion, FollowsTheShowAnimationsSetting) {
    BOOL original = TRUE;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &original, 0));
    for (const BOOL animations : {FALSE, TRUE}) {
        ASSERT_TRUE(SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0,
                                          reinterpret_cast<PVOID>(INT_PTR(animations)), 0));
        EXPECT_EQ(prefersReducedMotion(), !animations);
    }
    SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0, reinterpret_cast<PVOID>(INT_PTR(original)),
                          0);
}

TEST(SecureRandom, GivesFreshBytes) {
    const auto a = secureRandomBytes(64);
    const auto b = secureRandomBytes(64);
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    EXPECT_NE(a, std::vector<std::uint8_t>(64, 0));
    EXPECT_TRUE(secureRandomBytes(0).empty());
}

}  // namespace
}  // namespace hollmar
