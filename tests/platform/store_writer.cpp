// Writes increasing values into a store until it is killed, reporting each completed set
// on stdout:  hollmar_store_writer <database file> <first counter>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hollmar/platform/sqlite_key_value_store.h"
#include "store_value.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    hollmar::SqliteKeyValueStore store(argv[1]);
    if (!store.isOpen()) return 1;
    for (std::uint64_t n = std::strtoull(argv[2], nullptr, 10);; ++n) {
        if (!store.set("counter", hollmar::test::storeValueFor(n))) return 1;
        std::printf("%llu\n", static_cast<unsigned long long>(n));
        std::fflush(stdout);
    }
}
