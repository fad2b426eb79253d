// The benchmark programs of bench/ and of the everyday suite in bench/everyday/, with the smaller
// sizes of bench/small-sizes written into them: each compiles, runs and ends with its checksum at
// that size (the same as its twin in bench/lua at that size), in English and in Russian messages.
#include <filesystem>
#include <set>
#include <sstream>

#include "CheckoutPrograms.h"

namespace {

const std::vector<KCheckoutProgram> Programs = {
    {"fib", 109}, {"loop", 142}, {"calls", 3}, {"trees", 235}, {"strings", 42}, {"exceptions", 136},
};

// bench/everyday/<name>.tovic, each named in bench/small-sizes as everyday/<name>.
const std::vector<KCheckoutProgram> EverydayPrograms = {
    {"conditions", 184}, {"failures", 108},    {"genericlist", 99},   {"heap", 113},       {"indexer", 25},
    {"insertion", 19},   {"interpreter", 149}, {"ledger", 10},        {"mandelbrot", 246}, {"matmul", 79},
    {"mergesort", 67},   {"particles", 124},   {"pointer", 220},      {"quicksort", 158},  {"searchtree", 114},
    {"sieve", 196},      {"springs", 132},     {"statemachine", 232}, {"stringsort", 223}, {"virtual", 234},
    {"wordcount", 52},   {"wordhash", 56},
};

// The source of bench/<program>.tovic with each of its sizes in bench/small-sizes written over the
// first place that holds it; an empty text when a size is missing from the source.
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

std::vector<std::string> SmallSources(const std::vector<KCheckoutProgram> &programs, const std::string &folder) {
    std::vector<std::string> texts;
    for (const KCheckoutProgram &program : programs) texts.push_back(SmallSource(folder + program.Name));
    return texts;
}

const std::vector<KEndToEndCase> &BenchCases() {
    static const std::vector<std::string> sources = SmallSources(Programs, "");
    static const std::vector<KEndToEndCase> cases = RunCases(Programs, sources);
    return cases;
}

const std::vector<KEndToEndCase> &EverydayCases() {
    static const std::vector<std::string> sources = SmallSources(EverydayPrograms, "everyday/");
    static const std::vector<KEndToEndCase> cases = RunCases(EverydayPrograms, sources);
    return cases;
}

TEST(BenchPrograms, EverySizeIsFoundInItsSource) {
    for (const KEndToEndCase &c : BenchCases()) EXPECT_NE(c.Source.Text(), "") << c.Name;
    for (const KEndToEndCase &c : EverydayCases()) EXPECT_NE(c.Source.Text(), "") << c.Name;
}

TEST(BenchPrograms, EveryEverydayProgramIsInTheTable) {
    std::set<std::string> files, table;
    for (const auto &entry : std::filesystem::directory_iterator(std::string(TOVIC_SOURCE_DIR) + "/bench/everyday"))
        if (entry.path().extension() == ".tovic") files.insert(entry.path().stem().string());
    for (const KCheckoutProgram &program : EverydayPrograms) table.insert(program.Name);
    EXPECT_EQ(files, table);
}

TOVIC_END_TO_END_SUITE(BenchProgramsAtSmallSizes, BenchCases());
TOVIC_END_TO_END_SUITE(EverydayProgramsAtSmallSizes, EverydayCases());

}  // namespace
