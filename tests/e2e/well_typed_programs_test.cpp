// Generated well-typed programs (support/WellTypedPrograms.h) through the built `tovic -Run`: each must
// compile without a message, run, and print the result the generator worked out. A wrong result, a
// diagnostic, an internal compiler error, an unhandled exception and a crash all fail the test, which
// prints a tally of the ends by kind and each failing program with its seed.
//
// The regular run takes a small sample. A longer run, outside the regular ones:
//   TOVIC_WELL_TYPED_PROGRAMS=<count> TOVIC_WELL_TYPED_FIRST_SEED=<seed> build/bin/tovic_e2e_tests
//     --gtest_filter='WellTypedPrograms.*'
// (the first seed is 1 when not given),
// and TOVIC_WELL_TYPED_REPLAY=<seed> runs that one program and prints its source and its end.
// With TOVIC_E2E_SOURCES set (scripts/compare-outputs), the test writes a fixed range of programs
// there instead of running any, for the comparison of two builds' outputs.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "EndToEndCase.h"
#include "support/TempDirectory.h"
#include "support/TovicProcess.h"
#include "support/WellTypedPrograms.h"

namespace {

constexpr uint32_t kSampleCount = 30;
constexpr uint32_t kSampleFirstSeed = 1;
constexpr size_t kFailuresShown = 10;
// The programs the comparison of outputs takes: always the same seeds, so that both builds compile
// the same sources.
constexpr uint32_t kComparisonFirstSeed = 1;
constexpr uint32_t kComparisonCount = 300;

uint32_t FromEnvironment(const char *name, uint32_t fallback) {
    const char *text = std::getenv(name);
    return text != nullptr && *text != '\0' ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

struct KProgramEnd {
    std::string Kind;  // "ok", or the kind of failure with the message that shows it
    std::string Detail;
};

std::string FirstLine(const std::string &text) { return text.substr(0, text.find('\n')); }

// An internal error's text without the place that may follow it.
std::string InternalErrorText(const std::string &out) {
    const size_t at = out.find("Internal compiler error");
    const std::string line = FirstLine(out.substr(at));
    const size_t close = line.find('\'', line.find('\'') + 1);
    return close == std::string::npos ? line : line.substr(0, close + 1);
}

// A diagnostic's text without its place and with each quoted name as '*', so that ends of one kind
// count together.
std::string MessageKind(const std::string &line) {
    const size_t colon = line.find("): ");
    const std::string text = colon == std::string::npos ? line : line.substr(colon + 3);
    std::string kind;
    bool quoted = false;
    for (const char c : text) {
        if (c == '\'') {
            kind += quoted ? "*'" : "'";
            quoted = !quoted;
        } else if (!quoted) {
            kind += c;
        }
    }
    return kind;
}

KProgramEnd Classify(const KWellTypedProgram &program, const KProcessResult &result) {
    const std::string expected = "[OK] Return code = " + std::to_string(program.Expected) + "\n";
    const std::string detail = "exit " + std::to_string(result.ExitCode) + "\nout: " + result.Out.substr(0, 2000) +
                               "\nerr: " + result.Err.substr(0, 2000);
    if (result.Out == expected && result.Err.empty() && result.ExitCode == (program.Expected & 255)) return {"ok", ""};
    if (result.Out.find("Internal compiler error") != std::string::npos)
        return {"internal error: " + InternalErrorText(result.Out), detail};
    if (result.Out.rfind("[Error]", 0) == 0) return {"diagnostic: " + MessageKind(FirstLine(result.Out)), detail};
    if (result.Out.rfind("[Unhandled exception]", 0) == 0) return {"unhandled exception", detail};
    if (result.Out.rfind("[OK] Return code = ", 0) == 0 && result.Err.empty())
        return {"wrong result (expected " + std::to_string(program.Expected) + ")", detail};
    return {"crash or other end, exit " + std::to_string(result.ExitCode), detail};
}

KProgramEnd CompileAndRun(const KTempDirectory &directory, const KWellTypedProgram &program) {
    directory.Write("p.tovic", program.Source);
    return Classify(program, RunTovic(directory, {"-NoShowVer", "-NoShowTime", "-EnglishMessages", "-Run", "p.tovic"}));
}

// Every seed from `first` on, `count` of them, over a few threads; the end of each, by seed.
std::vector<KProgramEnd> RunPrograms(uint32_t first, uint32_t count) {
    std::vector<KProgramEnd> ends(count);
    std::atomic<uint32_t> next{0};
    const unsigned threads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::min<unsigned>(threads, count); ++t)
        workers.emplace_back([&] {
            const KTempDirectory directory;
            for (uint32_t i = next++; i < count; i = next++)
                ends[i] = CompileAndRun(directory, GenerateWellTypedProgram(first + i));
        });
    for (std::thread &worker : workers) worker.join();
    return ends;
}

void WriteProgramsForComparison() {
    for (uint32_t seed = kComparisonFirstSeed; seed < kComparisonFirstSeed + kComparisonCount; ++seed)
        WroteProgramForComparison("Seed" + std::to_string(seed), GenerateWellTypedProgram(seed).Source, false);
}

TEST(WellTypedPrograms, CompileRunAndGiveTheirResult) {
    if (WritingProgramsForComparison()) {
        WriteProgramsForComparison();
        GTEST_SKIP() << "program written for comparison";
    }
    if (const char *replay = std::getenv("TOVIC_WELL_TYPED_REPLAY")) {
        const KWellTypedProgram program =
            GenerateWellTypedProgram(static_cast<uint32_t>(std::strtoul(replay, nullptr, 10)));
        const KTempDirectory directory;
        const KProgramEnd end = CompileAndRun(directory, program);
        std::printf("%s\nexpected %d: %s\n%s\n", program.Source.c_str(), program.Expected, end.Kind.c_str(),
                    end.Detail.c_str());
        return;
    }
    const uint32_t first = FromEnvironment("TOVIC_WELL_TYPED_FIRST_SEED", kSampleFirstSeed);
    const uint32_t count = FromEnvironment("TOVIC_WELL_TYPED_PROGRAMS", kSampleCount);
    const std::vector<KProgramEnd> ends = RunPrograms(first, count);

    std::map<std::string, std::vector<uint32_t>> seedsByKind;
    for (uint32_t i = 0; i < count; ++i) seedsByKind[ends[i].Kind].push_back(first + i);
    std::printf("[ well-typed ] %u programs from seed %u:\n", count, first);
    for (const auto &[kind, seeds] : seedsByKind)
        std::printf("[ well-typed ]   %zu %s (first seed %u)\n", seeds.size(), kind.c_str(), seeds.front());

    size_t shown = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (ends[i].Kind == "ok") continue;
        if (++shown > kFailuresShown) break;
        const KWellTypedProgram program = GenerateWellTypedProgram(first + i);
        ADD_FAILURE() << "seed " << first + i << ": " << ends[i].Kind << "\n"
                      << ends[i].Detail << "\n"
                      << program.Source;
    }
    EXPECT_EQ(seedsByKind["ok"].size(), count);
}

}  // namespace
