#include "vm/Runner.h"

#include <sys/stat.h>

#include <cstring>
#include <exception>
#include <memory>

#include "core/Kexceptions.h"
#include "core/Kfiles.h"
#include "core/Localization.h"
#include "core/Platform.h"
#include "vm/AssemblyFile.h"
#include "vm/Cage.h"
#include "vm/Environment.h"
#include "vm/Faults.h"
#include "vm/Heap.h"
#include "vm/Interpreter.h"
#include "vm/Loader.h"
#include "vm/NativeLibraries.h"
#include "vm/Trace.h"
#include "vm/Translator.h"

namespace {

bool gTranslatedRuns = true;

// MessageVmInternalError's text: the offset of the failing instruction first, unless it is 0.
UString InternalErrorText(int32_t offset, const UString &text) {
    if (offset == 0) return text;
    return UString(u"OpOffset=") + DecimalText(offset) + UString(u"; ") + text;
}

// A hardware fault names its cause and, for memory, the machine address. (The loop keeps IP in a
// host register, so the instruction is not known here.)
UString FaultText(const KMachineFault &fault) {
    if (!fault.IsMemory) return UString(u"Arithmetic fault");
    return UString(u"Memory access outside the machine's memory at address ") +
           DecimalText(static_cast<int64_t>(fault.Address));
}

struct KGuardedLoop {
    const KRunContext *Context;
    KTraceWriter *Trace;
    KLoopEnd End;
};

void RunGuardedLoop(void *argument) {
    auto *loop = static_cast<KGuardedLoop *>(argument);
    loop->End = RunLoop(*loop->Context, loop->Trace);
}

// One run and everything that must be given back on every way out.
class KRun {
public:
    explicit KRun(KAssemblyFile &request) : request_(request) {}
    ~KRun() { End(); }
    KRun(const KRun &) = delete;
    KRun &operator=(const KRun &) = delete;

    // Loads and runs; failures throw.
    int Execute();
    // Offset of the instruction that failed: IP - code; 0 while loading.
    int32_t FailureOffset() const;
    // Closes the trace, releases the argument string and deletes the machine state.
    void End() noexcept;

private:
    void PushStartArguments();
    void OpenTrace();

    KAssemblyFile &request_;
    std::unique_ptr<KScriptEnvironment> env_;
    std::unique_ptr<KTraceWriter> trace_;
    KTranslatedCode translated_;  // empty: the plain loop runs
    uint32_t argument_ = 0;       // block of the argument string
};

int KRun::Execute() {
    if (!KCage::Reset()) ThrowMachineOutOfMemory();
    env_ = std::make_unique<KScriptEnvironment>();
    LoadImage(request_, *env_);
    LoadNativeLibraries(request_, *env_);
    PushStartArguments();
    if (request_.Trace) OpenTrace();

    KRunContext context = MakeRunContext(*env_);
    // A traced run goes one instruction at a time, so only an untraced one is translated.
    if (!trace_ && gTranslatedRuns) {
        translated_ = KTranslatedCode::Translate(context.CodeBegin, context.CodeSize);
        context.Translated = translated_.Entries();
    }
    KGuardedLoop loop{&context, trace_.get(), {}};
    KMachineFault fault;
    if (!RunCatchingFaults(RunGuardedLoop, &loop, fault)) {
        PrintInternationalMessage(MessageVmInternalError, FaultText(fault));
        return -1;
    }
    return loop.End.Result;
}

// The result slot, an int 0 at stack offset 0, then the start procedure's argument: an empty
// run-time string with count 1.
void KRun::PushStartArguments() {
    KScriptEnvironment &env = *env_;
    ReserveStack(env, 4);
    WriteI32(env.Stack.Buffer(), 0);

    argument_ = KCage::Heap().Allocate(kStrEmptyBlockSize);
    if (argument_ == 0) ThrowMachineOutOfMemory();
    const uint32_t string = argument_ + kBlockToObject;
    uint8_t *p = KCage::Host(string);
    WriteI32(p + kObjRefCount, 1);
    WriteU32(p + kObjHeaderWord, ReadU32(KCage::Host(env.StringClass + kRttiDeltaToWholeHeader)));
    WriteU32(p + kObjClassLink, env.StringClass - string);
    WriteI32(p + kStrLength, 0);
    WriteU16(p + kStrChars, 0);

    ReserveStack(env, 4);
    WriteU32(env.Stack.SP() - 4, string);
}

void KRun::OpenTrace() {
    const UString &file = request_.FileName;
    trace_ = std::make_unique<KTraceWriter>();
    trace_->Open(ExtractDir(file) + ExtractBaseName(file) + UString(u".run.log"));
}

int32_t KRun::FailureOffset() const {
    if (!env_ || env_->Code == 0) return 0;
    return static_cast<int32_t>(env_->IP - env_->Code);
}

void KRun::End() noexcept {
    if (trace_) trace_->Close();
    trace_.reset();
    translated_ = KTranslatedCode();
    if (argument_ != 0) {
        KHeap &heap = KCage::Heap();
        if (heap.IsLive(argument_)) heap.Free(argument_);  // the program may have released it
        argument_ = 0;
    }
    env_.reset();
}

}  // namespace

bool AcceptImageFileSize(const UString &fileName) {
    struct stat status = {};
    if (stat(PlatformEncodeLenient(fileName).c_str(), &status) != 0 || status.st_size < 0) return true;
    try {
        CheckImageSize(static_cast<uint64_t>(status.st_size));
    } catch (const KRuntimeError &e) {
        PrintInternationalMessage(MessageRuntimeError, e.Message());
        return false;
    }
    return true;
}

void SetTranslatedRuns(bool translated) { gTranslatedRuns = translated; }

int RunAssembly(KAssemblyFile &request) {
    KRun run(request);
    int result = -1;
    try {
        result = run.Execute();
    } catch (const KRuntimeError &e) {
        PrintInternationalMessage(MessageRuntimeError, e.Message());
    } catch (const KException &e) {
        PrintInternationalMessage(MessageVmInternalError, InternalErrorText(run.FailureOffset(), e.Message()));
    } catch (const std::exception &e) {
        const char *what = e.what();
        PrintInternationalMessage(
            MessageVmInternalError,
            InternalErrorText(run.FailureOffset(), PlatformDecodeLenient(what, std::strlen(what))));
    } catch (...) {
        PrintInternationalMessage(MessageVmInternalError, UString());
    }
    run.End();
    return result;
}
