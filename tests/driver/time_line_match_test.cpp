// The matchers of printed times and successful compiles that the driver's tests check output with.
#include <gtest/gtest.h>

#include "DriverTestSupport.h"

namespace {

// Digits have to stand on both sides of a point, an exponent needs a sign and digits after it, and
// the text has to end right after the newline. So ".5", "1.", "1e5" and "1e-" are refused, as are
// a second blank after the '=' and a missing newline.
TEST(TimeLineMatch, AcceptsExactlyATimeInSeconds) {
    const struct {
        const char *Out;
        bool Exponent;
        bool Matches;
    } cases[] = {
        {"Run time = 12 sec.\n", false, true},
        {"Run time = 0.0012 sec.\n", false, true},
        {"Run time = 1.5e-05 sec.\n", true, true},
        {"Run time = 2e+10 sec.\n", true, true},
        {"Run time = 1.5e-05 sec.\n", false, false},  // an exponent only where asked for
        {"Run time = .5 sec.\n", true, false},
        {"Run time = 1. sec.\n", true, false},
        {"Run time = 1e5 sec.\n", true, false},
        {"Run time = 1e- sec.\n", true, false},
        {"Run time = 1 sec.", true, false},
        {"Run time = 1 sec.\nmore", true, false},
        {"Run time =  1 sec.\n", true, false},
        {"Compile time = 1 sec.\n", true, false},
    };
    for (const auto &c : cases) EXPECT_EQ(IsTimeLine(c.Out, "Run time = ", c.Exponent), c.Matches) << c.Out;
}

// The second argument says that the program was run as well, and the output has to fit it both
// ways: run lines are refused without it, and a lone compile time is refused with it. The run's
// code has to be 7; 8 fails.
TEST(TimeLineMatch, SuccessfulCompile) {
    EXPECT_TRUE(IsSuccessfulCompile("Compile time = 0.25 sec.\n"));
    EXPECT_TRUE(IsSuccessfulCompile("Compile time = 0.25 sec.\n[OK] Return code = 7\nRun time = 3 sec.\n", true));
    EXPECT_FALSE(IsSuccessfulCompile("Compile time = 0.25 sec.\n[OK] Return code = 8\nRun time = 3 sec.\n", true));
    EXPECT_FALSE(IsSuccessfulCompile("Compile time = 0.25 sec.\n[OK] Return code = 7\nRun time = 3 sec.\n"));
    EXPECT_FALSE(IsSuccessfulCompile("Compile time = 0.25 sec.\n", true));
}

}  // namespace
