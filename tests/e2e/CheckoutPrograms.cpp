/*
 * Reads checkout files as raw bytes and turns programs, paired with their sources by position,
 * into end-to-end cases that are compiled and run.
 */
#include "CheckoutPrograms.h"

#include <fstream>
#include <sstream>

std::string ReadCheckoutFile(const std::string &path) {
    std::ifstream in(std::string(TOVIC_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<KEndToEndCase> RunCases(const std::vector<KCheckoutProgram> &programs,
                                    const std::vector<std::string> &sources) {
    std::vector<KEndToEndCase> cases;
    // `sources` needs at least as many entries as `programs`, in the same order.
    for (size_t i = 0; i < programs.size(); i++) {
        // Used uncut as the expected exit code, so it has to lie in 0 to 255.
        const int code = programs[i].ExitCode;
        cases.push_back({programs[i].Name, sources[i].c_str(), code, {"[OK] Return code = " + std::to_string(code)},
                         {}, KRun::Program});
    }
    return cases;
}
