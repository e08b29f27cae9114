#pragma once
// Verification of minisign signatures with libsodium (Ed25519). Both of minisign's
// signature algorithms are accepted: "ED", the signature over the BLAKE2b-512 hash of the
// file (minisign's default), and the legacy "Ed", over the file's bytes. The trusted
// comment is covered by the global signature, so it cannot be edited either.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "hollmar/update/manifest.h"

namespace hollmar {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = true;  // "ED"; false: legacy "Ed"
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 64> signature{};
    std::string trustedComment;  // after "trusted comment: "
    std::array<std::uint8_t, 64> globalSignature{};
};

// The public key setting: base64 of the two-line .pub file (comment line, key line).
UpdateResult<MinisignPublicKey> parseMinisignPublicKey(std::string_view base64Text);
// The signature as the manifest carries it: base64 of the four-line .minisig file.
UpdateResult<MinisignSignature> parseMinisignSignature(std::string_view base64Text);

// Empty when the signature is by this key and verifies for the file (read in pieces for
// the prehashed algorithm); otherwise what is wrong.
std::string verifyMinisignFile(const std::filesystem::path& file,
                               const MinisignSignature& signature, const MinisignPublicKey& key);

}  // namespace hollmar
