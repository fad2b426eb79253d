#include "driver/CompileRequest.h"

#include "core/Localization.h"
#include "driver/DriverMessages.h"
#include "parser/Sources.h"
#include "vm/AssemblyFile.h"

std::optional<int> RunCompileRequest(KSources &, KListObjects<UString, int> &, KAssemblyFile &) {
    // This build has no compile engine yet: say so instead of pretending that a compile happened.
    PrintInternationalMessage(MessageInternalCompilerError,
                              UString(u"the compiler is not built yet; this build runs .vm images only"));
    return -1;
}
