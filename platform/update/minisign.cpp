/*
 * Decodes minisign keys and signatures into fixed-size byte fields and checks them with libsodium.
 * Both parsers undo base64 twice: once for the whole text, then for the data lines inside it. Both
 * checks start with checkKeyAndComment, which ties the signature and its trusted comment to the
 * key. After that, checkMinisignRelease needs only the comment, while verifyMinisignFile hashes
 * the file. The checks return an empty text for success.
 */
#include "hollmar/update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace hollmar {

namespace {

// A two-byte algorithm tag, an eight-byte key id, then the key or signature: 42 and 74 bytes. The
// offsets 2 and 10 given to copyBytes follow from this layout.
constexpr std::size_t KEY_LINE_BYTES = 2 + 8 + 32;
constexpr std::size_t SIGNATURE_LINE_BYTES = 2 + 8 + 64;
constexpr std::size_t MAX_TEXT = 4096;  // a .pub or .minisig file is a few hundred bytes
constexpr std::string_view UNTRUSTED = "untrusted comment: ";
constexpr std::string_view TRUSTED = "trusted comment: ";

// sodium_init returns 1 when the library is already initialised, so only a negative result is a
// failure. The static runs it once, even if two threads arrive together, and keeps the answer.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<std::string> base64Decode(std::string_view text, std::size_t maxBytes) {
    // Four characters carry three bytes, so 42 bytes need 56 characters and the limit is 42 * 4 /
    // 3 + 4 = 60. The slack can let slightly more than maxBytes through, which is why callers with
    // a fixed length compare the decoded size too.
    if (text.size() > maxBytes * 4 / 3 + 4) return std::nullopt;
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at the first foreign character and still reports
    // success, so the comparison with the end of the text is what refuses trailing characters.
    // With no ignore list, blanks and line breaks are foreign too.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

// Lines without their "\n" or "\r\n"; a final newline does not make an extra line.
std::vector<std::string_view> lines(std::string_view text) {
    // The views point into the caller's text and must not outlive it. "a\r\nb\n" gives "a" and
    // "b".
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        // Needed for a last line without a newline: npos + 1 wraps to 0, so nothing would be
        // removed and the loop would not end.
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

// Does no bounds check; callers must have confirmed the exact length of the source first.
template <std::size_t N>
void copyBytes(std::array<std::uint8_t, N>& to, const std::string& from, std::size_t at) {
    std::memcpy(to.data(), from.data() + at, N);
}

}  // namespace

UpdateResult<MinisignPublicKey> parseMinisignPublicKey(std::string_view base64Text) {
    auto fail = [](std::string m) { return UpdateResult<MinisignPublicKey>{std::nullopt, m}; };
    // Keeps an unset key apart from a malformed one in the message.
    if (base64Text.empty()) return fail("no update public key is set");
    const auto text = base64Decode(base64Text, MAX_TEXT);
    if (!text) return fail("the update public key is not base64");
    const auto ls = lines(*text);
    if (ls.size() != 2 || !ls[0].starts_with(UNTRUSTED))
        return fail("the update public key is not a minisign public key");
    const auto bytes = base64Decode(ls[1], KEY_LINE_BYTES);
    if (!bytes || bytes->size() != KEY_LINE_BYTES || bytes->compare(0, 2, "Ed") != 0)
        return fail("the update public key is not a minisign public key");
    MinisignPublicKey key;
    // Bytes 0 and 1 are the tag, 2 to 9 the key id and 10 to 41 the key.
    copyBytes(key.keyId, *bytes, 2);
    copyBytes(key.key, *bytes, 10);
    return {key, {}};
}

UpdateResult<MinisignSignature> parseMinisignSignature(std::string_view base64Text) {
    auto fail = [](std::string m) { return UpdateResult<MinisignSignature>{std::nullopt, m}; };
    const auto text = base64Decode(base64Text, MAX_TEXT);
    if (!text) return fail("the update signature is not base64");
    const auto ls = lines(*text);
    // The lines are the untrusted comment, the signature, the trusted comment and the global
    // signature.
    if (ls.size() != 4 || !ls[0].starts_with(UNTRUSTED) || !ls[2].starts_with(TRUSTED))
        return fail("the update signature is not a minisign signature");
    const auto sig = base64Decode(ls[1], SIGNATURE_LINE_BYTES);
    const auto global = base64Decode(ls[3], 64);
    if (!sig || sig->size() != SIGNATURE_LINE_BYTES || !global || global->size() != 64)
        return fail("the update signature is not a minisign signature");
    MinisignSignature s;
    if (sig->compare(0, 2, "Ed") == 0)
        return fail("the update signature uses the legacy algorithm, which is not accepted");
    if (sig->compare(0, 2, "ED") != 0) return fail("the update signature uses an unknown algorithm");
    copyBytes(s.keyId, *sig, 2);
    copyBytes(s.signature, *sig, 10);
    // Copied because the line is a view into the decoded text, which ends with this function.
    s.trustedComment = std::string(ls[2].substr(TRUSTED.size()));
    copyBytes(s.globalSignature, *global, 0);
    return {std::move(s), {}};
}

namespace {

// The checks that do not depend on how the signed bytes are read.
std::string checkKeyAndComment(const MinisignSignature& s, const MinisignPublicKey& key) {
    if (!sodiumReady()) return "the signature library could not start";
    // The id only says which key was meant; the proof that it was used comes from verifying the
    // signatures.
    if (s.keyId != key.keyId) return "the update was signed with another key";
    // The global signature covers the 64 signature bytes followed by the comment without its
    // "trusted comment: " prefix, so exactly that sequence is rebuilt here.
    std::vector<unsigned char> signedComment(s.signature.begin(), s.signature.end());
    signedComment.insert(signedComment.end(), s.trustedComment.begin(), s.trustedComment.end());
    if (crypto_sign_verify_detached(s.globalSignature.data(), signedComment.data(),
                                    signedComment.size(), key.key.data()) != 0)
        return "the update signature's trusted comment does not verify";
    return {};
}

}  // namespace

std::string checkMinisignRelease(const MinisignSignature& s, const MinisignPublicKey& key,
                                 std::string_view product, std::string_view version) {
    if (std::string e = checkKeyAndComment(s, key); !e.empty()) return e;
    // "<product> <version>", then the end or a blank and the rest.
    std::string_view comment = s.trustedComment;
    // With product "hollmar" the character at index 7 must be a blank, so a comment starting with
    // "hollmarx" is refused. From "hollmar 1.2.3 setup" the name compared below is "1.2.3".
    const std::size_t afterProduct = product.size();
    if (product.empty() || !comment.starts_with(product) || comment.size() <= afterProduct ||
        comment[afterProduct] != ' ')
        return "the update's signature is not of a release of this program";
    comment.remove_prefix(afterProduct + 1);
    const std::string_view named = comment.substr(0, comment.find(' '));
    // Compared as text, not by precedence, so "1.2.3+a" does not match "1.2.3". The quoted name is
    // cut to 40 characters to keep the message short.
    if (named != version)
        return "the update's signature is of version \"" + std::string(named.substr(0, 40)) +
               "\", not of the offered " + std::string(version);
    return {};
}

std::string verifyMinisignFile(const std::filesystem::path& file, const MinisignSignature& s,
                               const MinisignPublicKey& key) {
    if (std::string e = checkKeyAndComment(s, key); !e.empty()) return e;
    std::ifstream in(file, std::ios::binary);
    if (!in) return "the downloaded update cannot be read";
    crypto_generichash_state state;
    // BYTES_MAX is 64, which makes this the unkeyed BLAKE2b-512 hash that the "ED" algorithm
    // signs.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> chunk(1 << 16);
    // The last read usually comes up short and sets the fail bit, but gcount still tells how much
    // arrived, so that piece is hashed before the loop ends.
    while (in) {
        in.read(chunk.data(), std::streamsize(chunk.size()));
        const std::streamsize got = in.gcount();
        if (got > 0)
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.data()),
                                      std::size_t(got));
    }
    // Reaching the end of the file sets eof and fail as well, so only bad() marks a real read
    // error.
    if (in.bad()) return "the downloaded update cannot be read";
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    if (crypto_sign_verify_detached(s.signature.data(), hash.data(), hash.size(),
                                    key.key.data()) != 0)
        return "the update's signature does not verify";
    return {};
}

}  // namespace hollmar
