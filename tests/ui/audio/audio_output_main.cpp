// GoogleTest main for the Qt audio output suite. Qt Multimedia's PulseAudio back end keeps a
// main-loop thread of its own that its global objects stop only in the static destructors,
// after the application object is gone; under load in CI that teardown has crashed once the
// cases had all passed. The verdict is in by then, so the suite ends without it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(nullptr);
    std::_Exit(result);
}
