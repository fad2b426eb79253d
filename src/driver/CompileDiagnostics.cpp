/*
 * Builds the printed lines for stored compile messages and internal failures. Both kinds of line
 * take their place text from SourcePlaceText and leave it out when the position has a negative
 * source index.
 */
#include "driver/CompileDiagnostics.h"

#include "base/Diagnostics.h"
#include "core/Localization.h"
#include "parser/Sources.h"

namespace {

UString KindPrefix(int kind) {
    switch (kind) {
    case KStoredMessage::Error:
        return InternationalMessage(MessageErrorPrefix);
    case KStoredMessage::Info:
        return InternationalMessage(MessageInfoPrefix);
    default:
        return UString();
    }
}

}  // namespace

UString SourcePlaceText(const KSources &sources, const KSourcePosition &place) {
    return sources[place.Source].FileName() + u" (" + UString(place.Line) + u", " + UString(place.Column) + u")";
}

UString DiagnosticLine(const KSources &sources, const KStoredMessage &message) {
    UString line = KindPrefix(message.Kind);
    const KSourcePosition &place = message.Lexeme.Begin;
    if (place.Source >= 0) line += SourcePlaceText(sources, place) + u": ";
    line += message.Text;
    return line;
}

UString InternalErrorLine(const KSources &sources, const UString &error, const KSourcePosition &place) {
    UString line = InternationalMessage(MessageInternalCompilerError, error);
    if (place.Source >= 0) line += u" " + SourcePlaceText(sources, place);
    return line;
}

void PrintStoredDiagnostics(KSources &sources) {
    KDiagnostics &messages = sources.Diagnostics();
    for (const KStoredMessage &message : messages) PrintLine(DiagnosticLine(sources, message));
    messages.Clear();
}
