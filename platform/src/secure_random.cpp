#include "hollmar/platform/secure_random.h"

#include <cstdlib>
#include <mutex>

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on
#else
#include <sodium.h>
#endif

namespace hollmar {

void secureRandomFill(void* buffer, std::size_t count) {
#ifdef _WIN32
    // The system's preferred generator, the one libsodium itself reads on Windows.
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        const ULONG chunk = count > 0x10000000 ? 0x10000000 : ULONG(count);
        // Never hand out weak bytes: without a random source there is nothing safe to do.
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            std::abort();
        out += chunk;
        count -= chunk;
    }
#else
    static std::once_flag once;
    std::call_once(once, [] {
        // Only fails when the system has no random source at all; randombytes_buf would
        // then abort rather than hand out weak bytes.
        if (sodium_init() < 0) return;
    });
    randombytes_buf(buffer, count);
#endif
}

std::vector<std::uint8_t> secureRandomBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    if (count) secureRandomFill(bytes.data(), count);
    return bytes;
}

}  // namespace hollmar
