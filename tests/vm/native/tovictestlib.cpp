// The native library of the machine's tests: one export per kind of argument and result, and
// one per way of failing.
#include <stdexcept>

#include "tovic_native.h"

namespace {
KScriptEnvironment *environment = nullptr;
KNewRTStringFromText makeString = nullptr;
int32_t initCalls = 0;
int32_t hostWord = 0;

struct Triple {
    int32_t a, b, c;
};
// Large enough to travel through memory rather than registers.
struct Five {
    int32_t v[5];
};
// Six bytes in the machine: an int and one unit (C pads it to 8).
struct IntAndUnit {
    int32_t i;
    char16_t u;
};
}  // namespace

TOVIC_EXPORT void _InitLibrary(KScriptEnvironment *env, void *newRTStringFromText, void *, void *) {
    environment = env;
    makeString = reinterpret_cast<KNewRTStringFromText>(newRTStringFromText);
    ++initCalls;
}

// How often _InitLibrary ran since the last call of this method.
TOVIC_EXPORT int32_t _TakeInitCalls() {
    const int32_t calls = initCalls;
    initCalls = 0;
    return calls;
}

TOVIC_EXPORT int32_t _Seven() { return 7; }
TOVIC_EXPORT double _Half(int32_t a) { return a * 0.5; }
TOVIC_EXPORT int32_t _Mix(int32_t a, double b) { return a * 100 + static_cast<int32_t>(b * 10); }
TOVIC_EXPORT char16_t _NextUnit(char16_t u) { return static_cast<char16_t>(u + 1); }
TOVIC_EXPORT int32_t _UnitThenInt(char16_t u, int32_t i) { return u * 1000 + i; }
TOVIC_EXPORT int32_t _Not(int32_t b) { return b == 0 ? 1 : 0; }
TOVIC_EXPORT Triple _MakeTriple(int32_t a) { return {a, a + 1, a + 2}; }
TOVIC_EXPORT int32_t _SumTriple(Triple t, int32_t k) { return t.a + t.b + t.c + k; }
TOVIC_EXPORT Five _MakeFive(int32_t a) { return {{a, a * 2, a * 3, a * 4, a * 5}}; }
TOVIC_EXPORT int32_t _SumFive(int32_t k, Five f) { return k + f.v[0] + f.v[1] + f.v[2] + f.v[3] + f.v[4]; }
TOVIC_EXPORT int32_t _OddStruct(IntAndUnit s, int32_t k) { return s.i * 1000 + s.u * 10 + k; }

// Writes 99 through the pointer and returns the next int after it.
TOVIC_EXPORT int32_t *_Advance(int32_t *p) {
    *p = 99;
    return p + 1;
}
TOVIC_EXPORT int32_t _IsNull(void *p) { return p == nullptr ? 1 : 0; }
TOVIC_EXPORT void *_Outside() { return &hostWord; }

TOVIC_EXPORT void _ThrowBad() { throw KLibraryThrow(makeString(environment, u"bad")); }
TOVIC_EXPORT void _ThrowStd() { throw std::runtime_error("runtime \xd0\x96 failure"); }
TOVIC_EXPORT int32_t _ThrowInt() { throw 42; }
TOVIC_EXPORT void _ThrowForeign() { throw KLibraryThrow(&hostWord); }
