// The RTTI part of the image: for every class one row per parent record (the row, then its virtual
// routine entries), then the class's information record. The row layout is the machine's
// (vm/ImageFormat.h); links between rows and into the code are recorded with the RTTI post-link.
#pragma once

#include <cstdint>

class KMemStorage;
class KScriptClass;
class KScriptEngine;

// Class information record layout: the 48-byte head (serial, flag byte, a 0 byte, the pointer
// class's and the pointee's class links, then the offsets of the eight sections from the record's
// first byte), names as a count, the units and a 16-bit 0, and table sections (a count, one RTTI
// offset per entry, then the entries).
namespace KClassRecord {
inline constexpr uint32_t HeadSize = 48;
inline constexpr uint32_t SerialAt = 0, FlagsAt = 4, PointerClassAt = 8, PointeeAt = 12;
inline constexpr uint32_t NameAt = 16, TemplateArgumentsAt = 20, NestedClassesAt = 24, EventsAt = 28;
inline constexpr uint32_t EnumsAt = 32, FieldsAt = 36, StaticFieldsAt = 40, StaticRoutinesAt = 44;
// A field entry: offset, type link, access, flags, a 2-byte gap; then the name.
inline constexpr uint32_t FieldEntrySize = 12;
// A routine entry: the envelope (this delta, access, flags, gap), then the method block (flags,
// gap, name offset, code link, parameter and local section offsets, from the block's first byte).
inline constexpr uint32_t EnvelopeSize = 8;
inline constexpr uint32_t MethodBlockSize = 20;
inline constexpr uint32_t MethodNameAt = 4, MethodCodeLinkAt = 8, MethodParametersAt = 12, MethodLocalsAt = 16;
// A variable entry: frame offset, type link, modifier; then the name.
inline constexpr uint32_t VariableEntrySize = 12;
// A name of n units takes 2n + 6 bytes.
inline constexpr uint64_t NameSize(uint64_t units) { return 2 * units + 6; }
}  // namespace KClassRecord

// The callback of the RTTI pass: appends the rows of `type`, sets each row's position, records the
// rows' links, then appends the class's information record; the RTTI part is the one the pipeline
// lent the output state (`KOutputState::RttiPart`), an internal error when none is.
void WriteClassRttiChain(KScriptEngine *engine, KScriptClass *type);
// Appends the information record of `type` (with the records of its nested classes embedded) and
// records its code and class links.
void WriteClassRtti(KScriptEngine *engine, KMemStorage &rtti, KScriptClass *type);
