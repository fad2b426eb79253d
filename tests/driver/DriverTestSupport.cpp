#include "DriverTestSupport.h"

#include "ImageBuilder.h"

#include <cstdlib>

#include "core/Localization.h"
#include "core/Platform.h"
#include "driver/Banner.h"

std::string MessageLine(KTestLanguage language, int n, const std::vector<UString> &arguments) {
    InitInternationalMessages();
    const int saved = MessageLanguage;
    MessageLanguage = language;
    std::vector<const UString *> pointers;
    for (const UString &argument : arguments) pointers.push_back(&argument);
    const UString text = GetInternationalMessage(n, InternationalMessageArgs(pointers.data(), pointers.size()));
    MessageLanguage = saved;
    return PlatformConsoleLineBytes(text.c_str());
}

std::string BannerLines(KTestLanguage language) { return MessageLine(language, 0, {BannerBuildText()}); }

std::string UsageLines(KTestLanguage language) { return MessageLine(language, 1, {UString(u"tovic")}); }

// In the start procedure the stack holds the result slot, the argument string, the return address
// and the caller's BP; the pushed value is copied down into the slot.
std::vector<uint8_t> ImageReturning(int32_t value) {
    KImageBuilder b;
    const KLabel start = b.NewLabel();
    b.Startup(start);
    b.Bind(start);
    b.Op(KVMOp::PushInt).I32(value);
    b.Op(KVMOp::SPOff_MemCopy_SPOff).I32(-4).I32(-20).I32(4);
    b.Op(KVMOp::SL_Remove);
    b.Op(KVMOp::Return);
    return b.Build();
}

namespace {

// Moves `at` past `expected` when the text holds it there.
bool SkipText(std::string_view text, size_t &at, std::string_view expected) {
    if (text.substr(at).substr(0, expected.size()) != expected) return false;
    at += expected.size();
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Moves `at` past a run of characters of the class; false when there is none.
bool SkipRun(std::string_view text, size_t &at, bool (*inClass)(char)) {
    const size_t start = at;
    while (at < text.size() && inClass(text[at])) ++at;
    return at > start;
}

bool SkipDigits(std::string_view text, size_t &at) { return SkipRun(text, at, IsDigit); }

// Moves `at` past "<label><seconds> sec.\n".
bool SkipTimeLine(std::string_view text, size_t &at, std::string_view label, bool exponent) {
    if (!SkipText(text, at, label) || !SkipDigits(text, at)) return false;
    if (SkipText(text, at, ".") && !SkipDigits(text, at)) return false;
    if (exponent && SkipText(text, at, "e")) {
        if (!SkipText(text, at, "+") && !SkipText(text, at, "-")) return false;
        if (!SkipDigits(text, at)) return false;
    }
    return SkipText(text, at, " sec.\n");
}

}  // namespace

bool IsTimeLine(std::string_view out, std::string_view label, bool exponent) {
    size_t at = 0;
    return SkipTimeLine(out, at, label, exponent) && at == out.size();
}

bool IsSuccessfulCompile(const std::string &out, bool run, int result) {
    size_t at = 0;
    if (!SkipTimeLine(out, at, "Compile time = ", false)) return false;
    if (run) {
        if (!SkipText(out, at, "[OK] Return code = " + std::to_string(result) + "\n")) return false;
        if (!SkipTimeLine(out, at, "Run time = ", false)) return false;
    }
    return at == out.size();
}
