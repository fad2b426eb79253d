// Points and ranges in the decoded source texts. Every diagnostic and every object of the program
// model carries a range; ranges point into the texts held by KSources and own nothing.
#pragma once

// A point in a source text: line from 1, column from 1 in UTF-16 units (a TAB counts 8).
// The no-position point is {null, -1, 0, 0}.
struct KSourcePosition {
    const char16_t *Pointer;  // the unit at the position
    int Source;               // index of the source in KSources, -1 for none
    int Line;
    int Column;
};

// A range of source text; End stands after its last unit, an empty range has equal ends.
struct KScriptLexeme {
    KSourcePosition Begin;
    KSourcePosition End;
};

// The range of everything that stands for no source text: both ends {null, -1, 0, 0}.
extern const KScriptLexeme EmptyLexeme;
// The range over the fixed text "result" (source, line and column -1 at both ends) that names the
// implicit result variable of every function.
extern const KScriptLexeme ResultLexeme;
// The range over a fixed text of the compiler that outlives the model (the name of a member no
// source declares): source, line and column -1 at both ends.
KScriptLexeme FixedTextLexeme(const char16_t *text) noexcept;
