// UTF-8 to UTF-16 decoding of source files. Both functions skip a leading byte-order mark and fail
// with KUTFError ("Invalid UTF8 sequence", "Invalid unicode symbol") on text that is not UTF-8.
// The byte at `end` must be the zero byte put behind the contents: a sequence cut off by the end of
// the contents meets it and fails like any other broken sequence.
#pragma once

// Number of UTF-16 units that the bytes [*cursor, end) decode to; advances *cursor to end.
int CountUtf8Units(const unsigned char **cursor, const unsigned char *end);

// Decodes the bytes [*cursor, end] (the zero byte at end included, so the last unit written is the
// terminating NUL) into *out, advancing both pointers; returns the number of units written.
int DecodeUtf8(const unsigned char **cursor, const unsigned char *end, char16_t **out);
