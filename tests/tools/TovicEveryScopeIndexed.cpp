// `tovic` with every threshold of IndexThresholds.h at 0: the compiler that the tests run when
// TOVIC_TEST_EVERY_SCOPE_INDEXED is set (support/TestSettings.h), so that whole programs compile with
// every scope read through its index.
#include "driver/ProgramEntry.h"
#include "model/IndexThresholds.h"

int main(int argc, char **argv) {
    IndexThresholds = KIndexThresholds::EveryScope();
    return ProcessExitCode(ProgramEntry(argc, argv));
}
