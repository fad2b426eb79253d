// Settings the test executables take from the environment (the compiler itself reads none):
//   TOVIC_TEST_EVERY_SCOPE_INDEXED=1  every threshold of IndexThresholds.h at 0, in the tests' own
//                                     process and in the `tovic` they run (every_scope_indexed/tovic),
//                                     so that every lookup of every scope reads its index.
#pragma once

#include <string>

bool EveryScopeIndexed();
// The path of the `tovic` the tests run: the built one, or its twin with every scope indexed.
std::string TovicUnderTest();
