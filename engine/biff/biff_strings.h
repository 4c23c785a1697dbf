#pragma once
// BIFF string bodies: a flag byte (0 = 8-bit characters, 1 = UTF-16LE) and the characters.
// A "raw" byte string keeps that flag byte as its first byte. Every reader here is given
// the bytes that are there and raises when the body would run past them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

// Characters of a raw byte string: 0 when empty, else by its flag byte.
int BIFFStrCharCount(const std::string& raw);
// The raw form of a body of n characters (flag byte included).
std::string BIFFStrToRawString(const uint8_t* body, size_t available, int count);
// The text of a body of n characters: UTF-16 units, or each byte as the character of
// the same code (no code page). n <= 0 gives the empty text.
std::u16string BIFFStrToWide(const uint8_t* body, size_t available, int count);
// Flag byte 1 and the UTF-16LE units.
std::string WideToBIFFStr(std::u16string_view text);
// Raw byte string to text: flag 0 as 8-bit characters, flag 1 as UTF-16; any other
// first byte: the whole string as ANSI text of the system code page.
std::u16string RawStringToWide(const std::string& raw);
// A name as a record holds it, at most 255 characters: in BIFF8 its count (countBytes 1
// or 2), flag byte 1 and the UTF-16LE units; before BIFF8 an 8-bit count and the bytes
// of the code page.
void PutRecordName(std::vector<uint8_t>& out, std::u16string_view name, bool biff8, int codePage,
                   int countBytes);
// UTF-16 text of n bytes ending in its 2-byte terminator.
std::u16string WideZToWide(const uint8_t* data, int size);

}  // namespace xls
