// Robustness of the declaration parser and the program model against generated sources: programs of
// the language in Russian, English and mixed words, damaged copies of them (tokens deleted,
// inserted, duplicated or swapped, the text cut, long runs and deep nesting), and programs spread
// over two sources. Every run registers the built-in classes, parses each source into one model and
// releases the model as a compile that stops there does. Each must end normally or with a stored
// diagnostic and KScriptParseError: never a crash, a hang, another exception or (in the sanitizer
// build) a memory report. Runs happen in forked children with a time limit; in the sanitizer build
// the clean runs are repeated in this process so that the leak checker sees them. Every case comes
// from a fixed seed; TOVIC_ROBUSTNESS_SCALE=N runs N times as many, TOVIC_ROBUSTNESS_REPLAY=<case>
// runs the one case named in a failure in this process.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "DeclarationTestSupport.h"
#include "core/Kexceptions.h"
#include "support/ForkRun.h"
#include "support/SourceGenerator.h"
#include "support/UText.h"

#if defined(__SANITIZE_ADDRESS__)
#define TOVIC_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVIC_TEST_SANITIZED 1
#endif
#endif

#ifdef TOVIC_TEST_SANITIZED
extern "C" int __lsan_do_recoverable_leak_check();
#endif

namespace {

#ifdef TOVIC_TEST_SANITIZED
constexpr uint32_t kSanitizerDivisor = 4;  // the sanitizer build runs a quarter of the cases
// The longest runs of one piece. The parsed items of a long run grow their storage in fixed steps,
// each a copy under the sanitizer's allocator: quadratic there, while realloc moves pages here.
constexpr int kLongestRun = 4000;
#else
constexpr uint32_t kSanitizerDivisor = 1;
constexpr int kLongestRun = 100000;
#endif

// Time limit of one child's piece: generous, a parse of these sources takes microseconds.
constexpr unsigned kRunLimitMs = 5000;

// The number of cases of a test: `n` (less under the sanitizer), times TOVIC_ROBUSTNESS_SCALE
// when that is set (for a longer search outside the regular runs).
uint32_t Scaled(uint32_t n) {
    const char *scale = std::getenv("TOVIC_ROBUSTNESS_SCALE");
    const uint32_t base = n / kSanitizerDivisor;
    return scale != nullptr && std::atoi(scale) > 0 ? base * static_cast<uint32_t>(std::atoi(scale)) : base;
}

struct GeneratedCase {
    std::string Name;
    std::vector<std::u16string> Sources;  // parsed one after another into one model
    int Language = 1;                     // the message language
};

std::u16string Utf16(const std::string &bytes) { return Text(UFromBytes(bytes)); }

// How a run ended: "ok", "error: <the first diagnostic>" (KScriptParseError after a stored diagnostic), or a text that
// begins with "bad" for every other end a run can have without crashing.
std::string RunFrontEnd(const GeneratedCase &c) {
    try {
        DeclarationModel model(c.Language);
        for (const std::u16string &source : c.Sources) {
            const std::string outcome = model.Parse(source);
            if (outcome == "ok") continue;
            return outcome == "-" ? "bad: KScriptParseError without a stored diagnostic" : "error: " + outcome;
        }
        return "ok";
    } catch (const KException &e) {
        return std::string("bad: ") + typeid(e).name() + ": " + e.what();
    }
}

// The case's sources in UTF-8 for a failure message, long ones cut.
std::string SourcesText(const GeneratedCase &c) {
    std::string text;
    for (const std::u16string &source : c.Sources) {
        const std::string bytes = UStringToAString(UString(source.c_str())).c_str();
        text += "--- source (" + std::to_string(bytes.size()) + " bytes)\n" + bytes.substr(0, 3000) + "\n";
    }
    return text;
}

// Runs every case in forked children, then (sanitizer build) the clean ones here; a failure names
// the case. Prints how the runs ended, for a look at what the cases reach.
void ExpectEveryRunEndsHonestly(const std::vector<GeneratedCase> &cases, bool someParse = true) {
    // TOVIC_ROBUSTNESS_REPLAY="<kind> seed <n>" runs that one case in this process, for a debugger.
    if (const char *replay = std::getenv("TOVIC_ROBUSTNESS_REPLAY")) {
        for (const GeneratedCase &c : cases)
            if (c.Name == replay) std::printf("%s%s: %s\n", SourcesText(c).c_str(), replay, RunFrontEnd(c).c_str());
        return;
    }
    const std::vector<KChildOutcome> outcomes = RunEachInChild(
        cases.size(),
        [&](size_t i) {
            const std::string outcome = RunFrontEnd(cases[i]);
            std::fputs((outcome + "\n").c_str(), stdout);
        },
        kRunLimitMs);
    int ok = 0, errors = 0;
    std::vector<size_t> clean;
    for (size_t i = 0; i < cases.size(); ++i) {
        const KChildOutcome &outcome = outcomes[i];
        if (!outcome.ExitedCleanly() || outcome.Output.rfind("bad", 0) == 0) {
            ADD_FAILURE() << cases[i].Name << ": the run ended with " << outcome.Describe() << "\n"
                          << SourcesText(cases[i])
                          << "\noutput: " << outcome.Output << "\nerrors: " << outcome.Errors.substr(0, 2000);
            continue;
        }
        clean.push_back(i);
        (outcome.Output == "ok\n" ? ok : errors) += 1;
    }
    std::printf("[ robustness ] %zu runs: %d ok, %d with a diagnostic\n", cases.size(), ok, errors);
    // Both ends must occur, or the cases test little.
    if (someParse) {
        EXPECT_GT(ok, 0);
    }
    EXPECT_GT(errors, 0);
#ifdef TOVIC_TEST_SANITIZED
    // A forked child ends without the leak check; the clean runs are repeated here, in groups
    // followed by a check, so that a leak is found and narrowed to a few cases.
    constexpr size_t kGroup = 50;
    for (size_t first = 0; first < clean.size(); first += kGroup) {
        const size_t last = std::min(clean.size(), first + kGroup);
        for (size_t k = first; k < last; ++k) RunFrontEnd(cases[clean[k]]);
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0)
            << "a leak in one of the runs from " << cases[clean[first]].Name << " to " << cases[clean[last - 1]].Name;
    }
#endif
}

GeneratedCase MakeCase(const std::string &kind, uint32_t seed, KTestRandom &random) {
    GeneratedCase c;
    c.Name = kind + " seed " + std::to_string(seed);
    c.Language = static_cast<int>(random.Below(2));
    return c;
}

TEST(GeneratedSourcesRobustness, ProgramsOfTheGrammarParseOrFailWithADiagnostic) {
    std::vector<GeneratedCase> cases;
    for (uint32_t seed = 0; seed < Scaled(1200); ++seed) {
        KTestRandom random(100000 + seed);
        GeneratedCase c = MakeCase("program", 100000 + seed, random);
        for (uint32_t n = 1 + random.Below(2); n > 0; --n) c.Sources.push_back(Utf16(JoinTokens(GenerateProgram(random))));
        cases.push_back(std::move(c));
    }
    ExpectEveryRunEndsHonestly(cases);
}

TEST(GeneratedSourcesRobustness, DamagedProgramsParseOrFailWithADiagnostic) {
    std::vector<GeneratedCase> cases;
    for (uint32_t seed = 0; seed < Scaled(2400); ++seed) {
        KTestRandom random(200000 + seed);
        GeneratedCase c = MakeCase("damaged", 200000 + seed, random);
        for (uint32_t n = 1 + random.Below(2); n > 0; --n) {
            KSourceTokens tokens = GenerateProgram(random);
            DamageSource(random, tokens, false, kLongestRun / 5);
            c.Sources.push_back(Utf16(JoinTokens(tokens)));
        }
        cases.push_back(std::move(c));
    }
    ExpectEveryRunEndsHonestly(cases);
}

// Nesting far beyond the guards' limit, of every kind the generator knows, alone and inside a class.
TEST(GeneratedSourcesRobustness, DeepNestingEndsWithADiagnostic) {
    std::vector<GeneratedCase> cases;
    for (uint32_t seed = 0; seed < Scaled(200); ++seed) {
        KTestRandom random(300000 + seed);
        GeneratedCase c = MakeCase("nested", 300000 + seed, random);
        const int depth = static_cast<int>(random.OneIn(4) ? kLongestRun : 200 + random.Below(2000));
        const std::string nested = DeeplyNestedSource(random, depth);
        static const char *const frames[][2] = {{"", ""}, {"class A { ", " }"}, {"class A { f() { ", " } }"},
                                                {"class A { int x = ", "; }"}, {"namespace N { ", " }"}};
        const auto &frame = frames[random.Below(std::size(frames))];
        c.Sources.push_back(Utf16(frame[0] + nested + frame[1]));
        cases.push_back(std::move(c));
    }
    ExpectEveryRunEndsHonestly(cases, false);
}

// Sources that once ended badly, reduced to what shows the fault, each with how it must end.
TEST(GeneratedSourcesRobustness, SourcesOfEarlierFaultsEndHonestly) {
    struct Fault {
        const char *name;
        std::u16string source;
        std::string outcome;
    };
    std::vector<Fault> faults;
    // A function's return value gets "result =" put in front of it; when that front insertion
    // grew the expression's storage, the record of its last item was lost (a use after free).
    for (int terms = 1; terms <= 12; ++terms) {
        std::u16string sum = u"x";
        for (int k = 1; k < terms; ++k) sum += u" + x";
        faults.push_back({"return of a sum", u"class A { int f() { return (" + sum + u"); } }", "ok"});
    }
    for (const Fault &fault : faults) {
        GeneratedCase c{fault.name, {fault.source}, 1};
        EXPECT_EQ(RunFrontEnd(c), fault.outcome) << fault.name << ": " << SourcesText(c);
    }
}

}  // namespace
