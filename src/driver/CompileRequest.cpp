/*
 * Carries one compile from a new engine to an exit code. Both public forms go through RunCompile
 * and differ in the step table and in whether the process may end afterwards. Failures are printed
 * and become -1; a success gives 0 or, with RUN, an empty optional that tells the caller to go on
 * to the image.
 */
#include "driver/CompileRequest.h"

#include <cstdint>

#include "base/ScriptEngine.h"
#include "core/Kexceptions.h"
#include "core/Kowners.h"
#include "core/Localization.h"
#include "core/Platform.h"
#include "driver/CompileDiagnostics.h"
#include "driver/CompilePipeline.h"
#include "driver/CompileSteps.h"
#include "driver/ElapsedTime.h"
#include "output/OutputState.h"
#include "parser/Sources.h"
#include "vm/AssemblyFile.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool LeakCheckAtExit = true;
#else
constexpr bool LeakCheckAtExit = false;
#endif

std::optional<int> RunCompile(KSources &sources, KListObjects<UString, int> &startNames, KAssemblyFile &request,
                              const KCompileSteps &steps, bool processEndsAfter) {
    // The output's state outlives the compile: the run reads the image file it names.
    KOutputState output;
    // Declared after `output`, so it is destroyed first and its Output pointer cannot outlast the
    // state.
    KObjectPtrOwner<KScriptEngine *> engine(new KScriptEngine);
    engine->Output = &output;
    // With RUN the process goes on to execute the image, so the model is freed first instead of
    // taking up memory during the run.
    const KModelAtEnd modelAtEnd = processEndsAfter && !sources.HasOption(KSources::RUN) && !LeakCheckAtExit
                                       ? KModelAtEnd::LeaveToExit
                                       : KModelAtEnd::Free;
    const uint32_t startTicks = PlatformTickCount();
    // The compile is the only guarded call of the command: every failure of it ends here.
    try {
        CompileProgram(*engine, &sources, &startNames, steps, modelAtEnd);
    } catch (const KScriptParseError &) {
        PrintStoredDiagnostics(sources);
        return -1;
    } catch (const KException &error) {
        // The engine lives outside the try block, so the place where the compile stood can still
        // be read here.
        PrintLine(InternalErrorLine(sources, error.Message(), engine->CompilePlace));
        return -1;
    } catch (...) {
        PrintInternationalMessage(MessageUnknownCompilerError);
        return -1;
    }
    if (!sources.HasOption(KSources::NOSHOWTIME)) PrintElapsedTime(MessageCompileTime, startTicks);
    if (!sources.HasOption(KSources::RUN)) return 0;
    // The compile derived this name from the first user source: prog.tovic gives prog.vm in the
    // same directory.
    request.FileName = output.VmFileName;
    return std::nullopt;
}

}  // namespace

std::optional<int> RunCompileRequest(KSources &sources, KListObjects<UString, int> &startNames,
                                     KAssemblyFile &request) {
    return RunCompile(sources, startNames, request, DefaultCompileSteps(), true);
}

std::optional<int> RunCompileRequest(KSources &sources, KListObjects<UString, int> &startNames, KAssemblyFile &request,
                                     const KCompileSteps &steps) {
    return RunCompile(sources, startNames, request, steps, false);
}
