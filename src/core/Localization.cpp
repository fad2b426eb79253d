// The message formatter and the console output of messages.

#include "core/Localization.h"

#include "core/Kexceptions.h"
#include "core/Klist.h"
#include "core/Platform.h"

// Starts as 1, English. The value is added to 2 * n to choose the column of the message table, so
// only 0 and 1 are usable.
int MessageLanguage = 1;

namespace {

// Copies [first, last). An empty range, as between the two placeholders of "%0%1", appends nothing
// and builds no temporary string.
void AppendRun(UString &result, const char16_t *first, const char16_t *last) {
    if (last != first) result.Append(UString(first, static_cast<int>(last - first)));
}

[[noreturn]] void ThrowMissingArgument(int index) {
    throw KException(UString(u"Get international message failed: no argement index ") + UString(index));
}

[[noreturn]] void ThrowInvalidSign(char16_t unit) {
    throw KException(UString(u"Get international message failed: sign '%") + UString(&unit, 1) +
                     UString(u"' is invalid"));
}

// One pass over the text: literal runs are copied as they stand, "%%" becomes "%", "%d" becomes
// argument d. Arguments are inserted as they are, never scanned for placeholders.
UString FillPlaceholders(const char16_t *text, InternationalMessageArgs args) {
    UString result;
    const char16_t *run = text;
    const char16_t *p = text;
    for (; *p != 0; ++p) {
        if (*p != u'%') continue;
        // Since *p is '%', p[1] is at worst the terminating NUL, which the next test catches
        // before the scan could step past it.
        const char16_t next = p[1];
        if (next == 0) ThrowKException(u"Get international message failed: incomplete '%' sign");
        if (next == u'%') {
            // Ending the run one past the first '%' copies that sign along with the literal text:
            // "5%% off" appends "5%", and the next run starts at " off".
            AppendRun(result, run, p + 1);
        } else if (next >= u'0' && next <= u'9') {
            // A placeholder has exactly one digit, so "%12" is argument 1 followed by a literal
            // "2", and no text can reach beyond argument 9. Arguments that the text never names
            // are ignored.
            const int index = next - u'0';
            if (static_cast<size_t>(index) >= args.size()) ThrowMissingArgument(index);
            AppendRun(result, run, p);
            result.Append(*args[index]);
        } else {
            ThrowInvalidSign(next);
        }
        // Steps over the character after '%'. Without this the second sign of "%%" would be read
        // as the start of another placeholder.
        ++p;
        run = p + 1;
    }
    AppendRun(result, run, p);
    return result;
}

}  // namespace

UString GetInternationalMessage(int n, InternationalMessageArgs args) {
    if (n < 0 || n >= InternationalMessageCount)
        throw EKInternalError(UString(u"Get international message failed: invalid message number ") + UString(n));
    // Checked on each call because MessageLanguage is a writable global: a value of 2 would pick
    // the Russian text of message n + 1, or run past the table for the last message.
    if (MessageLanguage != 0 && MessageLanguage != 1)
        throw EKInternalError(UString(u"Get international message failed: invalid message language ") +
                              UString(MessageLanguage));
    // For n = 3 in English the index is 2 * 3 + 1 = 7.
    return FillPlaceholders(InternationalMessages[2 * n + MessageLanguage], args);
}

UString FillText(const char16_t *text, InternationalMessageArgs args) { return FillPlaceholders(text, args); }

// The span views the list's own items, so the list must stay unchanged until the call returns.
UString GetInternationalMessage(int n, const KList<const UString *, int> &args) {
    return GetInternationalMessage(n, InternationalMessageArgs(args.Items(), static_cast<size_t>(args.Count())));
}

UString InternationalMessage(int n) { return GetInternationalMessage(n, InternationalMessageArgs()); }

UString InternationalMessage(int n, const UString &a0) {
    // The array holds only the addresses of the caller's strings; it needs to last just until
    // formatting returns the finished text.
    const UString *args[] = {&a0};
    return GetInternationalMessage(n, args);
}

UString InternationalMessage(int n, const UString &a0, const UString &a1) {
    const UString *args[] = {&a0, &a1};
    return GetInternationalMessage(n, args);
}

UString InternationalMessage(int n, const UString &a0, const UString &a1, const UString &a2) {
    const UString *args[] = {&a0, &a1, &a2};
    return GetInternationalMessage(n, args);
}

UString InternationalMessage(int n, const UString &a0, const UString &a1, const UString &a2, const UString &a3) {
    const UString *args[] = {&a0, &a1, &a2, &a3};
    return GetInternationalMessage(n, args);
}

void PrintLine(const UString &text) { PlatformWriteConsoleLine(text.c_str()); }

void PrintInternationalMessage(int n) { PrintLine(InternationalMessage(n)); }

void PrintInternationalMessage(int n, const UString &a0) { PrintLine(InternationalMessage(n, a0)); }

void PrintInternationalMessage(int n, const UString &a0, const UString &a1) {
    PrintLine(InternationalMessage(n, a0, a1));
}

void PrintInternationalMessage(int n, const UString &a0, const UString &a1, const UString &a2) {
    PrintLine(InternationalMessage(n, a0, a1, a2));
}

void PrintInternationalMessage(int n, const UString &a0, const UString &a1, const UString &a2, const UString &a3) {
    PrintLine(InternationalMessage(n, a0, a1, a2, a3));
}

void PrintInternationalMessage(int n, const UString &a0, const UString &a1, const UString &a2, const UString &a3,
                               const UString &a4) {
    // Goes straight to GetInternationalMessage because the InternationalMessage overloads stop at
    // four arguments.
    const UString *args[] = {&a0, &a1, &a2, &a3, &a4};
    PrintLine(GetInternationalMessage(n, args));
}
