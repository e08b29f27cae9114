#include "hollmar/platform/secure_random.h"

#include <sodium.h>

#include <mutex>

namespace hollmar {

void secureRandomFill(void* buffer, std::size_t count) {
    static std::once_flag once;
    std::call_once(once, [] {
        // Only fails when the system has no random source at all; randombytes_buf would
        // then abort rather than hand out weak bytes.
        if (sodium_init() < 0) return;
    });
    randombytes_buf(buffer, count);
}

std::vector<std::uint8_t> secureRandomBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    if (count) secureRandomFill(bytes.data(), count);
    return bytes;
}

}  // namespace hollmar
