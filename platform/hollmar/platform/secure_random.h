#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hollmar {

// Cryptographically secure random bytes from the operating system (libsodium).
std::vector<std::uint8_t> secureRandomBytes(std::size_t count);
void secureRandomFill(void* buffer, std::size_t count);

}  // namespace hollmar
