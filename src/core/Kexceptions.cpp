// The exception classes and the two throwing functions.
#include "core/Kexceptions.h"

#include "core/Platform.h"

KException::KException(UString message) {
    const char16_t *text = message.c_str();
    int length = message.Length();
    int visible = 0;
    while (visible < length && text[visible] != 0) ++visible;
    if (visible < length)
        message_ = UString(text, visible);
    else
        message_ = static_cast<UString &&>(message);
    try {
        utf8_ = std::make_shared<const std::string>(PlatformEncodeLenient(message_));
    } catch (...) {
        // Without memory for the UTF-8 copy, what() says nothing; the UTF-16 text stays.
    }
}

const char *KException::what() const noexcept { return utf8_ ? utf8_->c_str() : ""; }

KScriptParseError::KScriptParseError() : KException(UString(u"?")) {}

EKOverloadRequired::EKOverloadRequired() : EKInternalError(UString(u"Overload required")) {}

EKUnexpectedExecutionPoint::EKUnexpectedExecutionPoint() : EKInternalError(UString(u"Unexpected execution point")) {}

void ThrowKException(const char16_t *text) { throw KException(UString(text)); }

void ThrowOutOfMemory() {
    // Borrows the static text: making a buffer for it could fail again.
    throw KException(
        UString::Borrowed(OutOfMemoryText, static_cast<int>(sizeof OutOfMemoryText / sizeof OutOfMemoryText[0]) - 1));
}
