// The records of the debug file: a debug point of the code (32 bytes, written as it is) and a text
// record of the shared blob (32 + 2 × (n + 1) bytes, records one after another without alignment).
//
// A plain point names a source range: the source index, then the range as character offsets into
// the decoded source text, lines and columns. A point with text has source index -1 and names a
// text record in the blob, which holds comment lines and the range they belong to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/SourcePosition.h"
#include "core/Kstorage.h"

class KSources;

struct KDebugInfo {
    // A source range as the debug file holds it; all zeros when the range has no text.
    struct KRange {
        int32_t BeginOffset = 0;  // UTF-16 units from the start of the source text
        int32_t EndOffset = 0;
        int32_t BeginLine = 0;
        int32_t EndLine = 0;
        int32_t BeginColumn = 0;
        int32_t EndColumn = 0;

        static constexpr uint32_t Size = 24;

        // Whether `lexeme` designates source text: both ends have a text pointer and it names a
        // source (the fixed range of the implicit result names none).
        static bool HasText(const KScriptLexeme &lexeme) noexcept {
            return lexeme.Begin.Pointer != nullptr && lexeme.End.Pointer != nullptr && lexeme.Begin.Source >= 0;
        }
        // The range of `lexeme` in the compile's sources; six zeros when it has no text. A source
        // index beyond `sources` throws EKListError.
        static KRange Of(const KScriptLexeme &lexeme, const KSources &sources);
        void Store(uint8_t *place) const noexcept;
    };

    struct KBytecodePoint {
        static constexpr uint32_t Size = 32;
        // Byte offsets of the fields in the debug file.
        static constexpr uint32_t PositionAt = 0, SourceAt = 4, RangeAt = 8;
        static constexpr int16_t WithText = -1;  // the source index of a point with text

        int32_t Position = 0;  // code position
        int16_t Source = 0;    // index in the compile's sources, or WithText
        uint16_t Unused = 0;
        // A plain point: its range. A point with text: BeginOffset holds the offset of its text
        // record in the blob, the rest is 0.
        KRange Range;

        bool HasText() const noexcept { return Source == WithText; }
        int32_t TextRecord() const noexcept { return Range.BeginOffset; }
        // Writes the 32 bytes of the point, little-endian.
        void Store(uint8_t *place) const noexcept;
    };

    // The text record of the blob: the source index and range written into it (-1 and zeros when
    // none), the text length n in UTF-16 units, then the text and a 0 unit.
    struct KTextRecord {
        static constexpr uint32_t SourceAt = 0, RangeAt = 4, LengthAt = 28, TextAt = 32;
        static constexpr uint32_t SizeFor(uint32_t length) { return TextAt + 2 * (length + 1); }
    };
};

static_assert(offsetof(KDebugInfo::KBytecodePoint, Source) == KDebugInfo::KBytecodePoint::SourceAt);
static_assert(offsetof(KDebugInfo::KBytecodePoint, Range) == KDebugInfo::KBytecodePoint::RangeAt);
static_assert(sizeof(KDebugInfo::KBytecodePoint) == KDebugInfo::KBytecodePoint::Size);
