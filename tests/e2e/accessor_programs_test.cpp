// Programs whose properties and indexers the translated form runs in place of the call (calls of
// accessors, vm/AccessorCalls.h), compiled by the built `tovic` and run inside the test twice:
// through the plain loop and through the translated form. Both runs must print the same, end
// alike and leave the same image and heap; the translated form must hold an accessor call (and the
// rows a program names), so that the program takes that path. Among them the failures inside an
// accessor: a null object, a null pointer field, an element outside the machine's memory (named
// with the accessor's own instruction), and a null met on the way to the object.
#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "EndToEndCase.h"
#include "RunHarness.h"
#include "support/TovicProcess.h"
#include "vm/AccessorCalls.h"
#include "vm/ImageFormat.h"
#include "vm/Translator.h"

namespace {

// One row of the suite, which takes one of two forms. With Output set, the run has to print
// exactly that. With Output empty, Failing has to be set, and the expected message is built from
// the place in the code where the accessor copies its element.
struct KAccessorProgram {
    // Serves as the test's name and as part of the file name when programs are written for
    // comparison, so it has to be unique and made of letters, digits and '_'.
    const char *Name;
    const char *Source;
    std::string Output;       // what the run prints; empty: the failure of an element outside
    // Matched as a beginning, so "IndexRead" fits each row whose name starts that way, whatever
    // operands the rest of the name tells of.
    const char *Failing = "";  // the rows (their names' start) whose accessor then fails
    // Compared as whole names, unlike Failing. Left empty, it still leaves the demand that the
    // translated form holds at least one accessor call.
    const char *Holds = "";    // rows the translated form must hold, their names apart by spaces
};

// An int array class over a memory block, as everyday code writes one.
#define TOVIC_INT_ARRAY                                                                                                \
    "class IntArray {\n"                                                                                               \
    "  int* items; int length;\n"                                                                                      \
    "  public IntArray(int n) { if (n > 0) items = (int*) Memory.Allocate(null, n * 4); length = n; }\n"               \
    "  ~IntArray() { if (items != null) Memory.Delete((object*) items); }\n"                                          \
    "  public int Length { read { return (length); } write { length = value; } }\n"                                  \
    "  public Shift(int by) { items = items + by; }\n"                                                               \
    "  public int operator [int i] { read { return (items[i]); } write { items[i] = value; } }\n"                    \
    "}\n"

// A collection whose Add grows its block through a routine of its own (no locals in Add).
#define TOVIC_BAG                                                                                                      \
    "class Bag<T> {\n"                                                                                                 \
    "  T* items; int count; int capacity;\n"                                                                           \
    "  ~Bag() { if (items != null) Memory.Delete((object*) items); }\n"                                               \
    "  Grow() { if (capacity == 0) capacity = 4; else capacity = capacity * 2;\n"                                     \
    "    T* none = null; int size = (int) (none + 1);\n"                                                              \
    "    items = (T*) Memory.Allocate((object*) items, capacity * size); }\n"                                         \
    "  public Add(T item) { if (count == capacity) Grow(); items[count] = item; count++; }\n"                         \
    "  public Shift(int by) { items = items + by; }\n"                                                                \
    "  public int Count { read { return (count); } }\n"                                                               \
    "  public T operator [int i] { read { return (items[i]); } }\n"                                                   \
    "}\n"

// The results are sums in which a wrong step shows. In the first program x[i] becomes 3 * i * (i +
// 1) / 2, the fifty elements add up to 62475, and 7 and 100 make it 62582, which is 118 after
// taking away 244 * 256. In the program with null objects the five handlers add 1, 2, 4, 8 and 16,
// and the last property adds 64, giving 95, so a handler that is missed can be told from the
// result. The failing programs move the pointer by 600000000 elements before the access that has
// to fail.
const KAccessorProgram kAccessorPrograms[] = {
    {"SumsThroughAnIndexerAndALength",
     TOVIC_INT_ARRAY "class Program { public static int Startup(string a) {\n"
                     "  IntArray x = IntArray(50); int i; int s = 0;\n"
                     "  for (i = 0; i < x.Length; i++) x[i] = i * 3;\n"
                     "  for (i = 1; i < x.Length; i++) x[i] = x[i - 1] + x[i];\n"
                     "  for (i = 0; i < x.Length; i++) s = s + x[i];\n"
                     "  x.Length = 7; x[2] = 100;\n"
                     "  return ((s + x.Length + x[2]) - (int) ((s + x.Length + x[2]) / 256) * 256); } }\n",
     OkLine(118), "", "PropertyBranch4_IntLocal_Local IndexReadOperateStore4_Local_AtLocal"},
    {"ADoubleIndexerAndProperty",
     "class Doubles {\n"
     "  double* items; double scale;\n"
     "  public Doubles(int n) { items = (double*) Memory.Allocate(null, n * 8); scale = 1.0; }\n"
     "  public double Scale { read { return (scale); } write { scale = value; } }\n"
     "  public double operator [int i] { read { return (items[i]); } write { items[i] = value; } }\n"
     "}\n"
     "class Program { public static int Startup(string a) {\n"
     "  Doubles d = Doubles(10); int i; double s = 0.0; double half = 0.5;\n"
     "  d.Scale = 2.5; d.Scale = half;\n"
     "  for (i = 0; i < 10; i++) d[i] = 1.5; d[3] = half;\n"
     "  for (i = 0; i < 10; i++) s = s + d[i] * d.Scale;\n"
     "  return ((int) (s * 4.0)); } }\n",
     OkLine(28)},
    {"AGenericListAndAFieldHoldingIt",
     "class Vector<T> {\n"
     "  T* items; int count; int capacity;\n"
     "  public int Count { read { return (count); } }\n"
     "  public T operator [int i] { read { return (items[i]); } write { items[i] = value; } }\n"
     "  public Add(T item) {\n"
     "    if (count == capacity) { if (capacity == 0) capacity = 4; else capacity = capacity * 2;\n"
     "      T* none = null; int size = (int) (none + 1);\n"
     "      items = (T*) Memory.Allocate((object*) items, capacity * size); }\n"
     "    items[count] = item; count++; }\n"
     "}\n"
     "class Holder {\n"
     "  Vector<int> v;\n"
     "  public Holder() { v = Vector<int>(); }\n"
     "  public int Fill(int n) { int i; for (i = 0; i < n; i++) v.Add(i); int s = 0;\n"
     "    for (i = 0; i < v.Count; i++) { v[i] = v[i] * 2; s = s + v[i]; } return (s); }\n"
     "}\n"
     "class Program { public static int Startup(string a) {\n"
     "  Holder h = Holder(); return (h.Fill(20) - 300); } }\n",
     OkLine(80), "", "AddCallWithLocals_Field_Local4"},
    {"ACollectionsAddStoresInPlaceAndGrowsThroughItsRoutine",
     TOVIC_BAG "class Program { public static int Startup(string a) {\n"
               "  Bag<int> b = Bag<int>(); Bag<double> d = Bag<double>(); int i; int r = 0; double x = 0.25;\n"
               "  for (i = 0; i < 37; i++) { int v = i * 3; b.Add(v); d.Add(x); }\n"
               "  b.Add(1000); d.Add(2.5);\n"
               "  for (i = 0; i < b.Count; i++) r = r + b[i];\n"
               "  double s = 0.0; for (i = 0; i < d.Count; i++) s = s + d[i];\n"
               "  r = r + (int) (s * 4.0) + b.Count * 1000 + d.Count;\n"
               "  Bag<int> none = null;\n"
               "  try { none.Add(5); } exception (ExceptionNoObject e) { r = r + 7; }\n"
               "  return (r - (int) (r / 256) * 256); } }\n",
     OkLine(130), "", "AddCall_Local_Local4 AddCall_Local_Constant4 AddCall_Local_Local8 AddCall_Local_Constant8"},
    {"ObjectsReachedThroughAFieldOrAnElement",
     "class Cell {\n"
     "  int v;\n"
     "  public Cell(int x) { v = x; }\n"
     "  public int Value { read { return (v); } write { v = value; } }\n"
     "}\n"
     "class Holder {\n"
     "  public Cell inner; Cell* cells;\n"
     "  public Holder(int n) { cells = (Cell*) Memory.Allocate(null, n * 4); }\n"
     "  public Put(int i, Cell c) { cells[i] = c; }\n"
     "  public int Sum(int n) { int i; int s = 0;\n"
     "    for (i = 0; i < n; i++) { cells[i].Value = cells[i].Value + 1; s = s + cells[i].Value; } return (s); }\n"
     "}\n"
     "class Program { public static int Startup(string a) {\n"
     "  Holder h = Holder(4); h.inner = Cell(5); int k = 7; int i;\n"
     "  h.inner.Value = k; int r = h.inner.Value; h.inner.Value = 20; r = r + h.inner.Value;\n"
     "  Cell* cs = (Cell*) Memory.Allocate(null, 3 * 4);\n"
     "  for (i = 0; i < 3; i++) { cs[i] = Cell(i); cs[i].Value = cs[i].Value + 10; h.Put(i, cs[i]); }\n"
     "  r = r + h.Sum(3);\n"
     "  try { r = r + h.Sum(4); } exception (ExceptionNoObject e) { r = r + 100; }\n"
     "  Holder g = Holder(1);\n"
     "  try { r = r + g.inner.Value; } exception (ExceptionNoObject e) { r = r + 200; }\n"
     "  try { g.inner.Value = 3; } exception (ExceptionNoObject e) { r = r + 400; }\n"
     "  Cell* none = null;\n"
     "  try { r = r + none[0].Value; } exception (ExceptionNoObject e) { r = r + 800; }\n"
     "  r = r + cs[1].Value + cs[2].Value; return (r - (int) (r / 256) * 256); } }\n",
     OkLine(54), "",
     "PropertyRead4_ObjectField PropertyWrite_ObjectField_Local4 PropertyWrite_ObjectField_Constant4 "
     "PropertyRead4_Element PropertyRead4_FieldElement"},
    {"ConditionsOnAPropertyOfALocalOrOfAFieldJumpOrGoOn",
     "class Counter {\n"
     "  int n;\n"
     "  public Counter(int k) { n = k; }\n"
     "  public int Count { read { return (n); } write { n = value; } }\n"
     "}\n"
     "class Walker {\n"
     "  Counter c;\n"
     "  public Walker(int k) { c = Counter(k); }\n"
     "  public int Walk() { int i = 0; int s = 0;\n"
     "    for (; i < c.Count; i++) s = s + i;\n"
     "    for (i = 10; i >= c.Count; i = i - 1) s = s + 1;\n"
     "    if (i == c.Count) s = s + 1000;\n"
     "    return (s); }\n"
     "}\n"
     "class Program { public static int Startup(string a) {\n"
     "  Counter k = Counter(5); int i; int r = 0;\n"
     "  for (i = 0; i < k.Count; i++) r = r + 1;\n"
     "  for (i = 0; i <= k.Count; i++) r = r + 1;\n"
     "  i = 9; if (i > k.Count) r = r + 100;\n"
     "  if (i != k.Count) r = r + 200;\n"
     "  i = 5; if (i != k.Count) r = r + 400;\n"
     "  k.Count = 0; for (i = 0; i < k.Count; i++) r = r + 1000;\n"
     "  Walker w = Walker(4); r = r + w.Walk();\n"
     "  Counter none = null;\n"
     "  try { for (i = 0; i < none.Count; i++) r = r + 1; } exception (ExceptionNoObject e) { r = r + 2000; }\n"
     "  return (r - (int) (r / 256) * 256); } }\n",
     OkLine(20), "", "PropertyBranch4_IntLocal_Local PropertyBranch4_IntLocal_Field"},
    {"TextReadUnitByUnitThroughHelperRoutines",
     "class Program {\n"
     "  static int Length(string s) {\n"
     "    string* slot = &s; int* w = (int*) slot; int* q = (int*) ((byte*) w[0] + 4); return (q[0]); }\n"
     "  static int At(string s, int i) {\n"
     "    string* slot = &s; int* w = (int*) slot; byte* p = (byte*) w[0] + 6; return ((int) p[i]); }\n"
     "  static int Compare(string a, string b) {\n"
     "    int la = Length(a); int lb = Length(b); int i;\n"
     "    for (i = 0; i < la && i < lb; i++) { int ca = At(a, i); int cb = At(b, i); if (ca != cb) return (ca - cb); }\n"
     "    return (la - lb); }\n"
     "  public static int Startup(string args) {\n"
     "    string x = \"apple\"; string y = \"apricot\"; string z = \"\";\n"
     "    int r = Compare(x, y) + 10 * Length(y) + At(y, 6) + Length(z) + Compare(y, y) + Compare(z, x);\n"
     "    int h = 0; int i;\n"
     "    for (i = 0; i < Length(x); i++) h = h * 31 + At(x, i);\n"
     "    h = h - (int) (h / 1000) * 1000;\n"
     "    return (r + h); } }\n",
     OkLine(389), "", "TextLengthCall_Local TextUnitCall_Local_AtLocal"},
    {"NullObjectsAndANullPointerFieldRaiseInsideAndOutside",
     TOVIC_INT_ARRAY "class Program { public static int Startup(string a) {\n"
                     "  int r = 0; IntArray x = null;\n"
                     "  try { r = x.Length; } exception (ExceptionNoObject e) { r = r + 1; }\n"
                     "  try { x.Length = 3; } exception (ExceptionNoObject e) { r = r + 2; }\n"
                     "  try { r = r + x[2]; } exception (ExceptionNoObject e) { r = r + 4; }\n"
                     "  IntArray y = IntArray(0);\n"
                     "  try { r = r + y[2]; } exception (ExceptionNoObject e) { r = r + 8; }\n"
                     "  try { y[2] = 7; } exception (ExceptionNoObject e) { r = r + 16; }\n"
                     "  y.Length = 64; return (r + y.Length); } }\n",
     OkLine(95)},
    {"AnElementOutsideTheMemoryFailsInsideTheReadAccessor",
     TOVIC_INT_ARRAY "class Program { public static int Startup(string a) {\n"
                     "  IntArray x = IntArray(4); x[1] = 5; int k = x[1];\n"
                     "  x.Shift(600000000); return (k + x[1]); } }\n",
     "", "IndexRead"},
    {"AnElementOutsideTheMemoryFailsInsideTheWriteAccessor",
     TOVIC_INT_ARRAY "class Program { public static int Startup(string a) {\n"
                     "  IntArray x = IntArray(4); int k = 3;\n"
                     "  x.Shift(600000000); x[1] = k; return (0); } }\n",
     "", "IndexWrite"},
    {"AnElementOutsideTheMemoryFailsInsideTheAdd",
     TOVIC_BAG "class Program { public static int Startup(string a) {\n"
               "  Bag<int> b = Bag<int>(); int k = 3; b.Add(k); b.Add(k);\n"
               "  b.Shift(600000000); b.Add(k); return (0); } }\n",
     "", "AddCall"},
};

// Cuts the code out of an image: it starts at the offset the footer gives and ends where the
// footer begins. Offsets used from here on count from the first byte of the code, not of the
// image. The image has to be long enough to hold a footer, so the test checks that it is not empty
// first.
std::vector<uint8_t> CodeOf(const std::vector<uint8_t> &image) {
    const KImageFooter footer = KImageFooter::Read(image.data(), static_cast<uint32_t>(image.size()));
    return std::vector<uint8_t>(image.begin() + footer[kFooterCodeOffset], image.end() - kFooterSize);
}

// The accessor calls the translated form of the image's code holds, and where: (offset, row).
std::vector<std::pair<uint32_t, KAccessorCall>> AccessorCallsIn(const std::vector<uint8_t> &code) {
    // The test translates the code by itself just to look at the form; the runs are given the
    // image and not this object.
    const KTranslatedCode form = KTranslatedCode::Translate(code.data(), static_cast<uint32_t>(code.size()));
    std::vector<std::pair<uint32_t, KAccessorCall>> calls;
    // The form is asked at each byte offset, also at those inside an instruction, so no
    // instruction lengths are needed here. The calls come out in rising order of offset.
    for (uint32_t offset = 0; offset < code.size(); ++offset) {
        // The dispatch value is turned into a row only after the check, since other values stand
        // for no accessor call.
        if (IsAccessorDispatch(form.At(offset))) calls.push_back({offset, AccessorCallOf(form.At(offset))});
    }
    return calls;
}

// The offset of the element's copy in the body that the row placed at `site` calls: the row's
// steps are walked at the call site up to its Call and in the body from there, past a jump the row
// follows to where it leads.
uint32_t BodyCopyOffset(const std::vector<uint8_t> &code, uint32_t site, KAccessorCall call) {
    // An offset into the code throughout: first at the call site, then, once the Call is passed,
    // in the body of the accessor.
    uint32_t at = site;
    // Keeps the two halves of the walk apart, because the same kinds of instruction can stand at
    // the call site and in the body.
    bool inBody = false;
    // The steps are those the row was made from, in the order they run, so `at` has to stand on
    // the instruction of the current step each time round. A step that moved it by a wrong length
    // would make all later reads meaningless.
    for (const KFusedStep &step : AccessorCallSteps(call)) {
        // A copy of this kind met before the Call belongs to the call site and is passed over; the
        // first one in the body is the element's.
        if (inBody && step.Op == KVMOp::DPDrf_MemCopy_SLDrfDrf) return at;
        // Only the first Call switches to the body. A Call step met later would be passed over by
        // its length like other instructions.
        if (!inBody && step.Op == KVMOp::Call) {
            // The operand is a signed distance from the Call's own offset, not from the
            // instruction after it: a Call at 100 with -40 leads to 60. Nothing is kept for the
            // way back, since the copy looked for lies in the body.
            at += ReadI32(code.data() + at + KVMOp_Call::AssemblyDelta);
            inBody = true;
            continue;
        }
        // For a jump the row follows, the next step stands at the jump's target and not behind the
        // jump. The distance counts from the jump's own offset, as with the Call, but the
        // operand's place depends on the kind of jump.
        if (step.Taken) {
            at += ReadI32(code.data() + at + TargetOperandOffset(step.Op));
            continue;
        }
        // A step may cover two instructions, its own and a tail, so both lengths are added:
        // lengths of 9 and 5 would move `at` by 14. The first is looked up by the byte found in
        // the code, the second by the step's tail.
        at += kVMOpSize[code[at]] + (step.HasTail ? kVMOpSize[VMOpByte(step.Tail)] : 0);
    }
    // Stands for a row whose steps hold no such copy in the body; the test takes 0 as "not found".
    return 0;
}

// RunTest is a gtest fixture already, so only the parameter interface is added. TestWithParam
// would bring in testing::Test a second time.
class AccessorPrograms : public RunTest, public ::testing::WithParamInterface<KAccessorProgram> {};

// The steps build on each other: compile to an image with `tovic`, look into the translated form
// for the rows the program is meant to reach, then run the image and check what it printed.
// Looking first matters, because a program whose accessors were called in the ordinary way could
// print the right result without touching the path under test.
TEST_P(AccessorPrograms, RunAlikeThroughBothLoops) {
    const KAccessorProgram &c = GetParam();
    // Stands before the compile, so that in the writing mode `tovic` is not started. The false
    // says that the program needs no test library, so no .lib file is put beside it.
    if (WroteProgramForComparison(c.Name, c.Source, false)) GTEST_SKIP() << "program written for comparison";
    KTempDirectory directory;
    directory.Write("a.tovic", std::string(c.Source));
    // Without -Run the command only compiles; the image is run later inside this process. A
    // compile that works has to end with 0, and its printed errors become the message when it does
    // not.
    const KProcessResult compile = RunTovic(directory, {"-NoShowVer", "-NoShowTime", "-EnglishMessages", "a.tovic"});
    ASSERT_EQ(compile.ExitCode, 0) << compile.Out;
    const std::string bytes = directory.Read("a.vm");
    const std::vector<uint8_t> image(bytes.begin(), bytes.end());
    // Stops the test here, since CodeOf reads a footer at the end of the image and would reach
    // outside an empty one.
    ASSERT_FALSE(image.empty());
    const std::vector<uint8_t> code = CodeOf(image);
    const auto calls = AccessorCallsIn(code);
    // An expectation and not an assertion, so the runs below still take place and show whether the
    // result was right as well.
    EXPECT_FALSE(calls.empty());
    // Reading words from a stream splits at blanks of any number, so the names may be spread over
    // several literals in the table. An empty Holds gives no words and the loop does nothing.
    std::istringstream held(c.Holds);
    for (std::string row; held >> row;) {
        // `row` is a std::string, so the names are compared by their text. The call's offset, the
        // first of the pair, plays no part.
        const auto named = [&](const auto &call) { return row == AccessorCallName(call.second); };
        // One site is enough for a row to count as held; the row's name is printed for each one
        // that is not found.
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), named)) << row;
    }

    // Takes the whole image with its footer, not the cut-out code; the outcome checked below is
    // that of the translated run.
    const KRunOutcome translated = RunBothWays(image);
    if (!c.Output.empty()) {
        EXPECT_EQ(translated.Output, c.Output);
    } else {
        // The copy of the element inside the accessor fails, named by its own offset.
        uint32_t copy = 0;
        // The last fitting site decides, so the sites that fit Failing should lead to one body.
        // Several calls of the same accessor do: the program that fails in Add calls it three
        // times, and the copy inside the body has one offset however it was reached.
        for (const auto &[site, call] : calls) {
            // rfind with position 0 can match only at the beginning, which makes this a test for a
            // prefix.
            if (std::string(AccessorCallName(call)).rfind(c.Failing, 0) == 0) copy = BodyCopyOffset(code, site, call);
        }
        // Catches both a table row whose Failing fits no call and a call whose body holds no copy.
        // Going on would build a message with OpOffset=0 and hide the cause.
        ASSERT_NE(copy, 0u);
        // A run that the machine breaks off gives -1, and the message is part of the same output.
        EXPECT_EQ(translated.Result, -1);
        // The offset is that of the copy in the accessor's body and not of the call site: with the
        // copy at 212 the text has to start with "[Internal error of virtual machine]
        // OpOffset=212;". This shows that the translated form names the instruction which really
        // failed, though it ran the accessor in place of the call.
        const std::string failure = "[Internal error of virtual machine] OpOffset=" + std::to_string(copy) +
                                    "; Memory block outside the machine's memory: address=";
        // Only the beginning is compared, because the address that follows is not worked out here.
        // Output shorter than the message is no problem for substr and simply fails to match.
        EXPECT_EQ(translated.Output.substr(0, failure.size()), failure);
    }
}

// Without it gtest would number the rows, and a new row in the middle of the table would rename
// the tests after it.
std::string ProgramName(const ::testing::TestParamInfo<KAccessorProgram> &info) { return info.param.Name; }

// The full name is "Programs/AccessorPrograms", of which WroteProgramForComparison keeps the part
// after the '/', so a program is written as AccessorPrograms.<name>.tovic.
INSTANTIATE_TEST_SUITE_P(Programs, AccessorPrograms, ::testing::ValuesIn(kAccessorPrograms), ProgramName);

}  // namespace
