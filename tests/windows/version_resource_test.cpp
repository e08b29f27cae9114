// The executable's resources as Windows reads them: the application manifest, the version
// information (fixed part 0.3.0.0, names) and the icon group (seven 32-bit images, 16 to
// 256 pixels). This test links the same resource script as the hollmar executable.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Returns the raw version block of the running test program, or an empty vector when there is none
// or it cannot be read. The size is asked for first because the caller has to supply the buffer.
// The path check is an EXPECT because an ASSERT can only be used in a function returning void.
std::vector<BYTE> versionInfo() {
    wchar_t path[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    EXPECT_GT(n, 0u);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    std::vector<BYTE> data(size);
    if (size == 0 || !GetFileVersionInfoW(path, 0, size, data.data())) data.clear();
    return data;
}

// Looks up one named string in the block. The key's 040904b0 is the language 0x0409 followed by
// the code page 0x04b0, which is 1200 in decimal, the same pair the Translation entry is checked
// for below. A failed lookup gives "(missing)", so the comparison fails with a readable message.
std::wstring versionString(std::vector<BYTE>& info, const wchar_t* name) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || !value) return L"(missing)";
    // The length can count the terminating null. Left in, it would make the string differ from the
    // expected one, so trailing nulls are removed.
    std::wstring text(static_cast<const wchar_t*>(value), length);
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

TEST(VersionResource, CarriesVersionZeroThreeZeroZeroAndTheNames) {
    std::vector<BYTE> info = versionInfo();
    ASSERT_FALSE(info.empty()) << "no version resource";

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    // The root block is the fixed part. The returned pointer points into info, so info has to stay
    // alive and unchanged while fixed, and later translation, are in use.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
    ASSERT_GE(size, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The high word holds the major number and the low word the minor, so 0.3 is simply 3.
    EXPECT_EQ(fixed->dwFileVersionMS, DWORD((0 << 16) | 3));  // 0.3
    EXPECT_EQ(fixed->dwFileVersionLS, DWORD((0 << 16) | 0));  // .0.0
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));

    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } strings[] = {
        {L"FileDescription", L"hollmar"}, {L"ProductName", L"hollmar"},
        {L"FileVersion", L"0.3.0"},       {L"ProductVersion", L"0.3.0"},
        {L"InternalName", L"hollmar"},    {L"OriginalFilename", L"hollmar.exe"},
    };
    for (const auto& s : strings) EXPECT_EQ(versionString(info, s.name), s.value) << s.name;

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &size));
    // One translation is two 16-bit words, the language and then the code page, hence at least 4
    // bytes.
    ASSERT_GE(size, 4u);
    EXPECT_EQ(translation[0], 0x0409);  // English (United States)
    EXPECT_EQ(translation[1], 1200);    // Unicode
}

#pragma pack(push, 2)
// The group resource is this header followed directly by its entries. Packing to 2 bytes matches
// the stored layout: an entry is 14 bytes, but default alignment would pad it to 16 and each entry
// after the first would be read from the wrong place.
struct GroupIconHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
// Describes one image. The pixels are not here: id is the number of the separate icon resource
// that holds them, and bytes is that resource's size.
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colors;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST(IconGroup, HoldsSevenThirtyTwoBitImagesThatTheSystemLoads) {
    HRSRC group = FindResourceW(nullptr, L"IDI_APPICON", MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    ASSERT_NE(group, nullptr) << "no icon group";
    const DWORD groupSize = SizeofResource(nullptr, group);
    const auto* header =
        static_cast<const GroupIconHeader*>(LockResource(LoadResource(nullptr, group)));
    ASSERT_NE(header, nullptr);
    ASSERT_GE(groupSize, sizeof(GroupIconHeader));
    EXPECT_EQ(header->type, 1);
    ASSERT_EQ(header->count, 7);
    // Checked before any entry is read: 6 + 7 * 14 = 104 bytes are needed.
    ASSERT_GE(groupSize, sizeof(GroupIconHeader) + header->count * sizeof(GroupIconEntry));
    const auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 1);

    // A set, so a size that appeared twice would leave fewer than seven values and fail the
    // comparison at the end.
    std::set<int> sizes;
    for (int i = 0; i < header->count; ++i) {
        const GroupIconEntry& e = entries[i];
        // The width is a single byte, which cannot hold 256.
        const int px = e.width == 0 ? 256 : e.width;  // 0 stands for 256
        sizes.insert(px);
        EXPECT_EQ(e.width, e.height) << px;
        EXPECT_EQ(e.bitCount, 32) << px;

        HRSRC image =
            FindResourceW(nullptr, MAKEINTRESOURCEW(e.id), MAKEINTRESOURCEW(3) /* RT_ICON */);
        ASSERT_NE(image, nullptr) << px;
        const DWORD bytes = SizeofResource(nullptr, image);
        EXPECT_EQ(bytes, e.bytes) << px;
        auto* data = static_cast<BYTE*>(LockResource(LoadResource(nullptr, image)));
        ASSERT_NE(data, nullptr);
        // TRUE asks for an icon rather than a cursor, and 0x00030000 is the format version the
        // call expects.
        HICON icon =
            CreateIconFromResourceEx(data, bytes, TRUE, 0x00030000, px, px, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr) << px << " px image does not load";
        ICONINFO iconInfo{};
        // GetIconInfo creates new colour and mask bitmaps that belong to the caller. DestroyIcon
        // does not free them, so both are deleted separately below.
        ASSERT_TRUE(GetIconInfo(icon, &iconInfo));
        BITMAP bitmap{};
        ASSERT_TRUE(GetObjectW(iconInfo.hbmColor, sizeof bitmap, &bitmap));
        EXPECT_EQ(bitmap.bmWidth, px);
        EXPECT_EQ(bitmap.bmHeight, px);
        DeleteObject(iconInfo.hbmColor);
        DeleteObject(iconInfo.hbmMask);
        DestroyIcon(icon);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 128, 256}));
}

// The manifest the loader reads (resource 1 of type RT_MANIFEST): without it Windows runs
// the program with the compatibility of an old program and the locale's ANSI code page.
TEST(Manifest, DeclaresWindowsTenUtf8LongPathsAndCommonControlsSix) {
    // Type 24 is RT_MANIFEST.
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no application manifest";
    const auto* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_NE(data, nullptr);
    // Resource data has no terminating null, so the length must come from the resource size.
    std::string text(data, SizeofResource(nullptr, found));
    // Compared with the white space between attributes squeezed to one blank.
    std::string flat;
    // Each run of blanks becomes one space and leading blanks are dropped, so a line break
    // followed by four spaces between two attributes compares as a single space. The expected
    // strings below are therefore written with single spaces.
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (blank && (flat.empty() || flat.back() == ' ')) continue;
        flat += blank ? ' ' : c;
    }
    // The search runs on the squeezed text, but a failure prints the manifest as it is stored.
    for (
        const char* wanted : {
            R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
            R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",
            R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>)",
            R"(<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>)",
            R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
            R"(<assemblyIdentity type="win32" name="orvane.hollmar" version="0.3.0.0")",
        })
        EXPECT_NE(flat.find(wanted), std::string::npos) << wanted << "\nin\n" << text;
    // Qt sets per-monitor awareness itself; a manifest entry would fix it before Qt can.
    EXPECT_EQ(flat.find("dpiAware"), std::string::npos);
    // The program must not ask for elevation on start, in line with the asInvoker level required
    // above.
    EXPECT_EQ(flat.find("requireAdministrator"), std::string::npos);
}

}  // namespace
