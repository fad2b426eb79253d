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
//
// A long expression puts each operator's records in front of its left operand, the whole
// expression so far: near the start of the list, moving every record behind them. So the list
// keeps free places in front of its records as well as behind them, and each record's position
// relative to one base: an insertion moves the shorter side of the list, and a shift moves the
// positions of the shorter side (the records behind the insertion, or the base and the records in
// front of it). Readers see records with their code positions, as a plain sorted array holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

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

class KRtStackWind {
public:
    // Reads the records in order, each with its code position.
    class KIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = KRtStackWindItem;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = KRtStackWindItem;

        KIterator(const KRtStackWind *list, int index) noexcept : list(list), index(index) {}
        KRtStackWindItem operator*() const noexcept { return list->At(index); }
        KIterator &operator++() noexcept {
            ++index;
            return *this;
        }
        KIterator operator++(int) noexcept { return KIterator(list, index++); }
        bool operator==(const KIterator &other) const noexcept { return index == other.index; }

    private:
        const KRtStackWind *list;
        int index;
    };

    KRtStackWind() noexcept = default;
    KRtStackWind(const KRtStackWind &) = delete;
    KRtStackWind &operator=(const KRtStackWind &) = delete;
    ~KRtStackWind();

    int Count() const noexcept { return count; }
    // Record i with its position; i outside [0, count) throws "List invalid index " i " (>=" count ")".
    KRtStackWindItem operator[](int i) const;
    KIterator begin() const noexcept { return KIterator(this, 0); }
    KIterator end() const noexcept { return KIterator(this, count); }
    // Drops every record; the places stay allocated.
    void Clear() noexcept;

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
    // Moves the marks at `from` (the first records there) to `to`, where no record may lie between
    // `to` and `from`; returns whether there was one.
    bool MoveMarks(int32_t from, int32_t to) noexcept;

    // Index of the first record at or after p (the count when there is none).
    int FindIndex(int32_t p) const noexcept;

private:
    friend void ResolveWindRoutes(KMemStorage &code, KRtStackWind &routes);

    KRtStackWindItem At(int index) const noexcept {
        KRtStackWindItem record = records[index];
        record.Position = int32_t(uint32_t(record.Position) + base);
        return record;
    }
    // Writes record i (a place already open), keeping its position relative to the base.
    void Put(int index, KRtStackWindItem record) noexcept {
        record.Position = int32_t(uint32_t(record.Position) - base);
        records[index] = record;
    }
    void InsertRecord(KRtStackWindItem record, int32_t n);
    // Moves the records from `index` to the end by n.
    void ShiftFrom(int index, int32_t n) noexcept;
    // Opens k places at `index` (0..count) for records to be put there, moving the shorter side;
    // a failed growth leaves the list as it was.
    void OpenPlaces(int index, int k);
    // Moves the records within their block so that `newFront` free places stand in front of them
    // (at most the block's free places, taken from behind).
    void MoveRoomToFront(int newFront) noexcept;
    // Moves the records to a new block with `newFront` free places in front and `newBack` behind.
    void Relayout(long long newFront, long long newBack);

    KRtStackWindItem *records = nullptr;  // the first record, behind `front` free places
    int front = 0;                        // free places in front of the records
    int count = 0;
    int back = 0;        // free places behind the records
    uint32_t base = 0;   // added to each stored position (modulo 2^32) to give its code position
};

// Patches the route operands of a finished expression's records in `code` and keeps only the
// records that the enclosing block must route (those raised while nothing of the expression is on
// the stack, their deltas set to 0). A routed record lands on the release that takes the stack
// below its level: on the mark in front of that release when there is one, else on the release
// itself. A route operand that lies outside the code throws EKUnexpectedExecutionPoint.
void ResolveWindRoutes(KMemStorage &code, KRtStackWind &routes);
