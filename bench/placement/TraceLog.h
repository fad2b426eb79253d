// The trace a traced run writes (`tovic X.vm -TraceLog`, vm/Trace.h): one executed instruction's
// code offset a line, in decimal, as UTF-16LE with CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The offsets in the order they ran; throws std::runtime_error when the file cannot be read or
// holds anything but such lines.
std::vector<uint32_t> ReadTraceLog(const std::string &path);
