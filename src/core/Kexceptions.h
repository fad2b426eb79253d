// The exception classes of the system. Every internal failure is a KException (or a subclass)
// carrying its text; KUTFError and KLibraryThrow stand apart from that root.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "core/Kstrings.h"
#include "tovic_native.h"  // KLibraryThrow: one definition, shared with library authors

class KException : public std::exception {
public:
    // The message is the text up to its first NUL unit.
    explicit KException(UString message);
    // The message as UTF-8.
    const char *what() const noexcept override;
    const UString &Message() const noexcept { return message_; }

private:
    UString message_;
    std::shared_ptr<const std::string> utf8_;
};

// Failures of the virtual machine while it runs an image.
class KRuntimeError : public KException {
public:
    explicit KRuntimeError(UString message) : KException(static_cast<UString &&>(message)) {}
};

// Failed list and storage checks.
class EKListError : public KException {
public:
    explicit EKListError(UString message) : KException(static_cast<UString &&>(message)) {}
};

// Ends a compile after its diagnostic was stored; the text is "?".
class KScriptParseError : public KException {
public:
    KScriptParseError();
};

// Internal compiler errors.
class EKInternalError : public KException {
public:
    explicit EKInternalError(UString message) : KException(static_cast<UString &&>(message)) {}
};

// Thrown by a default body that a derived class must replace; the text is "Overload required".
class EKOverloadRequired : public EKInternalError {
public:
    EKOverloadRequired();
};

// Thrown where control never arrives; the text is "Unexpected execution point".
class EKUnexpectedExecutionPoint : public EKInternalError {
public:
    EKUnexpectedExecutionPoint();
};

// A failed UTF conversion; holds a static text.
class KUTFError {
public:
    explicit KUTFError(const char16_t *text) noexcept : text_(text) {}
    const char16_t *Text() const noexcept { return text_; }

private:
    const char16_t *text_;
};

// Throws a KException with the NUL-terminated text.
[[noreturn]] void ThrowKException(const char16_t *text);
// The system's out-of-memory text: the host's memory and the machine's heap report it alike.
inline constexpr char16_t OutOfMemoryText[] = u"Недостаточно оперативной памяти";
// Throws a KException with OutOfMemoryText.
[[noreturn]] void ThrowOutOfMemory();
