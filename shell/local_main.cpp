// hollmar for testing against a local service: the same program, trusting besides the
// system's CAs the certificates the build setting HOLLMAR_EXTRA_CA_FILE names.
#include <utility>

#include "hollmar/shell/start.h"
#include "local_ca.h"

int main(int argc, char** argv) {
    hollmar::ShellConfig config;
    config.extraCaPem = hollmar::local::EXTRA_CA_PEM;
    return hollmar::runShell(argc, argv, std::move(config));
}
