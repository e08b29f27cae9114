#include "hollmar/meta/player_key.h"

#include <algorithm>
#include <utility>

namespace hollmar::meta {

namespace {

bool isKeyDigit(char c) {
    return KEY_ALPHABET.find(c) != std::string_view::npos;
}
bool isLowerAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// What the probe protects to find out whether the protection works at all right now.
constexpr std::string_view PROBE = "orvane-probe";

}  // namespace

bool isPlayerId(std::string_view id) {
    const std::string_view rest = id.size() > 3 ? id.substr(3) : std::string_view();
    if (id.substr(0, 3) == "hm_")
        return rest.size() == 20 && std::all_of(rest.begin(), rest.end(), isKeyDigit);
    if (id.substr(0, 3) == "op_")
        return rest.size() == 24 && std::all_of(rest.begin(), rest.end(), isLowerAlnum);
    return false;
}

bool isDeviceId(std::string_view id) {
    return id.size() == 12 && std::all_of(id.begin(), id.end(), isLowerAlnum);
}

std::string displayKey(std::string_view playerId) {
    if (playerId.size() <= 3) return {};
    const std::string_view rest = playerId.substr(3);
    const std::size_t group = rest.size() == 20 ? 5 : 6;
    std::string key = "ORV";
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i % group == 0) key += '-';
        key += upper(rest[i]);
    }
    return key;
}

std::optional<std::string> parseKey(std::string_view typed) {
    std::string text;
    text.reserve(typed.size());
    for (char c : typed) text += lower(c);
    // Leading blanks and the "orv" that may follow them.
    const std::size_t start = std::min(text.find_first_not_of(" \t\n\r\f\v"), text.size());
    if (text.compare(start, 3, "orv") == 0) text.erase(0, start + 3);

    std::string key;
    for (char c : text) {
        if (isBlank(c) || c == '-' || c == '_' || c == '.') continue;
        // Letters a reader takes for digits, and u for v.
        if (c == 'o') c = '0';
        if (c == 'i' || c == 'l') c = '1';
        if (c == 'u') c = 'v';
        key += c;
    }
    if (key.size() == 20 && std::all_of(key.begin(), key.end(), isKeyDigit)) return "hm_" + key;
    if (key.size() == 24 && std::all_of(key.begin(), key.end(), isLowerAlnum)) return "op_" + key;
    return std::nullopt;
}

PlayerKey::PlayerKey(KeyValueStore& store, SecretProtector& protector, SecureBytes random)
    : store_(store), protector_(protector), random_(std::move(random)) {}

std::string PlayerKey::makeId(std::size_t length) {
    const std::vector<std::uint8_t> bytes = random_ ? random_(length) : std::vector<std::uint8_t>{};
    if (bytes.size() != length) return {};
    std::string id;
    for (std::uint8_t b : bytes) id += KEY_ALPHABET[b % 32];
    return id;
}

bool PlayerKey::storeId(const std::string& id) {
    const auto sealed = protector_.protect(id);
    return sealed && store_.set(PLAYER_ENTRY, *sealed);
}

std::string PlayerKey::playerId() {
    if (!player_.empty()) return player_;
    const StoreRead stored = store_.read(PLAYER_ENTRY);
    if (stored.state == StoreRead::State::Failed) return {};  // not readable now: keep it
    if (stored.state == StoreRead::State::Found) {
        if (const auto plain = protector_.unprotect(stored.value)) {
            if (isPlayerId(*plain)) return player_ = *plain;
            // It opened, so the protection works: what it holds is no id.
        } else if (isPlayerId(stored.value)) {
            // Kept in plain text by something else: protect it now, and keep it either way.
            storeId(stored.value);
            return player_ = stored.value;
        } else if (!protectionWorks()) {
            // Damaged, or the protection is unavailable for the moment? Only when the
            // protection demonstrably works is the stored text itself unusable.
            return {};
        } else if (!store_.set(LOST_PLAYER_ENTRY, stored.value)) {
            // Sealed where this device cannot open it (another computer, a password reset
            // by an administrator): it may still open there, so it is kept before a new id
            // takes its place; without that, no new id.
            return {};
        }
    }
    const std::string suffix = makeId(20);
    if (suffix.empty()) return {};
    const std::string id = "hm_" + suffix;
    if (!storeId(id)) return {};
    player_ = id;
    if (onNewId_)
        onNewId_();
    else
        newIdUntold_ = true;
    return player_;
}

void PlayerKey::onNewId(std::function<void()> handler) {
    onNewId_ = std::move(handler);
    if (onNewId_ && newIdUntold_) {
        newIdUntold_ = false;
        onNewId_();
    }
}

bool PlayerKey::adopt(const std::string& playerId) {
    if (!isPlayerId(playerId)) return false;
    player_ = playerId;
    return storeId(playerId);
}

std::optional<std::string> PlayerKey::seal(const std::string& playerId) {
    if (!isPlayerId(playerId)) return std::nullopt;
    return protector_.protect(playerId);
}

std::optional<std::string> PlayerKey::openSealed(const std::string& sealed) {
    auto plain = protector_.unprotect(sealed);
    if (!plain || !isPlayerId(*plain)) return std::nullopt;
    return plain;
}

bool PlayerKey::protectionWorks() {
    const auto probe = protector_.protect(PROBE);
    const auto back = probe ? protector_.unprotect(*probe) : std::nullopt;
    return back && *back == PROBE;
}

std::string PlayerKey::deviceId() {
    if (!device_.empty()) return device_;
    const StoreRead stored = store_.read(DEVICE_ENTRY);
    // A read that fails now must not make a new id: a retry of a request already counted
    // would then come from a device the service has never seen, and count again.
    if (stored.state == StoreRead::State::Failed) return {};
    if (stored.state == StoreRead::State::Found && isDeviceId(stored.value))
        return device_ = stored.value;
    const std::string id = makeId(12);
    if (id.empty() || !store_.set(DEVICE_ENTRY, id)) return {};
    return device_ = id;
}

std::string PlayerKey::lostKey() {
    const auto stored = store_.get(LOST_PLAYER_ENTRY);
    const auto id = stored ? openSealed(*stored) : std::nullopt;
    return id ? meta::displayKey(*id) : std::string();
}

bool PlayerKey::keyOn() {
    if (!keyOn_) keyOn_ = store_.get(KEY_ON_ENTRY) == "1";
    return keyOn_;
}

bool PlayerKey::setKeyOn() {
    keyOn_ = true;
    return store_.set(KEY_ON_ENTRY, "1");
}

}  // namespace hollmar::meta
