#pragma once
// Verification of minisign signatures with libsodium (Ed25519). Only minisign's "ED"
// algorithm is accepted, the signature over the BLAKE2b-512 hash of the file (what the
// release tooling makes). The legacy "Ed", over the file's bytes, is refused: the tag is not
// covered by any signature, and it would need the whole file in memory. The trusted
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
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 64> signature{};
    std::string trustedComment;  // after "trusted comment: "
    std::array<std::uint8_t, 64> globalSignature{};
};

// The public key setting: base64 of the two-line .pub file (comment line, key line).
UpdateResult<MinisignPublicKey> parseMinisignPublicKey(std::string_view base64Text);
// The signature as the manifest carries it: base64 of the four-line .minisig file.
UpdateResult<MinisignSignature> parseMinisignSignature(std::string_view base64Text);

// Empty when the signature is by this key, its trusted comment verifies and names this
// release: `product`, then exactly `version`, then anything (the release tooling writes
// "<product> <version> <file> timestamp:<seconds>"). Needs no download, so an update is
// judged before it is fetched; otherwise what is wrong. Without this check a genuine
// signature of an older release could be offered as a newer version.
std::string checkMinisignRelease(const MinisignSignature& signature, const MinisignPublicKey& key,
                                 std::string_view product, std::string_view version);

// Empty when the signature is by this key and verifies for the file (read in pieces);
// otherwise what is wrong.
std::string verifyMinisignFile(const std::filesystem::path& file,
                               const MinisignSignature& signature, const MinisignPublicKey& key);

}  // namespace hollmar
