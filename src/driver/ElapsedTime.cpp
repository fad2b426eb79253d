/*
 * Scales a tick difference by 0.001, so 1500 ticks print as 1.5, inside a localized message.
 */
#include "driver/ElapsedTime.h"

#include "core/Localization.h"
#include "core/Platform.h"

void PrintElapsedTime(int message, uint32_t startTicks) {
    const uint32_t elapsed = PlatformTickCount() - startTicks;
    UString seconds;
    seconds.Format(u"%lg", elapsed * 0.001);
    PrintInternationalMessage(message, seconds);
}
