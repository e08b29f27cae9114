// The clipboard on Windows, written with the system's own calls: the text, and the formats
// that keep it out of the clipboard history (Win+V) and the cloud clipboard. What is copied
// here is the player key, which opens the player's account on any device.
#include <windows.h>

#include <cstring>
#include <string>

#include "hollmar/platform/desktop_services.h"

namespace hollmar {

namespace {

HGLOBAL globalCopy(const void* data, std::size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) return nullptr;
    void* p = GlobalLock(memory);
    if (!p) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(p, data, size);
    GlobalUnlock(memory);
    return memory;
}

// Hands the memory to the clipboard, which owns it from then on; frees it when refused.
bool put(UINT format, HGLOBAL memory) {
    if (!memory || !format) return false;
    if (SetClipboardData(format, memory)) return true;
    GlobalFree(memory);
    return false;
}

// Another program may hold the clipboard for a moment.
bool openClipboard(HWND owner) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (OpenClipboard(owner)) return true;
        Sleep(10);
    }
    return false;
}

}  // namespace

bool writeClipboardOutOfHistory(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    if (n < 0 || (n == 0 && !text.empty())) return false;
    std::wstring wide(std::size_t(n) + 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);

    // EmptyClipboard makes the opening window the owner; without a window the system
    // refuses the data. The window goes again at once: data put down without delayed
    // rendering stays on the clipboard after its owner is gone.
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (!owner) return false;
    bool ok = false;
    if (openClipboard(owner)) {
        if (EmptyClipboard()) {
            // Any data in this format keeps clipboard monitors, the history and the cloud
            // clipboard away; the two DWORD 0 formats say the same to each separately.
            const DWORD no = 0;
            ok = put(RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing"),
                     globalCopy(&no, sizeof no)) &&
                 put(RegisterClipboardFormatW(L"CanIncludeInClipboardHistory"),
                     globalCopy(&no, sizeof no)) &&
                 put(RegisterClipboardFormatW(L"CanUploadToCloudClipboard"),
                     globalCopy(&no, sizeof no)) &&
                 put(CF_UNICODETEXT, globalCopy(wide.data(), wide.size() * sizeof(wchar_t)));
            // Never the text without the formats that keep it private.
            if (!ok) EmptyClipboard();
        }
        CloseClipboard();
    }
    DestroyWindow(owner);
    return ok;
}

}  // namespace hollmar
