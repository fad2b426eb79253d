// Running test images through RunAssembly with the console captured, and a small program
// skeleton whose machine exceptions have real constructors.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ImageBuilder.h"

struct KRunOutcome {
    int Result = 0;
    std::string Output;                   // what the run printed, UTF-8, lines ending in '\n'
    std::vector<uint8_t> Image;           // the image as the run left it (static fields and all)
    uint32_t LiveBlocks = 0;              // heap blocks still allocated after the run
    int32_t Static(uint32_t slot) const;  // static word number `slot`
};

// Runs the image (as a request for `fileName`, tracing when asked) and captures stdout.
KRunOutcome RunImage(const std::vector<uint8_t> &image, bool trace = false,
                     const std::u16string &fileName = u"test.vm");

// Runs the image through the plain loop and then through its translated form (the default, which
// stays set); both must end alike in everything they leave: the result, what they print, the image
// (static words, the prebuilt objects, the code) and the live heap blocks. Returns the translated
// run.
KRunOutcome RunBothWays(const std::vector<uint8_t> &image);

// Code written into a builder: a start procedure's body, for instance.
using KEmit = std::function<void(KImageBuilder &)>;

// Runs an image of the start-up stub and a start procedure (at code offset 22, entered with 16
// bytes on the stack) made of `body` and a final Return.
KRunOutcome RunStartProcedure(const KEmit &body, bool trace = false, const std::u16string &fileName = u"test.vm");

// One case of a table of runs that fail: the start procedure's body and what the run prints; the
// run must return -1. An Output without a final line end is matched against the start of what
// was printed (for texts that hold addresses).
struct KFailureCase {
    const char *Name;
    KEmit Body;
    std::string Output;
};
void RunFailures(const std::vector<KFailureCase> &cases);

// The start procedure's frame: the result slot and the argument lie below the frame pair.
inline constexpr int32_t kResultSlot = -16;
inline constexpr int32_t kArgumentSlot = -12;

// Stores the int on top of the stack into the result slot, removes it and returns.
void EmitReturnTop(KImageBuilder &b);
// Makes `exception` the pending exception: thrown with its route to the next instruction.
void EmitPendingException(KImageBuilder &b, KImageRef exception);
// The check after a throw of a prebuilt object (a `return`'s): drops the pending exception when
// its class is `cls`; none pending, or one of another class, passes on untouched.
void EmitDropPendingOf(KImageBuilder &b, KImageRef cls);
// Stores the int on top of the stack into static word `slot` and removes it; DP is kept.
void Keep(KImageBuilder &b, uint32_t slot);
// Stores SP - BP into static word `slot` (DP is changed).
void KeepDepth(KImageBuilder &b, uint32_t slot);
// Replaces the two words on top by one: their difference SLP - SL.
void EmitDifference(KImageBuilder &b);
// Zeros that take all but `capacity` bytes of the machine stack: from here on the stack runs out
// where a stack of `capacity` bytes would, so a test that recurses until it does stays quick.
void ShortenStackTo(KImageBuilder &b, uint32_t capacity);

// A program with a static pool of kTestStatics words, whose classes all have a destructor
// (virtual slot 0; the common one only returns) and whose machine exceptions are classes derived
// from Exception (16-byte objects: header, class link, message) with constructors that set the
// header and end with ReturnThrow. Code emitted after construction is the start procedure.
inline constexpr uint32_t kTestStatics = 32;
struct KTestProgram {
    KImageBuilder b;
    KLabel start, destructor;
    KClassRef exception;
    KClassRef raised[kRaisedExceptionCount];
    KLabel constructors[kRaisedExceptionCount];

    KTestProgram();
    // A class of one row derived from `ancestor`, with the common destructor or `ownDestructor`.
    KClassRef AddClass(uint32_t memorySize, KClassRef ancestor = {}, const KLabel *ownDestructor = nullptr);
    KClassRef Raised(KRaisedException e) const { return raised[static_cast<uint32_t>(e)]; }
    std::vector<uint8_t> Build();
    // Ends the start procedure with a Return and runs the program.
    KRunOutcome Run();

    // Stores into static word `slot` whether the pending exception is of the raised class `e` (1
    // or 0), then drops it.
    void KeepRaisedAndDrop(KRaisedException e, uint32_t slot);
    // Code at `bad` must not run: jumps over it to what follows; reaching `bad` sets static word
    // `slot` to -1.
    void SkipBad(KLabel bad, uint32_t slot);
};

// One case of a family table: the start procedure's code (it returns afterwards) and the static
// words it must leave; the run must end normally with 0.
struct KSnippet {
    const char *Name;
    std::function<void(KTestProgram &)> Emit;
    std::vector<int32_t> Statics;
};
void RunSnippets(const std::vector<KSnippet> &cases);

// Messages in English.
class RunTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// Messages in English and a fresh cage.
class FreshCageTest : public RunTest {
protected:
    void SetUp() override;
};

// The message lines the runs print, in English.
std::string OkLine(int result);
std::string InternalLine(const std::string &text);
