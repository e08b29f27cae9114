#pragma once
// The player key: a random player id that names the player's things on the maker's web
// service, shown to the player as "ORV-" and groups of characters; the device id; and the
// flag that says this device has a key. There are no accounts: whoever holds the key holds
// the things, so the id is kept protected in the store (never as plain text) and is never
// written to a log or an error text.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hollmar/ports/key_value_store.h"

namespace hollmar::meta {

// The Crockford Base32 digits in lower case (no i, l, o or u).
inline constexpr std::string_view KEY_ALPHABET = "0123456789abcdefghjkmnpqrstvwxyz";
inline constexpr const char* PLAYER_ENTRY = "orvane.player";
inline constexpr const char* DEVICE_ENTRY = "orvane.device";
inline constexpr const char* KEY_ON_ENTRY = "orvane.keyon";
// A stored player id that could no longer be opened here, as it was, kept before a new id
// took its place (only the last one); support can open it where it was sealed.
inline constexpr const char* LOST_PLAYER_ENTRY = "orvane.player.lost";

// "hm_" + 20 key digits (made on a device) or "op_" + 24 of a-z and 0-9 (made by the
// service elsewhere).
bool isPlayerId(std::string_view id);
// 12 of a-z and 0-9.
bool isDeviceId(std::string_view id);

// "ORV-" and the id without its prefix in upper case, in groups of 5 (20 characters) or
// of 6 (otherwise) joined by "-". Empty for an empty id.
std::string displayKey(std::string_view playerId);
// The player id that typed text names, forgiving case, separators and look-alike letters;
// none for anything else.
std::optional<std::string> parseKey(std::string_view typed);

// The platform's per-user protection for the player id (the data protector).
class SecretProtector {
  public:
    virtual ~SecretProtector() = default;
    virtual std::optional<std::string> protect(std::string_view plain) = 0;
    // nullopt when the text cannot be opened now: damaged, made elsewhere, or the
    // protection itself is unavailable for the moment.
    virtual std::optional<std::string> unprotect(std::string_view stored) = 0;
};

// Cryptographically secure random bytes.
using SecureBytes = std::function<std::vector<std::uint8_t>(std::size_t)>;

class PlayerKey {
  public:
    PlayerKey(KeyValueStore& store, SecretProtector& protector, SecureBytes random);

    // `playerId`: the stored id, or a new one made and stored on first need. Empty when no
    // id can be had now (the store refuses the new id, or the stored one cannot be read
    // for the moment); a later call tries again. A stored id is replaced only when it is
    // definitely unusable, never because of a passing read failure.
    std::string playerId();
    // After a join: this device uses the joined id from now on. False when it could not be
    // stored (it is still used for this run).
    bool adopt(const std::string& playerId);
    // Runs whenever this device makes itself a new player id (never for a joined one): the
    // first of a fresh device, or one that replaces a stored id that can no longer be
    // opened (a profile restored elsewhere, a lost protection key). Whatever was synced
    // under the old id is not on the new one's account. Given after such an id was made
    // this run, it runs at once.
    void onNewId(std::function<void()> handler);
    // `deviceId`: made and stored on first need; empty when the store refuses it or cannot
    // be read now. A stored id is replaced only when it is absent or of the wrong form.
    std::string deviceId();

    bool keyOn();
    // Sets the flag for good; false when the store refused (the flag then holds for this run).
    bool setKeyOn();

    // A player id sealed by the protection, for keeping beside other data (a join still
    // waiting for its answer); none when the protection cannot be used now.
    std::optional<std::string> seal(const std::string& playerId);
    // The player id in sealed text; none when it cannot be opened (now or ever: see
    // protectionWorks) or holds no id.
    std::optional<std::string> openSealed(const std::string& sealed);
    // Whether the protection works at all right now: when it does, sealed text it cannot
    // open is unusable for good.
    bool protectionWorks();

    // The displayed key of the player id kept as lost (LOST_PLAYER_ENTRY) when it opens
    // here; empty otherwise.
    std::string lostKey();

    // The displayed key of this device's player id.
    std::string displayKey() { return meta::displayKey(playerId()); }

  private:
    std::string makeId(std::size_t length);
    bool storeId(const std::string& id);

    KeyValueStore& store_;
    SecretProtector& protector_;
    SecureBytes random_;
    std::string player_;
    std::string device_;
    bool keyOn_ = false;
    std::function<void()> onNewId_;
    bool newIdUntold_ = false;  // made while nobody listened
};

}  // namespace hollmar::meta
