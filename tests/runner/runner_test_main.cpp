// GoogleTest under a Qt application object: the runner's processes report through its event loop.

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The runner takes $PYTHON from the environment; the tests choose it themselves.
    qunsetenv("PYTHON");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
