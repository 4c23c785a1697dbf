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

namespace xls {

// The layout's size is passed by reference so that a check that passes reads it only
// where the record keeps it.
[[noreturn]] void RaiseFieldOutside(size_t offset, const size_t& layoutSize);
[[noreturn]] void RaiseNoRoomForNul();

// A field of `width` bytes at `offset` lies wholly within a layout of layoutSize bytes,
// else it is refused with a message.
inline void CheckRecordField(size_t offset, size_t width, const size_t& layoutSize) {
    if (offset > layoutSize || width > layoutSize - offset) RaiseFieldOutside(offset, layoutSize);
}

// Text in: the characters of an array up to its first NUL (all of them when there is
// none), at most maxChars of them (none for 0 or less). `held` is how many of the array's
// bytes lie at `array`; the bytes beyond read as zeros and so end the text.
inline std::string_view RecordTextIn(const uint8_t* array, size_t held, int64_t maxChars) {
    if (maxChars <= 0) return {};
    const size_t end = size_t(std::min<uint64_t>(uint64_t(maxChars), held));
    const char* text = reinterpret_cast<const char*>(array);
    const void* nul = std::memchr(text, 0, end);
    return std::string_view(text, nul ? size_t(static_cast<const char*>(nul) - text) : end);
}

// Text out: how many of a text's `length` bytes an array of arraySize bytes takes, room
// kept for its terminating NUL; an array with no room for the NUL is refused. The count
// gets this number; the array's bytes after the NUL stay as they are.
inline size_t RecordTextOutLength(size_t length, size_t arraySize) {
    if (arraySize == 0) RaiseNoRoomForNul();
    return std::min(length, arraySize - 1);
}

}  // namespace xls
