// Running the built `tovic` as a child process in a scratch directory.
#pragma once

#include <string>
#include <vector>

#include "support/ProcessRunner.h"
#include "support/TempDirectory.h"

// Runs the built `tovic` (TovicUnderTest) in `directory` with only LANG set (empty: no locale variable at all); a
// sanitizer build's settings go to the child too.
KProcessResult RunTovic(const KTempDirectory &directory, const std::vector<std::string> &arguments,
                        const std::string &lang = "C");
// The same with the `tovic` at `program` (a copy of the built one, placed elsewhere).
KProcessResult RunTovicAt(const std::string &program, const KTempDirectory &directory,
                          const std::vector<std::string> &arguments, const std::string &lang = "C");
