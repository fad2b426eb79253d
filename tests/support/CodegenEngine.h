// KEngineWithCodegen: an engine that holds code generation's and the output's state itself, for the
// tests that run code generation or the output without the pipeline, or read the image or the file
// names after a compile (the pipeline uses the states the engine already has).
#pragma once

#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "output/OutputState.h"

class KEngineWithCodegen : public KScriptEngine {
public:
    KEngineWithCodegen() {
        Codegen = &CodegenState;
        Output = &OutputState;
    }

    KCodegenState CodegenState;
    KOutputState OutputState;
};
