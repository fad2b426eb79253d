#include "DriverTestSupport.h"

#include "ImageBuilder.h"

#include <cstdlib>
#include <regex>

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

bool IsSuccessfulCompile(const std::string &out, bool run, int result) {
    const std::string time = "[0-9]+(\\.[0-9]+)? sec\\.\n";
    std::string pattern = "Compile time = " + time;
    if (run) pattern += "\\[OK\\] Return code = " + std::to_string(result) + "\nRun time = " + time;
    return std::regex_match(out, std::regex(pattern));
}

bool IsPendingStep(const std::string &out) {
    return std::regex_match(out, std::regex("Internal compiler error: 'compile step not built yet: [A-Za-z]+'\n"));
}
