/*
 * Makes key pairs and signatures by running the minisign command, and supplies the file, base64
 * and temporary folder helpers that go with it. MinisignKey::make runs the tool, then reads the
 * public key file back and encodes it; sign runs the tool on a file and returns the signature
 * text. A command that fails throws, so a test cannot go on with a missing key or signature.
 */
#pragma once
// Keys and signatures made by the real minisign tool (the one releases are signed with),
// in a temporary folder of the test's own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace hollmar::test {

// A file that cannot be opened reads as an empty string, so callers can poll for a file that does
// not exist yet.
inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Three bytes become four letters: "Man" gives "TWFu", "Ma" gives "TWE=" and "M" gives "TQ==".
// Empty input gives empty text.
inline std::string base64(const std::string& bytes) {
    static const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts matter where char is signed: a byte of 0xff would otherwise widen to -1 and
        // set all the higher bits.
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 |
                           (unsigned char)bytes[i + 2];
        out += {A[v >> 18], A[(v >> 12) & 63], A[(v >> 6) & 63], A[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16;
        out += {A[v >> 18], A[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += {A[v >> 18], A[(v >> 12) & 63], A[(v >> 6) & 63], '='};
    }
    return out;
}

// Collects six bits a letter and emits a byte once eight are there. "TQ==" brings 12 bits: 8 make
// "M" and the last 4 are dropped. Characters outside the alphabet, line ends included, are
// skipped.
inline std::string unbase64(const std::string& text) {
    std::string out;
    unsigned v = 0;
    int bits = 0;
    for (char c : text) {
        const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // strchr also finds the terminating zero, so a zero byte in the text would count as letter
        // 64 without this test.
        const char* at = c ? std::strchr(A, c) : nullptr;
        if (!at) continue;  // padding
        v = v << 6 | unsigned(at - A);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((v >> bits) & 0xff);
        }
    }
    return out;
}

// A folder removed with everything in it when the object goes.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "hollmar-test-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, so it needs a writable buffer and path_ is
        // set only afterwards.
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        path_ = templ;
    }
    ~ScratchFolder() {
        // The overload with an error code does not throw for a file system error, as a destructor
        // must not.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

inline std::string shellQuoted(const std::filesystem::path& p) {
    std::string s(1, '\'');  // built in steps: GCC 12 warns wrongly about "'" + text
    s += p.string();
    s += '\'';
    return s;
}

// A minisign key pair without a password.
struct MinisignKey {
    std::filesystem::path secret;
    std::filesystem::path pub;
    std::string setting;  // base64 of the .pub file: the build's public key setting

    // For the name "maker" this writes maker.key and maker.pub. -W leaves the secret key without a
    // password, so neither this command nor a later sign stops at a prompt. The setting encodes
    // the whole .pub file, comment line included.
    static MinisignKey make(const std::filesystem::path& folder, const std::string& name) {
        MinisignKey k{folder / (name + ".key"), folder / (name + ".pub"), {}};
        run("minisign -G -W -p " + shellQuoted(k.pub) + " -s " + shellQuoted(k.secret));
        k.setting = base64(readFile(k.pub));
        return k;
    }

    // The .minisig text for a file: prehashed ("ED") unless legacy ("Ed").
    std::string sign(const std::filesystem::path& file, bool legacy = false,
                     const std::string& trustedComment = "hollmar test") const {
        const auto sig = file.string() + ".minisig";
        run(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s " + shellQuoted(secret) +
            " -m " + shellQuoted(file) + " -x " + shellQuoted(sig) + " -t '" + trustedComment +
            "'");
        return readFile(sig);
    }
};

}  // namespace hollmar::test
