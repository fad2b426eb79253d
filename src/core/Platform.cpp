// Linux implementations of the platform services.
#include "core/Platform.h"

#include <atomic>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include <wctype.h>

#include "core/Kexceptions.h"

void PlatformInitLocale() {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
}

void PlatformInitLocaleForNativeCode() {
    static const bool initialised = (PlatformInitLocale(), true);
    (void)initialised;
}

// ---- lenient UTF-8 -------------------------------------------------------------------------

static void PutUtf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string PlatformEncodeLenient(const char16_t *text, size_t count) {
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            PutUtf8(out, ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u) + 0x10000);
            ++i;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out += static_cast<char>(unit - 0xDC00);  // an escaped byte goes back as itself
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            PutUtf8(out, 0xFFFD);
        } else {
            PutUtf8(out, unit);
        }
    }
    return out;
}

std::string PlatformEncodeLenient(const UString &text) {
    return PlatformEncodeLenient(text.c_str(), static_cast<size_t>(text.Length()));
}

// Length of the well-formed UTF-8 sequence at `bytes` (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 when it is not one; stores its code point.
static size_t ValidSequence(const unsigned char *bytes, size_t available, uint32_t &cp) {
    unsigned char lead = bytes[0];
    size_t length;
    uint32_t minimum;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    if (available < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (bytes[i] & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

UString PlatformDecodeLenient(const char *bytes, size_t count) {
    std::u16string units;
    units.reserve(count);
    const unsigned char *in = reinterpret_cast<const unsigned char *>(bytes);
    for (size_t i = 0; i < count;) {
        uint32_t cp;
        size_t length = ValidSequence(in + i, count - i, cp);
        if (length == 0) {
            units += static_cast<char16_t>(0xDC00 + in[i]);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(cp);
        }
        i += length;
    }
    if (units.size() > INT32_MAX) ThrowOutOfMemory();
    return UString(units.data(), static_cast<int>(units.size()));
}

// ---- clock, language, program path ---------------------------------------------------------

uint32_t PlatformTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

bool PlatformUserLanguageIsRussian() {
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(name);
        if (value == nullptr || *value == 0) continue;
        size_t language = std::strcspn(value, "_.@");
        return language == 2 && value[0] == 'r' && value[1] == 'u';
    }
    return false;
}

UString PlatformProgramPath(const char *argv0) {
    std::vector<char> path(256);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) break;
        if (static_cast<size_t>(length) < path.size())
            return PlatformDecodeLenient(path.data(), static_cast<size_t>(length));
        path.resize(path.size() * 2);
    }
    if (argv0 == nullptr) return UString();
    return PlatformDecodeLenient(argv0, std::strlen(argv0));
}

// ---- case mapping --------------------------------------------------------------------------

// The C library's Unicode tables, independent of the process locale; null when unavailable.
static locale_t UnicodeCaseLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

static bool IsSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// ASCII maps only between the two Latin alphabets, in the Unicode tables as without them.
static char16_t MapAscii(char16_t unit, bool upper) {
    if (upper && unit >= u'a' && unit <= u'z') return static_cast<char16_t>(unit - 32);
    if (!upper && unit >= u'A' && unit <= u'Z') return static_cast<char16_t>(unit + 32);
    return unit;
}

static char16_t MapUnit(char16_t unit, bool upper) {
    // ASCII needs no tables, so text such as the command line's never loads them.
    if (unit < 0x80) return MapAscii(unit, upper);
    if (IsSurrogate(unit)) return unit;
    locale_t locale = UnicodeCaseLocale();
    if (locale == static_cast<locale_t>(0)) return MapAscii(unit, upper);
    wint_t mapped = upper ? towupper_l(unit, locale) : towlower_l(unit, locale);
    // Only a mapping that stays one non-surrogate unit keeps the text's length.
    if (mapped > 0xFFFF || IsSurrogate(mapped)) return unit;
    return static_cast<char16_t>(mapped);
}

char16_t PlatformToUpper(char16_t unit) { return MapUnit(unit, true); }

char16_t PlatformToLower(char16_t unit) { return MapUnit(unit, false); }

// ---- console -------------------------------------------------------------------------------

std::string PlatformConsoleLineBytes(const char16_t *text) {
    size_t length = 0;
    if (text != nullptr)
        while (text[length] != 0) ++length;
    std::string bytes = length ? PlatformEncodeLenient(text, length) : std::string();
    bytes += '\n';
    return bytes;
}

void PlatformWriteConsoleLine(const char16_t *text) {
    std::string bytes = PlatformConsoleLineBytes(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

// ---- numbers -------------------------------------------------------------------------------

int PlatformFormatDouble(double value, char16_t *out, int capacity) {
    char text[64];
    const char *end;
    if (std::isnan(value)) {
        std::strcpy(text, "nan");
        end = text + 3;
    } else if (std::isinf(value)) {
        std::strcpy(text, value < 0 ? "-inf" : "inf");
        end = text + std::strlen(text);
    } else {
        // General format with 6 significant digits is exactly printf's "%g", in the "C" form.
        end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    }
    int count = static_cast<int>(end - text);
    if (count > capacity) return -1;
    for (int i = 0; i < count; ++i) out[i] = static_cast<char16_t>(text[i]);
    return count;
}

namespace {
constexpr uintptr_t HugePage = uintptr_t(2) << 20;
// Blocks at least this large the heap maps on their own; smaller ones it carves from its top.
constexpr size_t MappedBlockBytes = size_t(32) << 20;

// Where the heap's break stood (rounded down to a huge page) when huge pages were last asked for
// the heap; 0 while the heap is not prepared. Races between threads only repeat a hint.
std::atomic<uintptr_t> heapAdvisedEnd{0};

// Asks huge pages for the whole huge pages within [begin, end).
void AdviseHugePages(uintptr_t begin, uintptr_t end) noexcept {
    const uintptr_t start = (begin + HugePage - 1) & ~(HugePage - 1);
    const uintptr_t stop = end & ~(HugePage - 1);
    if (stop > start) madvise(reinterpret_cast<void *>(start), stop - start, MADV_HUGEPAGE);
}
}  // namespace

void PlatformPrepareLargeHeap(size_t bytes) {
    if (mallopt(M_TOP_PAD, int(bytes)) == 0) return;
    // Blocks up to many megabytes (the compile's lists and storages, source texts, code, the image)
    // come from the heap too, which is advised for huge pages as it grows, instead of mappings of
    // their own touched 4 KiB at a time.
    mallopt(M_MMAP_THRESHOLD, int(MappedBlockBytes));
    // Without fast bins a freed small block joins its free neighbours at once: a compile frees many
    // temporaries between allocations of every size, and fast bins made each larger request first
    // sweep them all together (measured: about a sixth of the compile's CPU time).
    mallopt(M_MXFAST, 0);
    // A block below the mapping threshold that the heap's free top cannot hold makes the heap grow
    // by the new step now; the step then lies between the old and the new break.
    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    void *volatile probe = std::malloc(size_t(120) << 10);
    void *volatile second = std::malloc(size_t(120) << 10);
    const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
    std::free(second);
    std::free(probe);
    if (after <= before + HugePage) return;
    AdviseHugePages(before, after);
    heapAdvisedEnd.store(after & ~(HugePage - 1), std::memory_order_relaxed);
}

void PlatformFollowHeapGrowth(void *block, size_t bytes) noexcept {
    const uintptr_t advised = heapAdvisedEnd.load(std::memory_order_relaxed);
    if (advised == 0) return;
    if (bytes >= MappedBlockBytes) {
        const auto begin = reinterpret_cast<uintptr_t>(block);
        AdviseHugePages(begin, begin + bytes);
        return;
    }
    const uintptr_t now = reinterpret_cast<uintptr_t>(sbrk(0));
    if (now >= advised && now - advised < HugePage) return;
    // The heap grew (or shrank and may grow again, a new range the kernel knows nothing of).
    if (now > advised) AdviseHugePages(advised, now);
    heapAdvisedEnd.store(now & ~(HugePage - 1), std::memory_order_relaxed);
}

uint8_t *PlatformReserveAddressSpace(size_t bytes, bool sparse) noexcept {
    // Reserved with a unit to spare, then trimmed to an aligned range, so that huge pages fit.
    const size_t spare = bytes + PlatformReserveUnit;
    void *mapped = mmap(nullptr, spare, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t begin = (start + PlatformReserveUnit - 1) & ~uintptr_t(PlatformReserveUnit - 1);
    if (begin > start) munmap(mapped, begin - start);
    const uintptr_t end = begin + bytes;
    if (start + spare > end) munmap(reinterpret_cast<void *>(end), start + spare - end);
    if (!sparse && heapAdvisedEnd.load(std::memory_order_relaxed) != 0) AdviseHugePages(begin, end);
    return reinterpret_cast<uint8_t *>(begin);
}

bool PlatformCommitAddressSpace(uint8_t *begin, size_t bytes) noexcept {
    return bytes == 0 || mprotect(begin, bytes, PROT_READ | PROT_WRITE) == 0;
}

void PlatformDecommitAddressSpace(uint8_t *begin, size_t bytes) noexcept {
    if (bytes == 0) return;
    madvise(begin, bytes, MADV_DONTNEED);
    mprotect(begin, bytes, PROT_NONE);
}

void PlatformReleaseAddressSpace(uint8_t *begin, size_t bytes) noexcept {
    if (begin != nullptr && bytes != 0) munmap(begin, bytes);
}
