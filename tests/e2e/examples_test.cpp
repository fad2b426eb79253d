// The programs of examples/: each compiles, runs and ends with the result its header documents, in
// English and in Russian messages.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EndToEndCase.h"

namespace {

struct KExample {
    const char *Name;
    int ExitCode;  // the result the example's header documents
};

const KExample Examples[] = {
    {"shapes", 57}, {"stack", 61}, {"exceptions", 21}, {"russian", 47}, {"mixed", 30},
};

std::string ReadExample(const std::string &name) {
    std::ifstream in(std::string(TOVIC_SOURCE_DIR) + "/examples/" + name + ".tovic", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The cases, made once: their sources live as long as the test program.
const std::vector<KEndToEndCase> &ExampleCases() {
    static const std::vector<std::string> sources = [] {
        std::vector<std::string> texts;
        for (const KExample &example : Examples) texts.push_back(ReadExample(example.Name));
        return texts;
    }();
    static const std::vector<KEndToEndCase> cases = [] {
        std::vector<KEndToEndCase> rows;
        for (size_t i = 0; i < std::size(Examples); i++) {
            const int code = Examples[i].ExitCode;
            rows.push_back({Examples[i].Name, sources[i].c_str(), code,
                            {"[OK] Return code = " + std::to_string(code)}, {}, KRun::Program});
        }
        return rows;
    }();
    return cases;
}

TEST(Examples, EveryExampleIsReadable) {
    for (const KEndToEndCase &c : ExampleCases()) EXPECT_NE(std::string(c.Source), "") << c.Name;
}

TOVIC_END_TO_END_SUITE(ExamplePrograms, ExampleCases());

}  // namespace
