// KBytecode: a buffer of instructions. Every expression work owns one, and the routine code of the
// whole program is one more, owned by the assembly in code generation's state.
//
// Debug points tie positions in the code to source text. The code generators announce, before they
// emit the code of a statement or of an implicit step, the source range it comes from or a short
// comment line; the announcement waits in the engine's one shared record until the buffer that
// receives the code records its next debug point, which takes the pending data and clears it.
//
// Code is mostly inserted, not appended: an operand's access code goes in at a position recorded
// earlier, and the code of an argument or initialiser is spliced in whole. Every insertion keeps
// the recorded positions consistent with the bytes: the route records of the work or block, the
// debug points and the five post-link lists (positions of instructions whose operand at byte 4
// the link step rewrites). `InsertInstruction` is the one protocol by which an instruction goes in.
// The buffer keeps free room in front of the code as well as behind it and moves the shorter side
// at an insertion: a long expression inserts near its start again and again (the result slot of
// each operator goes in front of its left operand, the whole expression so far).
#pragma once

#include <cstdint>

#include "base/SourcePosition.h"
#include "codegen/code/DebugInfo.h"
#include "codegen/code/Instruction.h"
#include "core/Klist.h"
#include "core/Kstorage.h"
#include "core/Kstrings.h"

class KCodegenState;
class KRtStackWind;
class KSources;

// What an inserted instruction records in the route list besides moving it: nothing, a delta
// record (the instruction pushes or releases stack bytes), or a route record, whose route-operand
// offset comes from the instruction's opcode. A delta of 0 records nothing: such a record would
// be a mark, a landing point the instruction does not have.
struct KWindRecord {
    enum KShape : uint8_t { Plain, Delta, Route };
    KShape Shape = Plain;
    int32_t StackDelta = 0;

    static constexpr KWindRecord StackChange(int32_t delta) { return {Delta, delta}; }
    static constexpr KWindRecord Routed(int32_t delta = 0) { return {Route, delta}; }
};

class KBytecode : public KMemStorage {
public:
    // The debug points of one buffer, sorted by code position, and the announcement that waits
    // for the next of them.
    class KDebugPoints : public KList<KDebugInfo::KBytecodePoint, int> {
    public:
        // The engine's one record of what is announced and not yet taken by a debug point, with
        // the text blob of the debug file.
        class KShared {
        public:
            // The pending announcement: its source range (the no-position range for none), the
            // comment lines in order, and whether the last line must stay when the next comes.
            class KDeferred : public KScriptLexeme {
            public:
                KDeferred() noexcept : KScriptLexeme(EmptyLexeme) {}
                KDeferred(const KDeferred &) = delete;
                KDeferred &operator=(const KDeferred &) = delete;

                KListObjects<UString, int> Lines;
                bool Pinned = false;  // read only while Lines holds a line
            };

            KShared() noexcept = default;
            KShared(const KShared &) = delete;
            KShared &operator=(const KShared &) = delete;

            KDeferred Deferred;
            KSources *Sources = nullptr;  // set by the compile; the texts that turn pointers into offsets
            KMemStorage Blob;             // text records of the debug file
        };

        KDebugPoints() noexcept = default;
        KDebugPoints(const KDebugPoints &) = delete;
        KDebugPoints &operator=(const KDebugPoints &) = delete;

        // The two announcement hooks; code generation's state holds pointers to them while debug
        // information is written. Each leaves its data pending in the state's shared record and
        // points this list at it.
        // The source range of the code that follows; the last range announced wins.
        void SetDebugPosition(KCodegenState *codegen, const KScriptLexeme &lexeme);
        // A comment line for code without source. An unpinned last line is a placeholder that the
        // next line replaces; a pinned one stays and the next is added after it.
        void SetDebugStepName(KCodegenState *codegen, UString text, bool pin);

        // Makes the announcement that `pending` points at a point at code position p, after
        // moving the points at or after p by n (the new point stands in front of them): comment
        // lines become a text record in the blob and a point with text, a bare range a plain
        // point. The shared record is reset (its pin flag stays) and `pending` becomes null.
        void AddDebugPoint(KShared *&pending, int32_t p, int32_t n);
        // Writes the pending range of `shared` into the text record of the first point, when the
        // range has text, the first point is a point with text and its record lies inside the
        // blob; otherwise writes nothing. An empty list throws EKListError "No list items".
        void WriteDebugPointRange(KShared &shared) const;
        // Merges the points of a buffer of `length` bytes spliced in at `position`: the points at
        // or after it move by the length, then the source's points, moved by the position, go in
        // front of them.
        void InsertDebugPoints(int32_t position, const KDebugPoints &source, int32_t length);
        // Moves the points strictly after p by n: an insertion at p with nothing pending belongs to
        // the stretch of the point at p.
        void MovePointsAfter(int32_t p, int32_t n) noexcept;

        // Code generation's shared record while an announcement waits for this buffer, else null.
        KShared *Pending = nullptr;
    };

    // The post-link lists, by what the operand at byte 4 of a listed instruction holds until the
    // link step rewrites it: an image offset of static data, an RTTI row (its index in the
    // code generation's link targets), a string literal object's offset in the objects area, a native
    // method's index, a called routine (its index in the link targets).
    enum KPostLinkList : int {
        PostLinkData = 0,
        PostLinkClass = 1,
        PostLinkString = 2,
        PostLinkLibrary = 3,
        PostLinkRoutine = 4,
        PostLinkListCount = 5,
    };

    // Five lists of code positions, each sorted ascending.
    class KPostLinks {
    public:
        KList<int32_t, int> &operator[](int list) { return lists[CheckedList(list)]; }
        const KList<int32_t, int> &operator[](int list) const { return lists[CheckedList(list)]; }

    private:
        static int CheckedList(int list);
        KList<int32_t, int> lists[PostLinkListCount];
    };

    KBytecode() noexcept : KMemStorage(KHeapOnly{}) {}
    KBytecode(const KBytecode &) = delete;
    KBytecode &operator=(const KBytecode &) = delete;
    // The storage frees its block from the start of the allocation, in front of the free room.
    ~KBytecode() { block -= front; }

    // The storage's own growth; free room in front of the code is first given to the end.
    void Allocate(uint32_t n, bool withStep);
    uint8_t *Expand(uint32_t n);
    // Bytes allocated in all: the free room in front of the code, the code and the room behind it.
    uint32_t Capacity() const noexcept { return front + capacity; }

    // The current end of the code, the position of an appended instruction.
    int32_t End() const noexcept { return int32_t(size); }

    // Adds the position of an instruction just written to post-link list `list`, keeping it sorted.
    void AddPostLink(int list, int32_t position);

    // Splices all of `source` in at `position`, merging its debug points and post-link lists. A
    // pending announcement of this buffer becomes a point at the splice position when the source
    // has no points (the source gains it at 0), or its range is written into the text record of
    // the source's first point, staying pending. Route records are the caller's to merge first
    // (KRtStackWind::InsertList or AppendShifted).
    void InsertCode(int32_t position, KBytecode &source);

    // Empties the buffer for reuse: no code, no post-link entries, no points, nothing pending; the
    // blocks stay allocated.
    void Reset() noexcept;

    // Bytes that the image alignment appended at the end; the listing stops before them.
    int32_t TailPadding = 0;
    KPostLinks PostLinks;
    KDebugPoints DebugPoints;

private:
    friend int32_t InsertInstruction(KBytecode &, KRtStackWind *, int32_t &, const uint8_t *, uint32_t, KWindRecord);
    friend int32_t AppendInstruction(KBytecode &, KRtStackWind *, const uint8_t *, uint32_t, KWindRecord);

    // Makes room for n more bytes at position p: in front of the code when fewer bytes lie in
    // front of p than behind it, else behind the code; either grows geometrically when it is short.
    // Nothing else changes, so a failed growth leaves the buffer as it was.
    void Reserve(int32_t p, uint32_t n);
    // A position inside the code (0 to the size); any other throws EKListError.
    void CheckPosition(int32_t position) const;
    // Puts the record's bytes in at p, moving the shorter side of the code: the bytes in front
    // of p down into the free room in front, or the bytes from p to the end up. The room must be
    // reserved by Reserve(p, length).
    void Place(int32_t p, const uint8_t *record, uint32_t length) noexcept;
    // Whether an insertion at p moves the bytes in front of it.
    bool MovesFront(int32_t p, uint32_t length) const noexcept {
        return uint64_t(uint32_t(p)) * 2 < size && front >= length;
    }
    // Moves the code to a new block with `newFront` free bytes in front and `newCapacity` bytes
    // from the code's start on.
    void Relayout(uint32_t newFront, uint32_t newCapacity);
    // Moves the code down to the start of its allocation: no free room in front.
    void DropFront() noexcept;

    uint32_t front = 0;  // free bytes allocated in front of `block`
};

// Inserts one instruction record at the cursor and advances the cursor past it; returns the
// position it went to. In order: growth of the code, the route list (the records at or after the
// position move, or the instruction's own record goes in with InsertDelta or InsertRoute), the
// pending debug point (or the points after the position move), the five post-link lists, the tail
// of the code, the record. `routes` may be null (code that no route list covers).
int32_t InsertInstruction(KBytecode &code, KRtStackWind *routes, int32_t &cursor, const KInstruction &instruction,
                          KWindRecord record = {});
// The same for a record given as bytes (the variable-size CallLibrary); byte 0 is its opcode.
int32_t InsertInstruction(KBytecode &code, KRtStackWind *routes, int32_t &cursor, const uint8_t *bytes, uint32_t length,
                          KWindRecord record = {});
// The append form at the end of the code: the instruction's own record is appended to the route
// list without a search and nothing is moved. Returns the position.
int32_t AppendInstruction(KBytecode &code, KRtStackWind *routes, const KInstruction &instruction,
                          KWindRecord record = {});
int32_t AppendInstruction(KBytecode &code, KRtStackWind *routes, const uint8_t *bytes, uint32_t length,
                          KWindRecord record = {});
// Writes into the instruction at `position` the 32-bit distance from it to `target`, at the
// operand offset `operand` (a jump patched once its target is known).
void PatchDistance(KBytecode &code, int32_t position, uint32_t operand, int32_t target);

// Code generation's hook fields: pointers to the two announcement hooks, or null when no debug
// information is written.
using KDebugPositionHook = void (KBytecode::KDebugPoints::*)(KCodegenState *, const KScriptLexeme &);
using KDebugStepNameHook = void (KBytecode::KDebugPoints::*)(KCodegenState *, UString, bool);
