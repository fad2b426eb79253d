// Property and indexer reads.
//
// A property or indexer named in an expression is an operand of its own above its object's, so
// that it may still become the left side of an assignment. When its value is needed, the read
// accessor is called: the result slot goes in beneath the object's code, the object becomes the
// this argument, the accessor is called, the object (and an indexer's arguments) are released,
// and the object's record becomes the value read.
//
// After an assignment through the member, its value is already on the stack above the object: it
// is moved into the result slot instead of calling the read accessor.
#pragma once

#include "codegen/code/WorksPool.h"

class KScriptEngine;

// Reads the property operand in `slot`; on return `slot` designates the record of the value (the
// object's record for an instance property, whose member record is removed).
void EmitPropertyRead(KScriptEngine *engine, KBuildParsingWork &work, int &slot);
// Reads the indexer operand in `slot` likewise; its argument-release work is spliced in and goes
// back to the pool.
void EmitIndexerRead(KScriptEngine *engine, KBuildParsingWork &work, int &slot);

// Splices the release of an indexer's arguments, compiled in the work `release`, in at the
// operand's CodePosition, which moves past it; the work goes back to the pool.
void SpliceArgumentRelease(KScriptEngine *engine, KBuildParsingWork &work, KBuildParsingWork::KEmulatorItem &operand,
                           KBuildParsingWork *release);
