/*
 * Runs the program with the default ShellConfig and returns runShell's exit code.
 */
#include "hollmar/shell/start.h"

int main(int argc, char** argv) {
    return hollmar::runShell(argc, argv);
}
