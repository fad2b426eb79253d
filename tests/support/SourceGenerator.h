// Random sources of the language for robustness tests of the compiler's front end: programs from a
// small grammar (namespaces, classes and structs, generics, fields, properties, indexers, events,
// enums, routines, operators, statements and expressions), every word in its Russian or English
// form, and damaged copies of them (tokens deleted, inserted, duplicated or swapped, the text cut,
// deep nesting, huge numbers and names, open strings and comments, bytes that are no UTF-8).
// Everything comes from a seed: the same seed gives the same text everywhere.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Deterministic randomness: std::mt19937 is the same everywhere, distributions are not.
class KTestRandom {
public:
    explicit KTestRandom(uint32_t seed) : gen(seed) {}
    uint32_t Word() { return static_cast<uint32_t>(gen()); }
    uint32_t Below(uint64_t n) { return n == 0 ? 0 : static_cast<uint32_t>(Word() % n); }
    bool OneIn(uint32_t n) { return Below(n) == 0; }

private:
    std::mt19937 gen;
};

// A source as its tokens in UTF-8; blanks and line ends are tokens of their own, so joining the
// tokens gives the text.
using KSourceTokens = std::vector<std::string>;

// A program of the grammar, ending with a class that holds a start procedure. It is valid-ish: the
// syntax is the language's, while names refer to whatever the generator picked, so later stages
// have plenty to refuse.
KSourceTokens GenerateProgram(KTestRandom &random);

// One to four damages of `tokens`. With `allowInvalidUtf8` a damage may insert bytes that are no
// UTF-8 (only for sources read from files: a reader of decoded text never meets them). A run of one
// piece (a long name, number or nesting) is at most `longestRun` pieces long.
void DamageSource(KTestRandom &random, KSourceTokens &tokens, bool allowInvalidUtf8, int longestRun);

// A source of `depth` nested openers of one kind (blocks, groups, namespaces, classes, generic
// arguments, if statements, ...), for the nesting guards; the kind is picked by `random`.
std::string DeeplyNestedSource(KTestRandom &random, int depth);

std::string JoinTokens(const KSourceTokens &tokens);
