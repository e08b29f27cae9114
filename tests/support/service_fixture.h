#pragma once
// A temporary folder for the reference service: its database, its served files and, for
// HTTPS, certificates signed by a CA made for the run. For suites that link
// hollmar_service_core and hollmar_test_https.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "reference_service.h"
#include "test_certificates.h"

namespace hollmar::test {

inline std::filesystem::path freshFolder(const std::string& name) {
    static std::atomic<int> counter{0};
    const auto folder = std::filesystem::temp_directory_path() /
                        (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Settings for the reference service on a free loopback port, without its request log,
// with everything in `folder`: a server certificate and key from a CA made for the run (the
// CA as ca.pem, for the clients), the served root and the players' database.
inline service::ServiceConfig loopbackService(const std::filesystem::path& folder) {
    const TestCertificates certs = makeTestCertificates();
    writeFile(folder / "ca.pem", certs.caPem.toStdString());
    writeFile(folder / "cert.pem", certs.serverCertPem.toStdString());
    writeFile(folder / "key.pem", certs.serverKeyPem.toStdString());
    std::filesystem::create_directories(folder / "root");
    service::ServiceConfig config;
    config.certFile = folder / "cert.pem";
    config.keyFile = folder / "key.pem";
    config.root = folder / "root";
    config.database = folder / "players.sqlite3";
    config.port = 0;
    config.log = false;
    return config;
}

}  // namespace hollmar::test
