// The entry of every test executable: GoogleTest's, after the settings the tests take from the
// environment (TestSettings.h).
#include <gtest/gtest.h>

#include "model/IndexThresholds.h"
#include "support/TestSettings.h"

int main(int argc, char **argv) {
    if (EveryScopeIndexed()) IndexThresholds = KIndexThresholds::EveryScope();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
