// The compile and run times that the command prints.
#pragma once

#include <cstdint>

// Prints the message with the seconds since `startTicks` (a PlatformTickCount value) as "%lg";
// the tick difference is taken modulo 2^32, so a wrapped counter still gives the elapsed time.
void PrintElapsedTime(int message, uint32_t startTicks);
