// The final assembly of the image in memory: the parts aligned, every post-link operand of the code
// turned into a distance, and the objects area completed (prebuilt objects, string literal
// headers, the native library and method tables).
#pragma once

class KAssembly;
class KLinkTargets;
class KScriptEngine;

// Rounds the static pool size up to a multiple of 4 and pads the RTTI part and the code with zero
// bytes to multiples of 4; the code's padding is kept as its TailPadding.
void AlignAssemblyParts(KScriptEngine *engine, KAssembly &assembly);

// Runs once, after the RTTI post-link: resolves the five post-link lists of the code, writes the
// three prebuilt exception objects, the headers of the string literals and the two native tables.
// `targets` are the rows and routines the operands of lists 1 and 5 name by index. An operand naming
// a row or routine that was never placed is an internal error.
void LinkAssemblyCode(KScriptEngine *engine, KAssembly &assembly, const KLinkTargets &targets);
