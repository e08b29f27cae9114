#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hollmar {

// Cryptographically secure random bytes from the operating system (libsodium; on Windows
// the system generator directly).
std::vector<std::uint8_t> secureRandomBytes(std::size_t count);
void secureRandomFill(void* buffer, std::size_t count);

}  // namespace hollmar
