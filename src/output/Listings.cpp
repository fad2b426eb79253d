/*
 * Prints parts of a linked image as text by reading the stored bytes back, so the listings show
 * what the image holds. The code listing walks instructions and debug points side by side, the
 * RTTI listing decodes one stored row per line, and the table listing steps from record to record
 * by the name lengths it finds. A line that cannot be written comes back as false from the stream
 * writers, and KListingFile turns it into a compile error. Image data that contradicts its own
 * sizes throws EKUnexpectedExecutionPoint instead. The links must already be applied, else the
 * listings show presets.
 */
#include "output/Listings.h"

#include <string>

#include "base/ScriptEngine.h"
#include "codegen/code/Assembly.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "output/Disasm.h"
#include "output/ImageWriter.h"
#include "output/OutputFiles.h"
#include "output/OutputState.h"
#include "output/RttiPostLink.h"
#include "parser/Sources.h"
#include "vm/ImageFormat.h"

UString SignedText(int32_t value) {
    // The longest text, "-2147483648", takes 11 units. The conversion's result serves as the
    // string's length.
    char16_t buffer[12];
    return UString(buffer, IntToText(value, buffer));
}

UString UnsignedText(uint32_t value) {
    char16_t buffer[12];
    return UString(buffer, UIntToText(value, buffer));
}

namespace {

using KShared = KBytecode::KDebugPoints::KShared;
using KPoint = KDebugInfo::KBytecodePoint;
using KTextRecord = KDebugInfo::KTextRecord;

// `length` UTF-16LE units at `bytes`, up to the first NUL.
UString UnitsAt(const uint8_t *bytes, int32_t length) {
    std::u16string units;
    for (int32_t u = 0; u < length; ++u) {
        // Joined from two bytes, low one first, so the text may start at an odd address: 0x41 0x04
        // gives 0x0441. The caller must have checked that all 2 * `length` bytes are readable.
        const char16_t unit = char16_t(bytes[2 * u] | (bytes[2 * u + 1] << 8));
        if (unit == 0) break;
        units += unit;
    }
    return UString(units.data(), int(units.size()));
}

// What a debug point shows: its source (-1 none) and range, and the step names of its text record.
struct KPointSource {
    // Stays -1 when a text record is refused; SourceLine then declines, and the empty Text
    // suppresses the second line too.
    int Source = -1;
    int32_t BeginOffset = 0;
    uint32_t BeginLine = 0;
    uint32_t BeginColumn = 0;
    UString Text;
};

// The source data of a point; a text record outside the blob shows nothing.
KPointSource PointSource(const KPoint &point, const KShared &shared) {
    KPointSource data;
    // A point without text carries its source and range itself. One with text carries only the
    // offset of a blob record that holds all three.
    if (!point.HasText()) {
        data.Source = point.Source;
        data.BeginOffset = point.Range.BeginOffset;
        data.BeginLine = uint32_t(point.Range.BeginLine);
        data.BeginColumn = uint32_t(point.Range.BeginColumn);
        return data;
    }
    const int64_t at = point.TextRecord();
    const uint64_t blobSize = shared.Blob.Size();
    // The fixed part must fit before the length is read from it. The negative test comes first
    // because the cast would turn a negative offset into a huge one.
    if (at < 0 || uint64_t(at) + KTextRecord::TextAt > blobSize) return data;
    const uint8_t *record = shared.Blob.Block() + at;
    const int32_t length = ReadI32(record + KTextRecord::LengthAt);
    // Counted in 64 bits, since a length of 0x7FFFFFFF needs 4294967294 bytes and adding `at`
    // could wrap in 32.
    if (length < 0 || uint64_t(at) + KTextRecord::TextAt + 2 * uint64_t(length) > blobSize) return data;
    // The cast to int16_t keeps the sign: a stored 0xFFFF becomes -1, no source.
    data.Source = int16_t(record[KTextRecord::SourceAt] | (record[KTextRecord::SourceAt + 1] << 8));
    const uint8_t *range = record + KTextRecord::RangeAt;
    // Only the begin of the range is used: its offset, line and column stand at bytes 0, 8 and 16.
    data.BeginOffset = ReadI32(range);
    data.BeginLine = ReadU32(range + 8);
    data.BeginColumn = ReadU32(range + 16);
    data.Text = UnitsAt(record + KTextRecord::TextAt, length);
    return data;
}

// "file (line, column): " and the source text from the range's begin to the end of its line; empty
// when the source or the offset is outside the compile's sources.
bool SourceLine(const KPointSource &data, const KSources &sources, UString &line) {
    if (data.Source < 0 || data.Source >= sources.Count()) return false;
    const KSourceItem &source = sources[data.Source];
    // An offset equal to the length is accepted and gives a position with no text after it, as for
    // a point at the very end of a source.
    if (data.BeginOffset < 0 || data.BeginOffset > source.Length()) return false;
    const char16_t *text = source.Text();
    // Stops at the first CR or LF, so a range over several lines shows only the rest of its first
    // one.
    int end = data.BeginOffset;
    while (end < source.Length() && text[end] != u'\r' && text[end] != u'\n') ++end;
    line = ExtractName(source.FileName()) + u" (" + UnsignedText(data.BeginLine) + u", " +
           UnsignedText(data.BeginColumn) + u"): " + UString(text + data.BeginOffset, end - data.BeginOffset);
    return true;
}

bool WritePointLines(const KPoint &point, const KSources &sources, const KShared &shared, KStream &stream) {
    const KPointSource data = PointSource(point, shared);
    UString line;
    // A point without a usable source is not a failure: its line is left out and the step names
    // are still written. False means that the stream refused a line.
    if (SourceLine(data, sources, line) && !stream.WriteLine(line)) return false;
    return data.Text.Length() == 0 || stream.WriteLine(data.Text);
}

// A listing file of its own: created new, every line checked, closed with the result checked.
class KListingFile {
public:
    // Keeps `stream` and `name` by reference, so both must outlive this object. The report on a
    // failed creation does not return, so a constructed object has a created file.
    KListingFile(KScriptEngine *engine, KStreamFile &stream, const UString &name)
        : engine(engine), stream(stream), name(name) {
        if (!stream.Create(name)) ReportCannotCreateFile(engine, name);
    }
    void Line(const UString &text) {
        if (!stream.WriteLine(text)) Fail();
    }
    void Close() {
        if (stream.Close() != 0) Fail();
    }
    [[noreturn]] void Fail() {
        // Closed before the report because the report does not return. The result is ignored, as
        // the file has already failed.
        stream.Close();
        ReportCannotWriteFile(engine, name);
    }

private:
    KScriptEngine *engine;
    KStreamFile &stream;
    const UString &name;
};

UString ClassName(const KScriptClass &type) {
    const KLocaleNames &names = type.LocaleNames;
    if (names.Count() == 0) return type.Name;
    // A language without a name of its own falls back to the first: with two names, language 1
    // takes the second, while 2 or a negative value takes index 0.
    return names[MessageLanguage >= 0 && names.Count() > MessageLanguage ? MessageLanguage : 0];
}

UString Flag(uint8_t value) { return UString(value != 0 ? u"true" : u"false"); }

UString RttiLine(const KScriptClass::KRtti &row, const KMemStorage &rtti) {
    const int32_t at = WrittenRowPosition(row);
    // The whole row must lie inside the storage, as the fields below are read without further
    // checks.
    if (uint64_t(uint32_t(at)) + kRttiRowSize > rtti.Size()) throw EKUnexpectedExecutionPoint();
    // The field offsets used below count from the class pointer inside the row, not from the row's
    // start.
    const uint8_t *k = rtti.Block() + at + kRttiClassPointerInRow;
    // The row's place is given from the start and from the end of the RTTI part: row 40 in a part
    // of 100 bytes prints 40 and -60.
    UString line = SignedText(at) + u"  " + SignedText(at - int32_t(rtti.Size())) + u"  ";
    if (row.OwningClass == nullptr) throw EKUnexpectedExecutionPoint();
    line += ClassName(*row.OwningClass);
    // A parent that is null or not a KScriptClass is left out of the line.
    if (const auto *parent = dynamic_cast<const KScriptClass *>(row.Parent)) line += UString(u" : ") + ClassName(*parent);
    line += UString(u" { DeltaToWholeHeader = ") + UnsignedText(ReadU32(k + kRttiDeltaToWholeHeader));
    line += UString(u", MemorySize = ") + UnsignedText(ReadU32(k + kRttiMemorySize));
    line += UString(u", StackSize = ") + UnsignedText(ReadU32(k + kRttiStackSize));
    line += UString(u", IsStruct = ") + Flag(k[kRttiIsStruct]);
    line += UString(u", IsNeedReferenceManagement = ") + Flag(k[kRttiIsNeedReferenceManagement]);
    // The deltas are read and printed as signed, since a link to an earlier place is negative.
    line += UString(u", AncestorRttiAssemblyDelta = ") + SignedText(ReadI32(k + kRttiAncestorDelta));
    line += UString(u", RealRttiAssemblyDelta = ") + SignedText(ReadI32(k + kRttiRealDelta));
    line += UString(u", ClassInfoAssemblyDelta = ") + SignedText(ReadI32(k + kRttiClassInfoDelta));
    line += UString(u", IsAggregated = ") + Flag(k[kRttiIsAggregated]);
    line += UString(u", IsLast = ") + Flag(k[kRttiIsLast]);
    line += UString(u", VirtualRoutines.Count = ") + SignedText(ReadI32(k + kRttiVirtualCount));
    return line + u" }";
}

// A record of a native table in the objects area: its place and the name it holds.
UString TableName(const KScriptEngine &engine, const KAssembly &assembly, int64_t at, uint32_t lengthAt,
                  uint32_t nameAt) {
    const uint64_t size = uint32_t(engine.ObjsSize);
    // Checks the part before the name first, so that the length is read from inside the area.
    if (at < 0 || uint64_t(at) + nameAt > size) throw EKUnexpectedExecutionPoint();
    const uint8_t *record = assembly.Objs.get() + at;
    const int32_t length = ReadI32(record + lengthAt);
    // The extra 2 bytes are one unit after the name: a name of 5 units needs 12 bytes from
    // `nameAt`.
    if (length < 0 || uint64_t(at) + nameAt + 2 * uint64_t(length) + 2 > size) throw EKUnexpectedExecutionPoint();
    return UnitsAt(record + nameAt, length);
}

}  // namespace

bool WriteDisasmListing(const KBytecode &code, const KSources &sources, const KShared &shared, KStream &stream) {
    if (code.Size() == 0) return true;
    const uint8_t *base = code.Block();
    // A negative padding count is taken as none. The padding is cut off the end because its bytes
    // are not to be decoded as instructions.
    const uint32_t padding = code.TailPadding > 0 ? uint32_t(code.TailPadding) : 0;
    if (padding > code.Size()) throw EKUnexpectedExecutionPoint();
    const uint8_t *end = base + (code.Size() - padding);
    const KBytecode::KDebugPoints &points = code.DebugPoints;
    int next = 0;
    // The loop has no step of its own: FormatDisasm moves the cursor past the instruction it
    // formats.
    for (const uint8_t *cursor = base; cursor < end;) {
        const int32_t offset = int32_t(cursor - base);
        // A point behind the cursor marks no instruction start; it is passed over.
        while (next < points.Count() && uint32_t(points[next].Position) < uint32_t(offset)) ++next;
        // At most one point is shown per instruction. With points at 4 and 4, the first is printed
        // at offset 4 and the second is passed over at the next instruction.
        if (next < points.Count() && points[next].Position == offset) {
            if (!WritePointLines(points[next], sources, shared, stream)) return false;
            ++next;
        }
        if (!stream.WriteLine(FormatDisasm(cursor, base, end))) return false;
    }
    return true;
}

void WriteAssemblyListing(KScriptEngine *engine, const KAssembly &assembly, const KShared &shared) {
    // Checked before the file is created, so a failure here leaves an old listing untouched.
    if (assembly.Rtti == nullptr || engine->Sources == nullptr) throw EKUnexpectedExecutionPoint();
    const uint32_t rttiSize = assembly.Rtti->Size();
    KStreamFile stream;
    KListingFile file(engine, stream, engine->Output->DisasmFileName);
    file.Line(UString(u"// Assembly part 1 StaticPoolSize = ") + UnsignedText(uint32_t(engine->StaticPoolSize)));
    file.Line(UString(u"// Assembly part 2 RttiSize = ") + UnsignedText(rttiSize));
    file.Line(UString(u"// Assembly part 3 ObjsSize = ") + SignedText(engine->ObjsSize));
    file.Line(UString(u"// Assembly part 4 +") + UnsignedText(uint32_t(CodePartOffset(*engine, assembly))) + u":");
    // Writes to the stream directly, bypassing Line, so its false has to be turned into the error
    // here.
    if (!WriteDisasmListing(assembly.AssemblyCode, *engine->Sources, shared, stream)) file.Fail();
    file.Close();
}

void WriteRttiListing(KScriptEngine *engine, const KAssembly &assembly, const KList<KScriptClass::KRtti *, int> &rows) {
    if (assembly.Rtti == nullptr) throw EKUnexpectedExecutionPoint();
    // The stream belongs to the output state, unlike the local one of the code listing.
    KListingFile file(engine, engine->Output->RttiListingFile, engine->Output->RttiDisasmFileName);
    file.Line(UString(u"// Assembly part 1"));
    file.Line(UString(u"StaticPoolSize = ") + UnsignedText(uint32_t(engine->StaticPoolSize)));
    file.Line(UString());
    file.Line(UString(u"// Assembly part 2"));
    for (const KScriptClass::KRtti *row : rows) file.Line(RttiLine(*row, *assembly.Rtti));
    // Closed at once, so that a write the file system refuses late is still reported.
    file.Close();
}

bool WriteObjectsListingTables(const KScriptEngine &engine, const KAssembly &assembly, KStream &stream) {
    const int32_t objs = engine.ObjsSize;
    // The two tables end the objects area, libraries before methods. With ObjsSize 1000, 120 bytes
    // of libraries and 200 of methods, they start at 680 and 800. Sizes that do not fit make `at`
    // negative, which TableName refuses.
    int64_t at = int64_t(objs) - engine.Libraries.TotalSize - engine.LibrariesMethods.TotalSize;
    for (int i = 0; i < engine.Libraries.Count(); ++i) {
        const UString name = TableName(engine, assembly, at, kLibNameLength, kLibName);
        const UString line = UString(u":") + SignedText(int32_t(at)) + u" " + SignedText(int32_t(at - objs)) +
                             u"  Library  Name=\"" + name + u"\"";
        if (!stream.WriteLine(line)) return false;
        // Reads the length again to step over the record, which must follow TableName's check of
        // that record.
        at += int64_t(LibraryRecordSize(uint32_t(ReadI32(assembly.Objs.get() + at + kLibNameLength))));
    }
    // The method table's start is computed afresh from the end of the area, not taken from where
    // the library walk stopped.
    at = int64_t(objs) - engine.LibrariesMethods.TotalSize;
    for (int i = 0; i < engine.LibrariesMethods.Count(); ++i) {
        const UString name = TableName(engine, assembly, at, kMethodNameLength, kMethodName);
        // Printed as stored in the record, without being resolved to a library name.
        const int32_t link = ReadI32(assembly.Objs.get() + at + kMethodLibraryLink);
        const UString line = UString(u":") + SignedText(int32_t(at)) + u" " + SignedText(int32_t(at - objs)) +
                             u"  LibraryMethod  LibraryOffset=" + SignedText(link) + u"  Name=\"" + name + u"\"";
        if (!stream.WriteLine(line)) return false;
        at += int64_t(MethodRecordSize(uint32_t(ReadI32(assembly.Objs.get() + at + kMethodNameLength))));
    }
    return true;
}
