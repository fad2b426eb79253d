// KRtStackWind: the exception routes of code still being generated.
//
// An instruction that can raise a script exception carries a route operand: where the machine goes
// when an exception is pending after it. Those targets (the release code of the temporaries on the
// operand stack at that moment) are unknown while the code is written and the code keeps moving
// under insertions, so every work and every block keeps this list, sorted by code position, of
//   route records  an instruction with a route operand to patch (it may push or release bytes too),
//   delta records  an instruction that pushes (positive) or releases (negative) operand-stack bytes,
//   marks          a position without an instruction, the landing point in front of release code.
// `ResolveWindRoutes` patches the routes of a finished expression; what raises while nothing of the
// expression is on the stack stays in the list for the enclosing block.
//
// Positions are int32 code offsets, compared as non-negative numbers; searches are binary.
#pragma once

#include <cstdint>

#include "core/Klist.h"

class KMemStorage;

struct KRtStackWindItem {
    static constexpr int32_t NoRoute = INT32_MIN;  // RouteOffset of marks and delta records

    int32_t Position;     // first byte of the instruction
    int32_t StackDelta;   // operand-stack bytes pushed (+) or released (-); 0 for a mark
    int32_t RouteOffset;  // offset of the route operand inside the instruction, or NoRoute
    uint8_t Flag;         // 1 on the thrown-value record of a statement expression; read by nobody

    bool HasRoute() const noexcept { return RouteOffset != NoRoute; }
    bool IsMark() const noexcept { return StackDelta == 0 && RouteOffset == NoRoute; }
};

class KRtStackWind : public KList<KRtStackWindItem, int> {
public:
    // Moves every record at or after p by n: an instruction of n bytes without a record of its
    // own was inserted at p.
    void ShiftPositions(int32_t p, int32_t n);
    // Puts the mark {p} in front of every record at or after p; nothing moves.
    void InsertMark(int32_t p);
    // An instruction of n bytes inserted at p that moves the stack by `delta`: its record goes
    // behind the marks at p and in front of the other records at p, which move by n with all
    // records beyond p.
    void InsertDelta(int32_t p, int32_t delta, int32_t n);
    // The same for an instruction with a route operand at `routeOffset`.
    void InsertRoute(int32_t p, int32_t delta, int32_t n, int32_t routeOffset);
    // Merges the records of `source`, whose positions count from the start of n bytes of code
    // spliced in at p: they go in front of every record at or after p, and every record behind
    // them moves by n. An empty source only moves the records at or after p.
    void InsertList(int32_t p, const KRtStackWind &source, int32_t n);
    // Appends the records of `source`, each moved by `shift` (code appended at offset `shift`).
    void AppendShifted(const KRtStackWind &source, int32_t shift);
    // Appends a record at the end; `position` must be the code's current end.
    void Append(int32_t position, int32_t delta, int32_t routeOffset = KRtStackWindItem::NoRoute);

    // Index of the first record at or after p (the count when there is none).
    int FindIndex(int32_t p) const noexcept;

private:
    void InsertRecord(KRtStackWindItem record, int32_t n);
    void ShiftFrom(int index, int32_t n) noexcept;
};

// Patches the route operands of a finished expression's records in `code` and keeps only the
// records that the enclosing block must route (those raised while nothing of the expression is on
// the stack, their deltas set to 0). A routed record lands on the release that takes the stack
// below its level: on the mark in front of that release when there is one, else on the release
// itself. A route operand that lies outside the code throws EKUnexpectedExecutionPoint.
void ResolveWindRoutes(KMemStorage &code, KRtStackWind &routes);
