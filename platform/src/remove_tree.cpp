#include "hollmar/platform/remove_tree.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <string>
#endif

namespace hollmar {

#ifdef _WIN32
namespace {

// A read-only file cannot be deleted until that attribute is gone.
bool removeFile(const std::wstring& path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool removeEntry(const std::wstring& path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // The link itself: RemoveDirectoryW on a junction or a folder link removes the link
        // and leaves its target alone.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return RemoveDirectoryW(path.c_str());
        return removeFile(path, attributes);
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return removeFile(path, attributes);
    bool ok = true;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            ok = removeEntry(path + L"\\" + name, found.dwFileAttributes) && ok;
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return RemoveDirectoryW(path.c_str()) && ok;
}

}  // namespace

bool removeTree(const std::filesystem::path& folder) {
    std::wstring path = folder.wstring();
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
    return removeEntry(path, attributes);
}
#else
bool removeTree(const std::filesystem::path& folder) {
    // remove_all removes a symbolic link itself and never descends through one.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return !error;
}
#endif

}  // namespace hollmar
