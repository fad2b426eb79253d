// The placement tool (bench/placement) on small programs that the built `tovic` compiles and runs
// traced: it names the row the translator placed at a known place, counts that row's dispatches
// from the trace, and its totals agree with the trace and with its own table.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TovicProcess.h"

namespace {

struct KPlacedLine {
    std::string Offset, Entry, Instructions;
};
struct KDispatchLine {
    std::string Offset;
    uint64_t Count = 0;
    std::string Entry;
    double Each = 0;
};
struct KToolReport {
    std::vector<KPlacedLine> Placed;
    std::vector<KDispatchLine> Dispatches;
    uint64_t Instructions = 0, TotalDispatches = 0;
};

// The tool's two tables and its total line.
KToolReport ParseReport(const std::string &out) {
    KToolReport report;
    std::istringstream lines(out);
    std::string line;
    int section = 0;  // 1: the placement, 2: the dispatches
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "placement" || first == "dispatches") {
            section = first == "placement" ? 1 : 2;
            std::getline(lines, line);  // the column heads
        } else if (first == "total:") {
            std::string word;
            fields >> report.Instructions >> word >> word >> report.TotalDispatches;
        } else if (section == 1) {
            KPlacedLine placed;
            placed.Offset = first;
            fields >> placed.Entry >> std::ws;
            std::getline(fields, placed.Instructions);
            report.Placed.push_back(placed);
        } else if (section == 2) {
            KDispatchLine dispatch;
            dispatch.Offset = first;
            fields >> dispatch.Count >> dispatch.Entry >> dispatch.Each;
            report.Dispatches.push_back(dispatch);
        }
    }
    return report;
}

// Compiles and runs `source` traced in `directory`, then runs the tool on its image and trace.
KToolReport ReportOn(const KTempDirectory &directory, const std::string &source) {
    directory.Write("a.tovic", source);
    const KProcessResult run = RunTovic(directory, {"-NoShowVer", "-NoShowTime", "-Run", "-TraceLog", "a.tovic"});
    EXPECT_NE(run.Out.find("[OK]"), std::string::npos) << run.Out << run.Err;
    const KProcessResult tool =
        RunProcess(std::string(TOVIC_BIN_DIR) + "/tovic_placement", {"a.vm"}, directory.Path(), {});
    EXPECT_EQ(tool.ExitCode, 0) << tool.Err;
    return ParseReport(tool.Out);
}

// The lines of the trace the run wrote (UTF-16LE, each ending with CR LF).
uint64_t TraceLines(const KTempDirectory &directory) {
    const std::string trace = directory.Read("a.run.log");
    uint64_t lines = 0;
    for (size_t i = 0; i + 1 < trace.size(); i += 2) lines += trace[i] == '\n' && trace[i + 1] == '\0';
    return lines;
}

// The totals count every traced instruction once and every dispatch the table lists.
void ExpectTotalsAgree(const KTempDirectory &directory, const KToolReport &report) {
    uint64_t listed = 0;
    for (const KDispatchLine &dispatch : report.Dispatches) listed += dispatch.Count;
    EXPECT_EQ(report.TotalDispatches, listed);
    EXPECT_EQ(report.Instructions, TraceLines(directory));
    EXPECT_GT(report.Instructions, report.TotalDispatches);
}

const char *const kCountedLoop = R"(class Program
{
    public static int Startup(string args)
    {
        int s = 0;
        int i;
        for (i = 0; i < 10; i = i + 1)
        {
            s = s + i;
        }
        return (s);
    }
}
)";

TEST(PlacementTool, NamesTheRowOfALoopsIncrementAndCountsItOnEachRound) {
    KTempDirectory directory;
    const KToolReport report = ReportOn(directory, kCountedLoop);
    const KPlacedLine *increment = nullptr;
    for (const KPlacedLine &placed : report.Placed)
        if (placed.Entry == "AssignLocalConstant_SLPInt_Add_SLInt_SLPP") increment = &placed;
    ASSERT_NE(increment, nullptr);
    EXPECT_EQ(increment->Instructions, "BPOff_SetDP DP_Push PushNulls BPOff_SetDP DP_PushMem PushInt "
                                       "SLPInt_Add_SLInt_SLPP Remove E_Remove SLInt_Copy_PrevDrf");
    bool counted = false;
    for (const KDispatchLine &dispatch : report.Dispatches) {
        if (dispatch.Offset != increment->Offset) continue;
        counted = true;
        EXPECT_EQ(dispatch.Entry, increment->Entry);
        EXPECT_EQ(dispatch.Count, 10u);
        EXPECT_DOUBLE_EQ(dispatch.Each, 10.0);
    }
    EXPECT_TRUE(counted);
    ExpectTotalsAgree(directory, report);
}

// A string made and released on each round: its destructor is quiet, and the release runs it inline
// together with its second half, so no dispatch starts in the destructor though the trace runs it.
TEST(PlacementTool, CountsAQuietDestructorWithTheReleaseThatRunsIt) {
    KTempDirectory directory;
    const KToolReport report = ReportOn(directory, R"(class Program
{
    public static int Startup(string args)
    {
        int n = 0;
        int i;
        for (i = 0; i < 10; i = i + 1)
        {
            string s = "item" + i;
            n = n + 1;
        }
        return (n);
    }
}
)");
    std::vector<std::string> quiet;
    for (const KPlacedLine &placed : report.Placed)
        if (placed.Entry == "QuietDestructor") quiet.push_back(placed.Offset);
    ASSERT_FALSE(quiet.empty());
    for (const KDispatchLine &dispatch : report.Dispatches)
        for (const std::string &offset : quiet) EXPECT_NE(dispatch.Offset, offset) << dispatch.Entry;
    ExpectTotalsAgree(directory, report);
}

}  // namespace
