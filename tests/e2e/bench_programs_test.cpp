// The benchmark programs of bench/, with the smaller sizes of bench/small-sizes written into them:
// each compiles, runs and ends with its checksum at that size (the same as its twin in bench/lua
// at that size), in English and in Russian messages.
#include <sstream>

#include "CheckoutPrograms.h"

namespace {

const std::vector<KCheckoutProgram> Programs = {
    {"fib", 109}, {"loop", 142}, {"calls", 3}, {"trees", 235}, {"strings", 42}, {"exceptions", 136},
};

// The program's source with each of its sizes in bench/small-sizes replaced by the smaller one; an
// empty text when a size is missing from the source.
std::string SmallSource(const std::string &program) {
    std::string source = ReadCheckoutFile("bench/" + program + ".tovic");
    std::istringstream sizes(ReadCheckoutFile("bench/small-sizes"));
    std::string line;
    while (std::getline(sizes, line)) {
        std::istringstream fields(line);
        std::string name, size, small;
        if (!(fields >> name >> size >> small) || name != program) continue;
        const size_t at = source.find(size);
        if (at == std::string::npos) return "";
        source.replace(at, size.size(), small);
    }
    return source;
}

const std::vector<KEndToEndCase> &BenchCases() {
    static const std::vector<std::string> sources = [] {
        std::vector<std::string> texts;
        for (const KCheckoutProgram &program : Programs) texts.push_back(SmallSource(program.Name));
        return texts;
    }();
    static const std::vector<KEndToEndCase> cases = RunCases(Programs, sources);
    return cases;
}

TEST(BenchPrograms, EverySizeIsFoundInItsSource) {
    for (const KEndToEndCase &c : BenchCases()) EXPECT_NE(std::string(c.Source), "") << c.Name;
}

TOVIC_END_TO_END_SUITE(BenchProgramsAtSmallSizes, BenchCases());

}  // namespace
