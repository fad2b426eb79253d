/*
 * Renders the flat item records of a parsed type as text, copies such sequences, and looks after
 * the separately allocated texts of string constants. Names and raw constants are read straight
 * from the source through RangeText, so the source must still be in memory when GetText or Value
 * runs.
 */
#include "model/ParsedType.h"

#include <string>

namespace {
bool OwnsTexts(const KScriptParsedType &parsed) {
    for (const auto *item = parsed.First(); item != nullptr; item = parsed.Next(item))
        if (item->Kind == KScriptParsedType::ItemString &&
            static_cast<const KScriptParsedExp::KSeqItemString *>(item)->Text != nullptr)
            return true;
    return false;
}

UString RangeText(const KScriptLexeme &range) {
    // A range without a begin pointer, or one that runs backwards, gives an empty string instead
    // of a negative length.
    if (range.Begin.Pointer == nullptr || range.End.Pointer < range.Begin.Pointer) return UString();
    return UString(range.Begin.Pointer, int(range.End.Pointer - range.Begin.Pointer));
}
}  // namespace

// Generic lists nest, so the walk keeps the number of open lists: a delimiter or list end outside
// every list ends the text, and lists still open at the end are closed.
UString KScriptParsedType::GetText() const {
    UString text;
    int open = 0;
    for (const KSeqItem *item = First(); item != nullptr; item = Next(item)) {
        switch (item->Kind) {
        case ItemName:
            text += RangeText(static_cast<const KSeqItemName *>(item)->Name);
            break;
        case ItemTemplateParamsBegin:
            text += UString(u"<");
            ++open;
            break;
        case ItemTemplateParamsDelimiter:
            // With no list open, the comma lies outside the type: the items A , B give "A", while
            // A < B , C give "A<B, C>", the last bracket coming from the closing loop.
            if (open == 0) return text;
            text += UString(u", ");
            break;
        case ItemTemplateParamsEnd:
            if (open == 0) return text;
            text += UString(u">");
            --open;
            break;
        case ItemOperation:
            text += UString(u".");
            break;
        case ItemAsterisk: {
            const int count = static_cast<const KSeqItemAsterisk *>(item)->Count;
            if (count > 0) text += UString(std::u16string(size_t(count), u'*').c_str(), count);
            break;
        }
        default:
            throw EKUnexpectedExecutionPoint();
        }
    }
    for (; open > 0; --open) text += UString(u">");
    return text;
}

void KScriptParsedType::Assign(const KScriptParsedType &other) {
    if (&other == this) return;
    // Items are copied as raw records. A text pointer in the other sequence would get two owners,
    // and one held here would be overwritten without being freed, so both sides are checked.
    if (OwnsTexts(other) || OwnsTexts(*this)) throw EKUnexpectedExecutionPoint();
    Items.Assign(other.Items);
}

UString KScriptParsedExp::KSeqItemString::Value() const { return Text != nullptr ? *Text : RangeText(Raw); }

void KScriptParsedExp::ReleaseTexts() noexcept {
    for (KSeqItem *item = First(); item != nullptr; item = Next(item))
        if (item->Kind == ItemString) static_cast<KSeqItemString *>(item)->ReleaseText();
}
