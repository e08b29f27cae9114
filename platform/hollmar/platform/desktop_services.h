#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QObject;

namespace hollmar {

// Hands an address to the system, which opens it in the default application for its
// scheme. Only http and https (with a host), mailto and tel are allowed; anything else
// (file:, javascript:, data:, custom schemes, malformed text) is refused and nothing
// is opened. Returns whether the system accepted the address.
bool open_url(const std::string& address);

// The check open_url makes before opening.
bool isOpenableUrl(std::string_view address);

// Puts text on the system clipboard; false when there is no clipboard to write to. On
// Windows the text is kept out of the clipboard history and the cloud clipboard.
bool writeClipboard(const std::string& text);

#ifdef _WIN32
// The Windows clipboard written directly (no Qt needed): the UTF-8 text as CF_UNICODETEXT,
// with "ExcludeClipboardContentFromMonitorProcessing", and "CanIncludeInClipboardHistory"
// and "CanUploadToCloudClipboard" holding the DWORD 0. Nothing is left when any of these
// is refused.
bool writeClipboardOutOfHistory(const std::string& text);
#endif

// The system's reduce-motion preference. Windows: the "show animations" setting.
// Linux: the desktop's animation setting (KDE's animation speed, GNOME's
// enable-animations) when it can be read; otherwise off.
bool prefersReducedMotion();

// The same preference without holding up the caller: `answer` is called with it once, at
// once when a setting can be read directly (Windows, KDE's settings file), otherwise when
// GNOME's settings tool has answered (false when it fails or takes over `waitMs`, a second
// by default). Nothing is called once `context` is gone.
void readReducedMotion(QObject* context, std::function<void(bool)> answer, int waitMs = 1000);

// Readers of the Linux desktop settings, for the cases above; nullopt when the text does
// not settle the question.
std::optional<bool> reducedMotionFromKdeGlobals(std::string_view kdeglobals);
std::optional<bool> reducedMotionFromGsettings(std::string_view enableAnimationsOutput);

}  // namespace hollmar
