// The table of the console messages, each in Russian and in English, filled from Messages.def.

#include <iterator>

#include "core/Localization.h"

namespace {

struct MessageRow {
    int number;
    const char16_t *russian;
    const char16_t *english;
};

constexpr MessageRow MessageRows[] = {
#define TOVIC_MESSAGE(Number, Name, Russian, English) {Number, Russian, English},
#include "core/Messages.def"
};

// The table is indexed by number, so the rows must run 0, 1, 2, ... without a gap.
constexpr bool RowsRunInNumberOrder() {
    for (int n = 0; n < InternationalMessageCount; ++n)
        if (MessageRows[n].number != n) return false;
    return true;
}
static_assert(std::size(MessageRows) == static_cast<std::size_t>(InternationalMessageCount));
static_assert(RowsRunInNumberOrder(), "Messages.def rows must be numbered 0, 1, 2, ... in order");

constexpr InternationalMessageTable FlattenMessageTexts()
{
    InternationalMessageTable table{};
    for (int n = 0; n < InternationalMessageCount; ++n) {
        table[2 * n] = MessageRows[n].russian;
        table[2 * n + 1] = MessageRows[n].english;
    }
    return table;
}

constexpr InternationalMessageTable FilledMessageTable = FlattenMessageTexts();

} // namespace

// Constant-initialised, so a message formatted before InitInternationalMessages (say, from a
// static constructor) still finds its text.
constinit InternationalMessageTable InternationalMessages = FilledMessageTable;

void InitInternationalMessages()
{
    InternationalMessages = FilledMessageTable;
}
