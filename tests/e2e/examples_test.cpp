// The programs of examples/: each compiles, runs and ends with the result its header documents, in
// English and in Russian messages.
#include "CheckoutPrograms.h"

namespace {

const std::vector<KCheckoutProgram> Examples = {
    {"shapes", 57}, {"stack", 69}, {"exceptions", 21}, {"russian", 47}, {"mixed", 30},
};

const std::vector<KEndToEndCase> &ExampleCases() {
    static const std::vector<std::string> sources = [] {
        std::vector<std::string> texts;
        for (const KCheckoutProgram &example : Examples)
            texts.push_back(ReadCheckoutFile("examples/" + std::string(example.Name) + ".tovic"));
        return texts;
    }();
    static const std::vector<KEndToEndCase> cases = RunCases(Examples, sources);
    return cases;
}

TEST(Examples, EveryExampleIsReadable) {
    for (const KEndToEndCase &c : ExampleCases()) EXPECT_NE(c.Source.Text(), "") << c.Name;
}

TOVIC_END_TO_END_SUITE(ExamplePrograms, ExampleCases());

}  // namespace
