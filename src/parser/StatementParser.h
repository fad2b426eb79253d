// The statement parser: reads a routine body into the program model's tree of statement objects.
// A statement starts with a reserved keyword (return, for, break, continue, if, else, "{", "}", try,
// exception, finally, throw) or, without one, is an expression statement or a declaration of local
// variables, which the expression parser reads. Expressions stay parsed item sequences; the code
// generator compiles the tree later.
#pragma once

class KScriptEngine;
class KScriptObj;
class KScriptObjBlock;
class KScriptObjRoutine;

// Whether an object of this kind (a block, try block, exception part or finally part) holds a list
// of statements up to its "}"; only there may a statement declare local variables.
bool HoldsStatementList(int kind);

// Reads statements of `routine` and attaches each to `parent` (by its AddChild). `block` is the
// innermost enclosing block, the scope of new blocks. `row` is the keyword row of the first statement,
// already read (keyword_rows::RowOpenBrace after a body's "{"), or -1 to read it. A parent that is a block, try block, exception part or finally
// part gets statements up to the "}" that ends it; any other parent (an if, an else, a loop) gets
// one statement. Every call is one level of the reader's nesting guard. Errors end the compile with
// KScriptParseError; what was attached so far stays with the model.
void ParseStatements(KScriptEngine *engine, KScriptObj *parent, KScriptObjBlock *block, KScriptObjRoutine *routine,
                     int row);
