// KEngineWithCodegen: an engine that holds code generation's state itself, for the tests that run
// code generation or the output without the pipeline, or read the image after a compile (the
// pipeline uses a state the engine already has).
#pragma once

#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"

class KEngineWithCodegen : public KScriptEngine {
public:
    KEngineWithCodegen() { Codegen = &CodegenState; }

    KCodegenState CodegenState;
};
