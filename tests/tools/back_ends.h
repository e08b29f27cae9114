#pragma once
// The service's suites run on both of its databases: a SQLite file in the test's folder and
// a fresh database on a PostgreSQL server started for the test program. Where PostgreSQL
// cannot be started, its cases are skipped with the reason (scripts/setup installs it, and
// scripts/test requires it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "postgres_server.h"

namespace hollmar::test {

enum class BackEnd { Sqlite, Postgres };

inline std::string backEndName(const ::testing::TestParamInfo<BackEnd>& info) {
    return info.param == BackEnd::Sqlite ? "Sqlite" : "Postgres";
}

// A new, empty database of that kind; empty when PostgreSQL is not available.
inline std::string freshDatabase(BackEnd backEnd, const std::filesystem::path& folder,
                                 const std::string& file = "players.sqlite3") {
    if (backEnd == BackEnd::Sqlite) return (folder / file).string();
    return PostgresServer::shared().freshDatabase();
}

// Skips (loudly) without PostgreSQL, or fails where HOLLMAR_REQUIRE_POSTGRES=1 (scripts/test).
#define HOLLMAR_SKIP_WITHOUT(database)                                                       \
    if (!(database).empty()) {                                                               \
    } else if (std::getenv("HOLLMAR_REQUIRE_POSTGRES"))                                      \
        GTEST_FAIL() << "PostgreSQL is required here: "                                     \
                     << ::hollmar::test::PostgresServer::shared().why();                     \
    else                                                                                     \
        GTEST_SKIP() << "PostgreSQL is not available here, its cases do not run: "         \
                     << ::hollmar::test::PostgresServer::shared().why()

#define HOLLMAR_ON_BOTH_BACK_ENDS(suite)                                                     \
    INSTANTIATE_TEST_SUITE_P(, suite,                                                        \
                             ::testing::Values(::hollmar::test::BackEnd::Sqlite,             \
                                               ::hollmar::test::BackEnd::Postgres),          \
                             ::hollmar::test::backEndName)

}  // namespace hollmar::test
