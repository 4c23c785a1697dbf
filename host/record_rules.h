#pragma once
// What every parameter record does alike, over the bytes that hold it: the check that a
// field lies within the record's layout, and the rules by which text comes in from the
// host and goes out to it. HostRecord and InPlaceRecord keep their own ways of holding
// the bytes; the rules are these.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/codepage.h"

namespace xls {

[[noreturn]] void RaiseFieldOutside(size_t offset, size_t layoutSize);
[[noreturn]] void RaiseNoRoomForNul();

// A field of `width` bytes at `offset` lies wholly within a layout of layoutSize bytes,
// else it is refused with a message.
inline void CheckRecordField(size_t offset, size_t width, size_t layoutSize) {
    if (offset > layoutSize || width > layoutSize - offset) RaiseFieldOutside(offset, layoutSize);
}

// Text in: the characters of an array up to its first NUL (all of them when there is
// none), at most maxChars of them (none for 0 or less). `held` is how many of the array's
// bytes lie at `array`; the bytes beyond read as zeros and so end the text. RecordTextEnd
// is how many bytes it looks at.
inline size_t RecordTextEnd(size_t held, int64_t maxChars) {
    return maxChars <= 0 ? 0 : size_t(std::min<uint64_t>(uint64_t(maxChars), held));
}
inline std::string_view RecordTextIn(const uint8_t* array, size_t held, int64_t maxChars) {
    const size_t end = RecordTextEnd(held, maxChars);
    if (end == 0) return {};
    const char* text = reinterpret_cast<const char*>(array);
    const void* nul = std::memchr(text, 0, end);
    return std::string_view(text, nul ? size_t(static_cast<const char*>(nul) - text) : end);
}
// The same text when it is all ASCII, found in one pass over its bytes; false when a byte
// beyond ASCII comes before its end.
inline bool RecordAsciiTextIn(const uint8_t* array, size_t held, int64_t maxChars, std::string_view& text) {
    const size_t end = RecordTextEnd(held, maxChars);
    const char* chars = reinterpret_cast<const char*>(array);
    const size_t n = AsciiSpan(chars, end);
    if (n < end && chars[n] != 0) return false;
    text = std::string_view(chars, n);
    return true;
}

// Text out: how many of a text's `length` bytes an array of arraySize bytes takes, room
// kept for its terminating NUL; an array with no room for the NUL is refused. The count
// gets this number; the array's bytes after the NUL stay as they are.
inline size_t RecordTextOutLength(size_t length, size_t arraySize) {
    if (arraySize == 0) RaiseNoRoomForNul();
    return std::min(length, arraySize - 1);
}

}  // namespace xls
