// Debug points: how a pending announcement becomes a point, and how points move with the code.
#include <cstring>

#include "codegen/code/Bytecode.h"
#include "codegen/code/DebugInfo.h"
#include "codegen/code/PositionList.h"
#include "core/Kexceptions.h"
#include "parser/Sources.h"
#include "vm/VmMemory.h"

using KBytecodePoint = KDebugInfo::KBytecodePoint;
using KRange = KDebugInfo::KRange;
using KTextRecord = KDebugInfo::KTextRecord;

KRange KDebugInfo::KRange::Of(const KScriptLexeme &lexeme, const KSources &sources) {
    if (!HasText(lexeme)) return {};
    const char16_t *text = sources[lexeme.Begin.Source].Text();
    return {int32_t(lexeme.Begin.Pointer - text),
            int32_t(lexeme.End.Pointer - text),
            lexeme.Begin.Line,
            lexeme.End.Line,
            lexeme.Begin.Column,
            lexeme.End.Column};
}

void KDebugInfo::KRange::Store(uint8_t *place) const noexcept {
    const int32_t fields[] = {BeginOffset, EndOffset, BeginLine, EndLine, BeginColumn, EndColumn};
    for (int32_t field : fields) {
        WriteI32(place, field);
        place += 4;
    }
}

void KDebugInfo::KBytecodePoint::Store(uint8_t *place) const noexcept {
    WriteI32(place + PositionAt, Position);
    WriteI16(place + SourceAt, Source);
    WriteU16(place + SourceAt + 2, 0);
    Range.Store(place + RangeAt);
}

namespace {

using KShared = KBytecode::KDebugPoints::KShared;

// The sources are needed only for a range that has text.
KRange PendingRange(const KShared &shared) {
    const KScriptLexeme &range = shared.Deferred;
    if (!KRange::HasText(range)) return {};
    if (shared.Sources == nullptr) throw EKUnexpectedExecutionPoint();
    return KRange::Of(range, *shared.Sources);
}

// Joins the deferred lines with CR LF into one text record at the end of the blob; returns the
// record's offset.
int32_t WriteTextRecord(KShared &shared) {
    KListObjects<UString, int> &lines = shared.Deferred.Lines;
    UString &text = lines[0];
    for (int i = 1; i < lines.Count(); ++i) {
        text += UString(u"\r\n");
        text += lines[i];
    }
    const KRange range = PendingRange(shared);
    const uint32_t length = uint32_t(text.Length());
    const int32_t offset = int32_t(shared.Blob.Size());
    uint8_t *record = shared.Blob.Expand(KTextRecord::SizeFor(length));  // zeroed
    WriteI16(record + KTextRecord::SourceAt, int16_t(shared.Deferred.Begin.Source));
    range.Store(record + KTextRecord::RangeAt);
    WriteU32(record + KTextRecord::LengthAt, length);
    if (length != 0) std::memcpy(record + KTextRecord::TextAt, text.c_str(), 2 * size_t(length));
    return offset;
}

void ResetShared(KShared &shared) {
    static_cast<KScriptLexeme &>(shared.Deferred) = EmptyLexeme;
    shared.Deferred.Lines.SetCount(0);
}

}  // namespace

void KBytecode::KDebugPoints::AddDebugPoint(KShared *&pending, int32_t p, int32_t n) {
    if (pending == nullptr) throw EKUnexpectedExecutionPoint();
    KShared &shared = *pending;
    const int index = KPositionList::Shift(*this, p, n);
    KBytecodePoint point;
    point.Position = p;
    if (shared.Deferred.Lines.Count() > 0) {
        point.Source = KBytecodePoint::WithText;
        point.Range.BeginOffset = WriteTextRecord(shared);
        Insert(index, point);
    } else if (KRange::HasText(shared.Deferred)) {
        point.Source = int16_t(shared.Deferred.Begin.Source);
        point.Range = PendingRange(shared);
        Insert(index, point);
    }
    // A range without text and no lines designate nothing: a plain point with source -1 would
    // read as a point with text naming the blob's first record.
    ResetShared(shared);
    pending = nullptr;
}

void KBytecode::KDebugPoints::WriteDebugPointRange(KShared &shared) const {
    const KScriptLexeme &range = shared.Deferred;
    if (!KRange::HasText(range)) return;
    if (count == 0) KListDetail::Throw(u"No list items");
    const KBytecodePoint &first = items[0];
    if (!first.HasText()) return;  // a plain point has no record to write through
    const int64_t record = first.TextRecord();
    if (record < 0 || uint64_t(record) + KTextRecord::TextAt > shared.Blob.Size()) return;
    uint8_t *place = shared.Blob.Block() + record;
    WriteI16(place + KTextRecord::SourceAt, int16_t(range.Begin.Source));
    PendingRange(shared).Store(place + KTextRecord::RangeAt);
}

void KBytecode::KDebugPoints::InsertDebugPoints(int32_t position, const KDebugPoints &source, int32_t length) {
    KPositionList::Splice(*this, position, source, length);
}

void KBytecode::KDebugPoints::MovePointsAfter(int32_t p, int32_t n) noexcept {
    int index = count;
    while (index > 0 && KPositionList::Below(p, items[index - 1].Position)) --index;
    KPositionList::ShiftFrom(*this, index, n);
}
