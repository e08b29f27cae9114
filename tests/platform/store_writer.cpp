// Writes increasing values into a store until it is killed, reporting each completed set
// on stdout:  hollmar_store_writer <database file> <first counter>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hollmar/platform/sqlite_key_value_store.h"
#include "store_value.h"

#ifdef _WIN32
#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on
#endif

int main(int argc, char** argv) {
    if (argc != 3) return 2;
#ifdef _WIN32
    // The file's path from the wide command line: the ANSI argv loses the letters of a user
    // folder outside the code page ("C:\users\Дмитрий 李\...").
    int wideCount = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount);
    if (!wide || wideCount != 3) return 2;
    const std::filesystem::path file(wide[1]);
    LocalFree(wide);
    hollmar::SqliteKeyValueStore store(file);
#else
    hollmar::SqliteKeyValueStore store(argv[1]);
#endif
    if (!store.isOpen()) return 1;
    for (std::uint64_t n = std::strtoull(argv[2], nullptr, 10);; ++n) {
        if (!store.set("counter", hollmar::test::storeValueFor(n))) return 1;
        std::printf("%llu\n", static_cast<unsigned long long>(n));
        std::fflush(stdout);
    }
}
