// The one place where the system meets Linux: text encoding at the process boundary, the clock,
// the user's language, case mapping, the program path, the console and number formatting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Kstrings.h"

// Prepares the heap for a compile, which builds a model of many small objects in one go: the heap
// grows in steps of `bytes` and the kernel may back that first step with huge pages, so touching
// the model's memory takes a few page faults instead of one per 4 KiB; blocks up to 32 MiB are taken
// from the heap, not mapped apart, and freed small blocks are merged at once (no fast bins). Only a
// hint: where it is not possible nothing changes.
void PlatformPrepareLargeHeap(size_t bytes);
// After PlatformPrepareLargeHeap, called by the lists and storages with each block they allocate:
// asks the same for what the heap has grown by since the last call, and for a block large enough to
// be mapped on its own; a few instructions when nothing grew. Nothing when the heap is not prepared.
void PlatformFollowHeapGrowth(void *block, size_t bytes) noexcept;

// Address space for a block that grows in place: `bytes` (a multiple of PlatformReserveUnit) of
// addresses no access may reach yet, aligned to the unit, taken apart from the heap; null when the
// system refuses. After PlatformPrepareLargeHeap the kernel may back it with huge pages, unless
// `sparse`: a block written a word here and there would take a whole huge page for each.
constexpr size_t PlatformReserveUnit = size_t(2) << 20;
uint8_t *PlatformReserveAddressSpace(size_t bytes, bool sparse = false) noexcept;
// Makes [begin, begin + bytes) of a reservation readable and writable; its pages read as zero
// until written and take memory only when touched. False when the system refuses.
bool PlatformCommitAddressSpace(uint8_t *begin, size_t bytes) noexcept;
// Gives back the pages of [begin, begin + bytes) and makes the range unreachable again.
void PlatformDecommitAddressSpace(uint8_t *begin, size_t bytes) noexcept;
// Gives back a whole reservation.
void PlatformReleaseAddressSpace(uint8_t *begin, size_t bytes) noexcept;

// Sets the process locale from the environment, but keeps numbers in the "C" form.
void PlatformInitLocale();
// PlatformInitLocale, once per process, before a native library's code first runs. The system's own
// code reads no process locale (text, numbers and case mapping are its own), so only a library's
// code can see it; a run that loads none spares the locale files' reading.
void PlatformInitLocaleForNativeCode();

// UTF-16 to UTF-8 that never fails: U+DC80..U+DCFF standing alone become the byte they stand for,
// other lone surrogates become U+FFFD.
std::string PlatformEncodeLenient(const char16_t *text, size_t count);
std::string PlatformEncodeLenient(const UString &text);
// UTF-8 to UTF-16 that never fails: every byte that is not part of valid UTF-8 becomes U+DC00 + byte,
// so any byte sequence (a Linux file name) survives the round trip.
UString PlatformDecodeLenient(const char *bytes, size_t count);

// Milliseconds of a monotonic clock; differences are taken as unsigned 32-bit values.
uint32_t PlatformTickCount();

// True when the first non-empty of LC_ALL, LC_MESSAGES, LANG names the language "ru".
bool PlatformUserLanguageIsRussian();

// Full path of the running program: /proc/self/exe, else argv0 as given.
UString PlatformProgramPath(const char *argv0);

// Case mapping of one UTF-16 unit, independent of the process locale; surrogates are unchanged.
char16_t PlatformToUpper(char16_t unit);
char16_t PlatformToLower(char16_t unit);

// Writes the text up to its first NUL as UTF-8, then a line end, and flushes.
void PlatformWriteConsoleLine(const char16_t *text);
// The bytes PlatformWriteConsoleLine writes for the text.
std::string PlatformConsoleLineBytes(const char16_t *text);

// The double in printf's "%lg" form (6 significant digits), independent of the locale. Returns the
// units written (no NUL is added) or -1 when they do not fit into `capacity`.
int PlatformFormatDouble(double value, char16_t *out, int capacity);
