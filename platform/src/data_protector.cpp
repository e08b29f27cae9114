#include "hollmar/platform/data_protector.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "hollmar/platform/secure_random.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <dpapi.h>
// clang-format on
#else
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace hollmar {

namespace {

#ifdef _WIN32
// Base64 from the system (crypt32, which DPAPI needs anyway), so the Windows side needs
// no third-party library.
std::string toBase64(const unsigned char* data, std::size_t size) {
    if (size == 0) return {};
    DWORD length = 0;
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    if (!CryptBinaryToStringA(data, DWORD(size), flags, nullptr, &length)) return {};
    std::string out(length, '\0');
    if (!CryptBinaryToStringA(data, DWORD(size), flags, out.data(), &length)) return {};
    out.resize(length);
    return out;
}

std::optional<std::vector<unsigned char>> fromBase64(std::string_view text) {
    if (text.empty()) return std::nullopt;
    DWORD size = 0;
    if (!CryptStringToBinaryA(text.data(), DWORD(text.size()), CRYPT_STRING_BASE64, nullptr, &size,
                              nullptr, nullptr))
        return std::nullopt;
    std::vector<unsigned char> out(size);
    if (!CryptStringToBinaryA(text.data(), DWORD(text.size()), CRYPT_STRING_BASE64, out.data(),
                              &size, nullptr, nullptr))
        return std::nullopt;
    out.resize(size);
    return out;
}
#else
std::string toBase64(const unsigned char* data, std::size_t size) {
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::optional<std::vector<unsigned char>> fromBase64(std::string_view text) {
    std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
    std::size_t size = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &size, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(size);
    return out;
}
#endif

#ifdef _WIN32
constexpr std::string_view PREFIX = "w1.";
#else
constexpr std::string_view PREFIX = "s1.";
constexpr std::size_t KEY_SIZE = crypto_secretbox_KEYBYTES;

enum class KeyRead {
    Loaded,
    Missing,   // no file of that name
    Unusable,  // our own regular file, but not a key (wrong size): nothing can be opened with it
    Failed,    // could not be read now (descriptors, permissions, a short read...): keep it
};

KeyRead readKey(const std::filesystem::path& file, std::vector<unsigned char>& key) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? KeyRead::Missing : KeyRead::Failed;
    struct stat st {};
    KeyRead result = KeyRead::Failed;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        if (st.st_size != off_t(KEY_SIZE)) {
            result = KeyRead::Unusable;
        } else if ((st.st_mode & 077) == 0 || ::fchmod(fd, 0600) == 0) {  // tighten, never widen
            key.resize(KEY_SIZE);
            if (::read(fd, key.data(), KEY_SIZE) == ssize_t(KEY_SIZE)) result = KeyRead::Loaded;
        }
    }
    ::close(fd);
    if (result != KeyRead::Loaded && !key.empty()) {
        // A partial read must not pass for a loaded key.
        sodium_memzero(key.data(), key.size());
        key.clear();
    }
    return result;
}

// Writes a new key under a temporary name and links it into place, so two processes
// starting at once agree on one key and nobody ever reads a half-written file.
bool createKey(const std::filesystem::path& file) {
    std::vector<unsigned char> key = secureRandomBytes(KEY_SIZE);
    std::filesystem::path temp = file;
    temp += ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, key.data(), KEY_SIZE) == ssize_t(KEY_SIZE) && ::fsync(fd) == 0;
    ::close(fd);
    sodium_memzero(key.data(), key.size());
    bool ok = written && (::link(temp.c_str(), file.c_str()) == 0 || errno == EEXIST);
    ::unlink(temp.c_str());
    return ok;
}
#endif

}  // namespace

DataProtector::DataProtector(std::filesystem::path dataFolder) : folder_(std::move(dataFolder)) {}

bool DataProtector::loadKey() {
#ifdef _WIN32
    return true;
#else
    if (!key_.empty()) return true;
    if (folder_.empty() || sodium_init() < 0) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    switch (readKey(keyFile(), key_)) {
        case KeyRead::Loaded:
            return true;
        case KeyRead::Failed:
            // Maybe only for now: the key may still be good, and with it goes every secret
            // it protects. Fail this time and try again on the next call.
            return false;
        case KeyRead::Unusable:
            // A damaged key file cannot open anything any more; replace it.
            std::filesystem::remove(keyFile(), ec);
            break;
        case KeyRead::Missing:
            break;
    }
    if (!createKey(keyFile())) return false;
    return readKey(keyFile(), key_) == KeyRead::Loaded;
#endif
}

std::optional<std::string> DataProtector::protect(std::string_view plain) {
    std::lock_guard lock(mutex_);
    if (!loadKey()) return std::nullopt;
#ifdef _WIN32
    DATA_BLOB in{DWORD(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"hollmar", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out))
        return std::nullopt;
    std::string text = std::string(PREFIX) + toBase64(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return text;
#else
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                   plain.size());
    secureRandomFill(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          box.data(), key_.data());
    return std::string(PREFIX) + toBase64(box.data(), box.size());
#endif
}

std::optional<std::string> DataProtector::unprotect(std::string_view stored) {
    std::lock_guard lock(mutex_);
    if (stored.substr(0, PREFIX.size()) != PREFIX) return std::nullopt;
    auto bytes = fromBase64(stored.substr(PREFIX.size()));
    if (!bytes || !loadKey()) return std::nullopt;
#ifdef _WIN32
    DATA_BLOB in{DWORD(bytes->size()), bytes->data()};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
        return std::nullopt;
    std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
#else
    const std::size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (bytes->size() < overhead) return std::nullopt;
    std::string plain(bytes->size() - overhead, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   bytes->data() + crypto_secretbox_NONCEBYTES,
                                   bytes->size() - crypto_secretbox_NONCEBYTES, bytes->data(),
                                   key_.data()) != 0)
        return std::nullopt;
    return plain;
#endif
}

}  // namespace hollmar
