#include "driver/CompileDiagnostics.h"

#include "core/Localization.h"
#include "driver/DriverMessages.h"
#include "parser/Diagnostics.h"
#include "parser/Sources.h"

namespace {

UString KindPrefix(int kind) {
    switch (kind) {
    case KCode::KStoredMessage::Error:
        return InternationalMessage(MessageErrorPrefix);
    case KCode::KStoredMessage::Info:
        return InternationalMessage(MessageInfoPrefix);
    default:
        return UString();
    }
}

}  // namespace

UString DiagnosticLine(const KSources &sources, const KCode::KStoredMessage &message) {
    UString line = KindPrefix(message.Kind);
    const KSourcePosition &place = message.Lexeme.Begin;
    if (place.Source >= 0) {
        line += sources[place.Source].FileName();
        line += u" (" + UString(place.Line) + u", " + UString(place.Column) + u"): ";
    }
    line += message.Text;
    return line;
}

void PrintStoredDiagnostics(KSources &sources) {
    KCode::KStoredMessages &messages = sources.Messages();
    for (const KCode::KStoredMessage &message : messages) PrintLine(DiagnosticLine(sources, message));
    messages.SetCount(0);
}
