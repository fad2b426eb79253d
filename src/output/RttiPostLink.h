// The RTTI post-link: the words of the RTTI part that lead elsewhere are written with a preset and
// recorded while the rows and class records are appended, and get their final distances once every
// class has its rows and the parts of the image have their final sizes. Slots are kept by their
// offset in the RTTI storage, never by address: the storage moves when it grows.
#pragma once

#include <cstdint>

#include "core/Klist.h"
#include "core/Kstorage.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"

class KRttiPostLink {
public:
    // A row link to the first row of `Target`; the slot holds the row position of the row that
    // holds it until applied.
    struct KRttiDelta {
        uint32_t Slot;
        KScriptClass *Target;
    };
    // A distance to the code of a routine is kept as its slot's offset alone: the slot holds the
    // routine's code position minus the RTTI offset the distance is measured from, and the start of
    // the code, the same for every link, is added when applied. The slots come in increasing order
    // (the RTTI part is appended), so each is kept as its distance from the one before, 7 bits a
    // byte, lowest first, the high bit on every byte but the last: a long inheritance chain writes
    // millions of virtual entries a few dozen bytes apart, one byte each.
    class KBytecodeDeltas {
    public:
        // Records a slot beyond the last one recorded; any other is an internal error.
        void Add(uint32_t slot) {
            if (count != 0 && slot <= last) ThrowSlotOutOfOrder();
            const uint32_t gap = slot - last;
            if (gap <= 0x7F)
                gaps.Add(uint8_t(gap));
            else
                AddLongGap(gap);
            last = slot;
            ++count;
        }
        int Count() const noexcept { return count; }
        // The last slot recorded (0 when none is).
        uint32_t Last() const noexcept { return last; }
        // Forgets every slot, keeping the capacity.
        void Clear() noexcept;
        // Calls visit(slot) for every slot, in the order recorded.
        template <class Visit> void ForEach(Visit visit) const {
            uint32_t slot = 0;
            const uint8_t *at = gaps.begin();
            for (int i = 0; i < count; ++i) {
                uint32_t gap = 0;
                for (int shift = 0;; shift += 7) {
                    const uint8_t unit = *at++;
                    gap |= uint32_t(unit & 0x7F) << shift;
                    if ((unit & 0x80) == 0) break;
                }
                slot += gap;
                visit(slot);
            }
        }

    private:
        [[noreturn]] static void ThrowSlotOutOfOrder();
        void AddLongGap(uint32_t gap);

        KList<uint8_t, int> gaps;
        uint32_t last = 0;
        int count = 0;
    };
    // A class link of a class information record: the distance from the slot to the class pointer of
    // `Class`; the slot holds 0 until applied.
    struct KClassDelta {
        uint32_t Slot;
        KScriptClass *Class;
    };
    class KRttiDeltas : public KList<KRttiDelta, int> {};
    class KClassDeltas : public KList<KClassDelta, int> {};

    KRttiPostLink() noexcept = default;
    KRttiPostLink(const KRttiPostLink &) = delete;
    KRttiPostLink &operator=(const KRttiPostLink &) = delete;

    // Forgets every record, keeping the lists' capacity (the end of a compile).
    void Clear() noexcept;

    KRttiDeltas RttiDeltas;
    KBytecodeDeltas BytecodeDeltas;
    KClassDeltas ClassDeltas;
};

// The RTTI offset of a row that the RTTI pass has written; a row not written (-1) is an internal
// error: its position would reach the image as a link to nowhere.
int32_t WrittenRowPosition(const KScriptClass::KRtti &row);
// The RTTI offset of the first row of a class (WrittenRowPosition of its first record).
int32_t FirstRowPosition(const KScriptClass &type);

// Every recorded row link: the target's first row position minus the preset.
void ApplyRttiDeltas(const KRttiPostLink &links, KMemStorage &rtti);
// The word a row link's slot holds once written: the final distance when the target's first row is
// written (row positions never move, so only links to later rows are kept: a long inheritance chain
// links millions of rows to rows written before them), otherwise the preset, the position of `row`
// that holds the slot, with the link to `target` recorded.
int32_t RttiRowLinkWord(KRttiPostLink &links, uint32_t slot, const KScriptClass::KRtti &row, KScriptClass *target);

// The word a code link's slot holds, as AddBytecodeDelta gives it, with the slot recorded.
inline int32_t BytecodeLinkWord(KRttiPostLink &links, uint32_t slot, uint32_t base, const KScriptObjRoutine *routine) {
    if (routine == nullptr || routine->CodePosition < 0) return 0;
    links.BytecodeDeltas.Add(slot);
    return int32_t(uint32_t(routine->CodePosition) - base);
}

// Presets `slot` with the routine's code position minus `base` and records the slot. A routine
// without code (never assembled) gets the link 0 and no record.
void AddBytecodeDelta(KRttiPostLink &links, KMemStorage &rtti, uint32_t slot, uint32_t base,
                      const KScriptObjRoutine *routine);
// Every recorded code link: RTTI size + objects size (the start of the code) plus the preset, which
// makes RTTI size + objects size + code position - base. Run after the RTTI part is padded.
void ApplyBytecodeDeltas(const KRttiPostLink &links, KMemStorage &rtti, int32_t objsSize);

// Every recorded class link: the class's class pointer (first row + 4) minus the slot's offset.
void ApplyClassDeltas(const KRttiPostLink &links, KMemStorage &rtti);
// The word a class link's slot holds: the final distance when the class's first row is written,
// otherwise 0 with the link recorded (none for a null class).
int32_t ClassLinkWord(KRttiPostLink &links, uint32_t slot, KScriptClass *type);
// The RTTI offset of the class pointer of a class whose first row is written; -1 for a class whose
// first row is not written yet (or none). A class link's final word is this minus its slot.
int32_t WrittenClassPointer(const KScriptClass *type);
