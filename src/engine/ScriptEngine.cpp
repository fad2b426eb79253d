/*
 * Constructs the expression engine with a pointer to this engine's ObjsSize, not a copy.
 */
#include "engine/ScriptEngine.h"

#include "model/ScriptNamespace.h"
#include "parser/OperatorTable.h"
#include "parser/ParsedType.h"

KScriptEngine::KScriptEngine() : ExpressionEngine(std::make_unique<KExpressionEngine>(&ObjsSize)) {}

KScriptEngine::~KScriptEngine() = default;
