/*
 * Raises the internal error that names the compile step reached.
 */
#include "codegen/PendingSteps.h"

#include "core/Kexceptions.h"

void ThrowStepNotBuilt(const UString &step) { throw EKInternalError(UString(u"compile step not built yet: ") + step); }
