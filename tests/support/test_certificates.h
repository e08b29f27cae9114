#pragma once
#include <QByteArray>
#include <string>
#include <vector>

namespace hollmar::test {

// A certificate authority made fresh for one test run, and a server certificate it signed.
struct TestCertificates {
    QByteArray caPem;
    QByteArray serverCertPem;
    QByteArray serverKeyPem;
};

// hosts are the server's names: "IP:..." / "DNS:..." entries of its subjectAltName.
TestCertificates makeTestCertificates(const std::vector<std::string>& hosts = {
                                          "IP:127.0.0.1", "IP:::1", "DNS:localhost"});

}  // namespace hollmar::test
