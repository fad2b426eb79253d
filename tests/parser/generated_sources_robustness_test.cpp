// Robustness of the declaration parser and the program model against generated sources: programs of
// the language in Russian, English and mixed words, damaged copies of them (tokens deleted,
// inserted, duplicated or swapped, the text cut, long runs and deep nesting), and programs spread
// over two sources. Every run registers the built-in classes, parses each source into one model and
// releases the model as a compile that stops there does. Each must end normally or with a stored
// diagnostic and KScriptParseError: never a crash, a hang, another exception or (in the sanitizer
// build) a memory report or a leak. Every case comes from a fixed seed and runs in a forked child
// (support/RobustnessRuns.h, which also tells how to replay a case or search longer).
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
#include "support/RobustnessRuns.h"
#include "support/SourceGenerator.h"
#include "support/UText.h"

namespace {

// Time limit of one case: generous, a parse of these sources takes microseconds.
constexpr unsigned kRunLimitMs = 5000;

// The longest runs of one piece. The parsed items of a long run grow their storage in fixed steps,
// each a copy under the sanitizer's allocator: quadratic there, while realloc moves pages here.
constexpr int kLongestRun = kSanitizedBuild ? 4000 : 100000;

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

// Runs every case (support/RobustnessRuns.h); a failure names the case and shows its sources.
KRobustnessTally ExpectEveryRunEndsHonestly(const std::vector<GeneratedCase> &cases) {
    KRobustnessCases runs;
    runs.Count = cases.size();
    runs.Name = [&](size_t i) { return cases[i].Name; };
    runs.Input = [&](size_t i) { return SourcesText(cases[i]); };
    runs.Run = [&](size_t i) { return RunFrontEnd(cases[i]); };
    const KRobustnessTally tally = RunEveryCase(runs, kRunLimitMs);
    for (const std::string &failure : tally.Failures) ADD_FAILURE() << failure;
    // Some runs must end with a message, or the cases test little (a replay runs only one).
    if (std::getenv("TOVIC_ROBUSTNESS_REPLAY") == nullptr) {
        EXPECT_GT(tally.Errors, 0);
    }
    return tally;
}

GeneratedCase MakeCase(const std::string &kind, uint32_t seed, KTestRandom &random) {
    GeneratedCase c;
    c.Name = kind + " seed " + std::to_string(seed);
    c.Language = static_cast<int>(random.Below(2));
    return c;
}

TEST(GeneratedSourcesRobustness, ProgramsOfTheGrammarParseOrFailWithADiagnostic) {
    std::vector<GeneratedCase> cases;
    for (uint32_t seed = 0; seed < RobustnessScaled(1200); ++seed) {
        KTestRandom random(100000 + seed);
        GeneratedCase c = MakeCase("program", 100000 + seed, random);
        for (uint32_t n = 1 + random.Below(2); n > 0; --n) c.Sources.push_back(Utf16(JoinTokens(GenerateProgram(random))));
        cases.push_back(std::move(c));
    }
    const KRobustnessTally tally = ExpectEveryRunEndsHonestly(cases);
    if (std::getenv("TOVIC_ROBUSTNESS_REPLAY") == nullptr) {
        EXPECT_GT(tally.Ok, 0);
    }
}

TEST(GeneratedSourcesRobustness, DamagedProgramsParseOrFailWithADiagnostic) {
    std::vector<GeneratedCase> cases;
    for (uint32_t seed = 0; seed < RobustnessScaled(2400); ++seed) {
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
    for (uint32_t seed = 0; seed < RobustnessScaled(200); ++seed) {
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
    ExpectEveryRunEndsHonestly(cases);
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
