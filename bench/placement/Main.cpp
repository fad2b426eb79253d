// What the translator placed in one image's code and what it made of one run.
//
//   tovic_placement IMAGE.vm [TRACE]
//
// Prints each code offset where the translated form (vm/Translator.h) holds something other than
// the plain opcode: the offset, the entry's name (a row, an accessor call) and the instructions it
// takes there in the order it runs them (a release's second half that it takes in brackets). Then,
// from the trace of a run of the image (TRACE, by default the one `tovic IMAGE.vm -TraceLog` writes
// beside the image, IMAGE.run.log), the dispatches the translated form makes for that run
// (Dispatches.h): at each offset where one starts, how many, the entry and the instructions each
// ran on average; and the totals.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "Dispatches.h"
#include "ImageCode.h"
#include "Placement.h"
#include "TraceLog.h"

namespace {

std::string StepsText(std::span<const uint8_t> code, const KPlacedEntry &placed) {
    std::string text;
    for (const KEntryStep &step : placed.Steps) {
        text += (text.empty() ? "" : " ") + InstructionName(code, step.At);
        if (step.TakesTail)
            text += " [" + InstructionName(code, step.At + VMInstructionSize(code.data() + step.At)) + "]";
    }
    return text;
}

void PrintPlacement(const std::string &image, const KPlacement &placement) {
    std::printf("placement in %s: %zu entries other than the plain opcode\n", image.c_str(), placement.Placed().size());
    std::printf("  %8s  %-40s  %s\n", "offset", "entry", "instructions");
    for (const KPlacedEntry &placed : placement.Placed())
        std::printf("  %8u  %-40s  %s\n", placed.Offset, EntryName(placed.Entry).c_str(),
                    StepsText(placement.Code(), placed).c_str());
}

void PrintDispatches(const std::string &trace, const KDispatchCounts &counts) {
    std::printf("dispatches of the translated form for the run in %s\n", trace.c_str());
    std::printf("  %8s  %10s  %-40s  %s\n", "offset", "count", "entry", "instructions each");
    for (const auto &[start, tally] : counts.ByStart)
        std::printf("  %8u  %10llu  %-40s  %.2f\n", start.first, static_cast<unsigned long long>(tally.Count),
                    EntryName(start.second).c_str(), double(tally.Instructions) / double(tally.Count));
    std::printf("total: %llu instructions executed, %llu dispatches, %.2f instructions per dispatch\n",
                static_cast<unsigned long long>(counts.Instructions),
                static_cast<unsigned long long>(counts.Dispatches),
                counts.Dispatches == 0 ? 0.0 : double(counts.Instructions) / double(counts.Dispatches));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(
            stderr, "usage: tovic_placement IMAGE.vm [TRACE]   (TRACE: IMAGE.run.log of `tovic IMAGE.vm -TraceLog`)\n");
        return 2;
    }
    const std::string image = argv[1];
    const std::string trace = argc > 2 ? argv[2] : std::filesystem::path(image).replace_extension(".run.log").string();
    try {
        const KImageCode code = KImageCode::Read(image);
        const KPlacement placement(code.Code());
        PrintPlacement(image, placement);
        PrintDispatches(trace, CountDispatches(placement, ReadTraceLog(trace)));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tovic_placement: %s\n", e.what());
        return 1;
    }
    return 0;
}
