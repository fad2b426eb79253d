// Random well-typed programs of the language, each with the result its start procedure returns.
// A program mixes generic classes whose static methods, fields and properties are named through
// their instances (`Util<int>.One()`, `Util<Util<int>>.N`), enums read through instance properties
// and indexers with casts to int and back, events bound to static methods, instance methods and
// methods of generic instances and then fired, embedded objects (constructed, passed, read, kept
// past their owner's last named reference and released with their owner, destructors counted), and
// plain arithmetic, ifs and loops between them. Every word is Russian or English by the seed. The
// generator works out the value the program computes as it writes it, so a compile that ends with a
// message, a run that fails and a wrong result all show. The same seed gives the same program everywhere.
#pragma once

#include <cstdint>
#include <string>

struct KWellTypedProgram {
    std::string Source;  // UTF-8
    int Expected = 0;    // the start procedure's result, 0 to 999
};

KWellTypedProgram GenerateWellTypedProgram(uint32_t seed);
