/*
 * Builds the operator table on the address of the engine's own ObjsSize counter.
 */
#include "base/ScriptEngine.h"

#include "model/ParsedType.h"
#include "model/ScriptNamespace.h"
#include "parser/OperatorTable.h"

KScriptEngine::KScriptEngine() : ExpressionEngine(std::make_unique<KExpressionEngine>(&ObjsSize)) {}

KScriptEngine::~KScriptEngine() = default;
