// The run loop around the instructions: results, invalid opcodes, the trace, unhandled script
// exceptions, a full stack, wild jumps and wild memory accesses.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "RunHarness.h"

namespace {

using Op = KVMOp;

class RunLoop : public RunTest {};

TEST_F(RunLoop, StartProcedureResultBecomesTheRunResult) {
  struct Case {
    const char* Name;
    bool SetsResult;
    int32_t Value;
  };
  for (const Case& t : {Case{"returns 5", true, 5}, Case{"returns -7", true, -7}, Case{"sets none", false, 0}}) {
    SCOPED_TRACE(t.Name);
    KImageBuilder b;
    const KLabel start = b.NewLabel();
    b.Startup(start);
    b.Bind(start);
    if (t.SetsResult) {
      b.Op(Op::PushInt).I32(t.Value);
      EmitReturnTop(b);
    } else {
      b.Op(Op::Return);
    }
    const KRunOutcome run = RunImage(b.Build());
    EXPECT_EQ(run.Result, t.Value);
    EXPECT_EQ(run.Output, OkLine(t.Value));
  }
}

TEST_F(RunLoop, InvalidOpcodesEndTheRunNamingTheirOffset) {
  {
    KImageBuilder b;
    b.Bytes({0, 0, 0, 0});
    const KRunOutcome run = RunImage(b.Build());
    EXPECT_EQ(run.Result, -1);
    EXPECT_EQ(run.Output, InternalLine("OpOffset=0; Invalid opcode=0"));
  }
  for (const uint8_t opcode : {uint8_t{11}, uint8_t{186}, uint8_t{190}, uint8_t{255}}) {
    KImageBuilder b;
    const KLabel start = b.NewLabel();
    b.Startup(start);
    b.Bind(start);
    b.Op(Op::PushInt).I32(1);
    const uint32_t at = b.CodeSize();
    b.Bytes({opcode});
    const KRunOutcome run = RunImage(b.Build());
    EXPECT_EQ(run.Result, -1);
    EXPECT_EQ(run.Output, InternalLine("OpOffset=" + std::to_string(at) + "; Invalid opcode=" +
                                       std::to_string(opcode)));
  }
}

// ---- Trace ---------------------------------------------------------------------------------

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Utf16Lines(std::initializer_list<const char*> lines) {
  std::string bytes;
  for (const char* line : lines) {
    for (const char* p = line; *p; ++p) bytes += {*p, '\0'};
    bytes += std::string("\r\0\n\0", 4);
  }
  return bytes;
}

class RunTrace : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("tovic_trace_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(RunTrace, WritesTheOffsetOfEveryExecutedInstructionAndReplacesAnOlderFile) {
  KImageBuilder b;
  const KLabel start = b.NewLabel();
  b.Startup(start);
  b.Bind(start);  // code offset 22
  b.Op(Op::Return);
  const std::vector<uint8_t> image = b.Build();

  const std::filesystem::path log = dir_ / "prog.run.log";
  { std::ofstream(log, std::ios::binary) << "an older trace that must go"; }
  const std::u16string name = (dir_ / "prog.vm").u16string();
  const KRunOutcome run = RunImage(image, true, name);
  EXPECT_EQ(run.Result, 0);
  EXPECT_EQ(run.Output, OkLine(0));
  // Call, Return, E_ExceptionJump, NormalExit.
  EXPECT_EQ(ReadFile(log), Utf16Lines({"0", "22", "8", "16"}));
}

TEST_F(RunTrace, ATraceFileThatCannotOpenEndsTheRunBeforeAnyInstruction) {
  KImageBuilder b;
  const KLabel start = b.NewLabel();
  b.Startup(start);
  b.Bind(start);
  b.Op(Op::Return);
  const std::u16string name = (dir_ / "missing" / "prog.vm").u16string();
  const KRunOutcome run = RunImage(b.Build(), true, name);
  EXPECT_EQ(run.Result, -1);
  EXPECT_EQ(run.Output, InternalLine("File is not open"));
}

TEST_F(RunTrace, IsFlushedWhenTheRunFails) {
  KImageBuilder b;
  const KLabel start = b.NewLabel();
  b.Startup(start);
  b.Bind(start);
  b.Op(Op::PushInt).I32(0);
  b.Op(Op::SLPtr_SetDP);
  b.Op(Op::E_DPDrfNN_SetDP).To(start);  // reads address 0: a memory fault
  const KRunOutcome run = RunImage(b.Build(), true, (dir_ / "fault.vm").u16string());
  EXPECT_EQ(run.Result, -1);
  EXPECT_EQ(ReadFile(dir_ / "fault.run.log"), Utf16Lines({"0", "22", "30", "31"}));
}

// ---- Unhandled script exceptions -----------------------------------------------------------

TEST_F(RunLoop, UnhandledExceptionsPrintTheirText) {
  struct Case {
    const char* Name;
    const char16_t* Message;  // null: a string object is thrown; else an Exception
    bool NullMessage;
    std::string Expected;
  };
  const Case cases[] = {
      {"a string object", nullptr, false, "[Unhandled exception] 'x'\n"},
      {"an Exception with a message", u"m", false, "[Unhandled exception] 'm'\n"},
      {"an Exception with a null message", u"", true, "[Unhandled exception] \n"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.Name);
    KTestProgram p;
    KImageBuilder& b = p.b;
    const KLabel out = b.NewLabel();
    if (t.Message == nullptr) {
      b.Op(Op::PushStringRef).Ref(b.String(u"x"));
    } else {
      const KClassRef failure = p.AddClass(16, p.exception);
      b.Op(Op::AllocateObject_PushRef).U32(16);  // the first local, at BP + 0
      b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(failure)).I32(0);
      if (!t.NullMessage) {
        b.Op(Op::DPOff_Push).I32(kObjFields);
        b.Op(Op::PushStringRef).Ref(b.String(t.Message));
        b.Op(Op::SLInt_Copy_PrevDrf);
        b.Op(Op::Remove).U32(8);
      }
    }
    b.Op(Op::E_Throw).To(out);
    b.Bind(out);
    b.Op(Op::Return);
    const KRunOutcome run = RunImage(p.Build());
    EXPECT_EQ(run.Result, -1);
    EXPECT_EQ(run.Output, t.Expected);
  }
}

TEST_F(RunLoop, ThrowOfNullLeavesExceptionNoObjectPendingAtTheSameRoute) {
  KTestProgram p;
  KImageBuilder& b = p.b;
  const KLabel route = b.NewLabel();
  b.Op(Op::PushInt).I32(0);
  b.Op(Op::E_Throw).To(route);
  b.Op(Op::PushInt).I32(99);  // not reached
  EmitReturnTop(b);
  b.Bind(route);
  b.Op(Op::PushInt).I32(0);
  b.Op(Op::Exception_Is).Ref(b.ClassPointer(p.raised[0]));
  b.Op(Op::Exception_Drop);
  EmitReturnTop(b);
  const KRunOutcome run = RunImage(p.Build());
  EXPECT_EQ(run.Result, 1);
  EXPECT_EQ(run.Output, OkLine(1));
}

TEST_F(RunLoop, PopupWithNothingPendingPrintsAnEmptyText) {
  KImageBuilder b;
  b.Op(Op::PopupUnhandledException);
  b.Op(Op::UnhandledExceptionExit);
  const KRunOutcome run = RunImage(b.Build());
  EXPECT_EQ(run.Result, -1);
  EXPECT_EQ(run.Output, "[Unhandled exception] \n");
}

// ---- Failures that end the run -------------------------------------------------------------

TEST_F(RunLoop, DeepRecursionExhaustsTheStack) {
  KImageBuilder b;
  const KLabel start = b.NewLabel();
  b.Startup(start);
  b.Bind(start);
  b.Op(Op::Call).To(start);
  const KRunOutcome run = RunImage(b.Build());
  EXPECT_EQ(run.Result, -1);
  EXPECT_EQ(run.Output, "[Runtime error] Stack is exhausted, it is necessary to increase\n");
}

TEST_F(RunLoop, ControlOutsideTheCodeEndsTheRunAtTheInstructionThatLeft) {
  struct Case {
    const char* Name;
    int32_t Jump;  // from the Jump instruction; 0 jumps by a wild return address instead
    std::string Target;
  };
  for (const Case& t : {Case{"a jump far ahead", 1 << 20, "1048598"}, Case{"a jump back before the code", -100, "-78"},
                        Case{"a return to a wild address", 0, ""}}) {
    SCOPED_TRACE(t.Name);
    KImageBuilder b;
    const KLabel start = b.NewLabel();
    b.Startup(start);
    b.Bind(start);
    uint32_t at;
    if (t.Jump != 0) {
      at = b.CodeSize();
      b.Op(Op::Jump).I32(t.Jump);
    } else {
      b.Op(Op::BPOff_SetDP).I32(-8);        // the return address ...
      b.Op(Op::DP_Push);
      b.Op(Op::PushInt).I32(0x40000000);    // ... becomes a data address
      b.Op(Op::SLInt_Copy_PrevDrf);
      b.Op(Op::Remove).U32(8);
      at = b.CodeSize();
      b.Op(Op::Return);
    }
    const KRunOutcome run = RunImage(b.Build());
    EXPECT_EQ(run.Result, -1);
    const std::string prefix =
        InternalLine("OpOffset=" + std::to_string(at) + "; Instruction pointer outside the code: ");
    EXPECT_EQ(run.Output.substr(0, prefix.size() - 1), prefix.substr(0, prefix.size() - 1));
    if (!t.Target.empty()) {
      EXPECT_EQ(run.Output, prefix.substr(0, prefix.size() - 1) + t.Target + "\n");
    }
  }
}

TEST_F(RunLoop, WildMemoryAccessesEndTheRunAndTheProcessGoesOn) {
  enum class Access { Read, Write, Block };
  struct Case {
    const char* Name;
    uint32_t Address;
    Access Kind;
    std::string Text;  // of message 79: a fault has none
  };
  const Case cases[] = {
      {"a read of null", 0, Access::Read, ""},
      {"a read of the null guard", 0x8000, Access::Read, ""},
      {"a read at the top of the 32-bit space", 0xFFFFFFFC, Access::Read, ""},
      {"a write far above the heap", 0x7FFF0000, Access::Write, ""},
      {"a block copy from the top of the 32-bit space", 0xFFFFFFFC, Access::Block,
       "OpOffset=31; Memory block outside the machine's memory: address=4294967292, length=4"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.Name);
    KImageBuilder b;
    const KLabel start = b.NewLabel();
    b.Startup(start);
    b.Bind(start);                     // 22
    b.Op(Op::PushInt).U32(t.Address);  // 22
    b.Op(Op::SLPtr_SetDP);             // 30
    if (t.Kind == Access::Write) {
      b.Op(Op::PushInt).I32(1);
      b.Op(Op::SLInt_Copy_PrevDrf);
    } else if (t.Kind == Access::Read) {
      b.Op(Op::E_DPDrfNN_SetDP).To(start);
    } else {
      b.Op(Op::DP_PushMem).U32(4);     // 31
    }
    b.Op(Op::Return);
    const KRunOutcome run = RunImage(b.Build());
    EXPECT_EQ(run.Result, -1);
    EXPECT_EQ(run.Output, InternalLine(t.Text));
  }
  // The machine still runs.
  KImageBuilder b;
  const KLabel start = b.NewLabel();
  b.Startup(start);
  b.Bind(start);
  b.Op(Op::PushInt).I32(3);
  EmitReturnTop(b);
  EXPECT_EQ(RunImage(b.Build()).Result, 3);
}

TEST_F(RunLoop, AnOverwrittenStackGuardIsReportedAfterTheResult) {
  KImageBuilder b;
  const KLabel start = b.NewLabel();
  b.Startup(start);
  b.Bind(start);
  b.Op(Op::SPOff_PushAddr).I32(10500 - 16);  // SP is 16 bytes up: the guard's address
  b.Op(Op::PushInt).I32(7);
  b.Op(Op::SLInt_Copy_PrevDrf);
  b.Op(Op::Remove).U32(8);
  b.Op(Op::PushInt).I32(3);
  EmitReturnTop(b);
  const KRunOutcome run = RunImage(b.Build());
  EXPECT_EQ(run.Result, 3);
  EXPECT_EQ(run.Output, OkLine(3) + "Stack is corrupted\n");
}

}  // namespace
