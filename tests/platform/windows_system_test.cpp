// The Windows system calls behind the platform services, run as a Windows program (under
// Wine in the cross build).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "build_settings.h"
#include "hollmar/platform/data_folder.h"
#include "hollmar/platform/data_protector.h"
#include "hollmar/platform/desktop_services.h"
#include "hollmar/platform/remove_tree.h"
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

// What another program reading the clipboard finds: the text, and the formats that keep it
// out of the clipboard history and the cloud clipboard, each as Windows documents them.
TEST(Clipboard, KeepsTheTextOutOfHistoryAndTheCloud) {
    const std::string key = "ORV-ABCDE-FGHJK \xc3\xa9\xe6\x9d\x8e";  // é and a CJK letter too
    ASSERT_TRUE(writeClipboardOutOfHistory(key));
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::wstring text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    struct Format {
        const wchar_t* name;
        bool present = false;
        std::size_t size = 0;
        DWORD value = 1;
    } formats[] = {{L"ExcludeClipboardContentFromMonitorProcessing"},
                   {L"CanIncludeInClipboardHistory"},
                   {L"CanUploadToCloudClipboard"}};
    for (Format& f : formats) {
        HANDLE h = GetClipboardData(RegisterClipboardFormatW(f.name));
        if (!h) continue;
        f.present = true;
        f.size = GlobalSize(h);
        if (f.size >= sizeof(DWORD)) {
            f.value = *static_cast<const DWORD*>(GlobalLock(h));
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    EXPECT_EQ(text, L"ORV-ABCDE-FGHJK \u00e9\u674e");
    for (const Format& f : formats) {
        SCOPED_TRACE(std::string(f.name, f.name + wcslen(f.name)));
        EXPECT_TRUE(f.present);
        if (std::wstring(f.name) == L"ExcludeClipboardContentFromMonitorProcessing") continue;
        EXPECT_GE(f.size, sizeof(DWORD));
        EXPECT_EQ(f.value, 0u);
    }
}

// A junction (a mount-point reparse point) at `link` to the folder `target`, as any user can
// make without special rights; false where the file system does not take one.
bool makeJunction(const fs::path& link, const fs::path& target) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const std::wstring substitute = L"\\??\\" + fs::absolute(target).wstring();
    const std::wstring print = fs::absolute(target).wstring();
    // REPARSE_DATA_BUFFER's mount-point form: both names, each followed by a NUL.
    std::vector<BYTE> buffer(8 + 8 + (substitute.size() + print.size() + 2) * sizeof(wchar_t));
    auto put16 = [&](std::size_t at, WORD v) { std::memcpy(buffer.data() + at, &v, 2); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, 4);
    put16(4, WORD(buffer.size() - 8));
    put16(8, 0);                                                 // substitute name offset
    put16(10, WORD(substitute.size() * sizeof(wchar_t)));        // and length
    put16(12, WORD((substitute.size() + 1) * sizeof(wchar_t)));  // print name offset
    put16(14, WORD(print.size() * sizeof(wchar_t)));             // and length
    std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
    std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
                (print.size() + 1) * sizeof(wchar_t));
    DWORD done = 0;
    const bool ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(), DWORD(buffer.size()),
                                    nullptr, 0, &done, nullptr);
    CloseHandle(h);
    if (!ok) RemoveDirectoryW(link.c_str());
    return ok;
}

// The update's clean-up deletes a download folder whole; a junction inside it (planted
// where others could write) is removed itself, and what it points to stays.
TEST(RemoveTree, RemovesAJunctionItselfAndLeavesItsTargetAlone) {
    const fs::path base = tempFolder("remove-tree");
    const fs::path outside = base / "outside", folder = base / "hollmar-update-Ab12Cd";
    fs::create_directories(outside / "deeper");
    fs::create_directories(folder / "sub");
    for (const fs::path& f : {outside / "keep.txt", outside / "deeper" / "keep.txt",
                              folder / "hollmar-setup.exe", folder / "sub" / "part"})
        std::ofstream(f) << "x";
    SetFileAttributesW((folder / "hollmar-setup.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    const bool junction = makeJunction(folder / "link", outside);
    if (!junction) {
        // Wine takes no mount points: the plain tree is still removed, and that is all.
        ASSERT_TRUE(underWine()) << "no junction: error " << GetLastError();
    } else {
        ASSERT_TRUE(fs::exists(folder / "link" / "keep.txt")) << "the junction leads outside";
    }
    EXPECT_TRUE(removeTree(folder));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "deeper" / "keep.txt"));
    RecordProperty("junction", junction ? "made" : "not supported");

    // A junction given as the folder itself goes as a link, too.
    if (junction) {
        ASSERT_TRUE(makeJunction(base / "link-itself", outside));
        EXPECT_TRUE(removeTree(base / "link-itself"));
        EXPECT_FALSE(fs::exists(base / "link-itself"));
        EXPECT_TRUE(fs::exists(outside / "deeper" / "keep.txt"));
    }
    EXPECT_TRUE(removeTree(base / "never-there"));
    fs::remove_all(base);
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
