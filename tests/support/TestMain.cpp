#include "storage/uSchema.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every test process runs in a home folder of its own, with the data
// folder tree and both databases created, so that the configuration and the
// identifier source never touch the user's real files.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    EnsureDataFiles();
    const int result = RUN_ALL_TESTS();
    // A run in which a test was skipped has not shown that everything
    // holds: it says so to ctest, unless a failure says more.
    if (result == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return VELMORA_SKIPPED_EXIT_CODE;
    return result;
}
