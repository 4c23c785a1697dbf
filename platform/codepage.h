#pragma once
// Text conversions that Windows would do: ANSI code pages 1252 and 1250 to and from
// UTF-16, Latin-1, UTF-8, and case mapping of UTF-16 text.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/le_bytes.h"

namespace xls {

// The current ANSI code page: the one set last; else on Windows the calling thread's ANSI
// code page, elsewhere 1252. It serves as both the system's and the calling thread's code
// page.
int AnsiCodePage();
// Sets the ANSI code page; only 1252 and 1250 are known, anything else is refused.
void SetAnsiCodePage(int codePage);

// Whether AnsiToWide and WideToAnsi know the code page (1250-1253, 1257, 1258, Mac Roman
// 10000); others are taken as 1252.
bool IsKnownCodePage(int codePage);
// Single-byte text of the given code page (0: the current one) to UTF-16.
std::u16string AnsiToWide(std::string_view text, int codePage = 0);
// UTF-16 to single-byte text; a character with no byte in the code page becomes '?'.
std::string WideToAnsi(std::u16string_view text, int codePage = 0);

// The number of the n bytes at p, from the start, that are ASCII other than NUL (1 to
// 0x7F), which every code page and Latin-1 read alike: where a text the host passed ends,
// or stops being ASCII. Inline, as a cell's text is measured by it once a call.
inline size_t AsciiSpan(const char* p, size_t n) {
    // A byte's high bit is marked in a word when the byte has it or is 0 (which borrows);
    // a byte below the first such one neither has it nor borrows, so the lowest mark is
    // that byte's. The last bytes of eight or more, fewer than a word, are taken as the
    // word that ends them, whose first bytes were passed already.
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    const auto marks = [p](size_t at) {
        const uint64_t word = GetU64(reinterpret_cast<const uint8_t*>(p + at));
        return ((word - kOnes) | word) & kHigh;
    };
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        if (uint64_t m = marks(i)) return i + size_t(std::countr_zero(m)) / 8;
    if (i == n) return n;
    if (n >= 8) {
        const uint64_t m = marks(n - 8);
        return m ? n - 8 + size_t(std::countr_zero(m)) / 8 : n;
    }
    while (i < n && static_cast<unsigned char>(p[i] - 1) < 0x7F) ++i;
    return i;
}
// Latin-1 text (each byte its own code point) to single-byte text, byte for byte as
// WideToAnsi(Latin1ToWide(latin1)) gives it: latin1.size() bytes to out.
void Latin1ToAnsi(std::string_view latin1, char* out, int codePage = 0);

// BIFF8 8-bit ("compressed") strings: each byte is the code point of the same number.
std::u16string Latin1ToWide(std::string_view bytes);

std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view text);

// Upper- and lower-casing of UTF-16 text, character by character.
std::u16string WideUpper(std::u16string_view text);
std::u16string WideLower(std::u16string_view text);
char16_t WideUpperChar(char16_t c);
// Case-insensitive equality and ordering (-1, 0, 1) of UTF-16 text.
bool WideSameText(std::u16string_view a, std::u16string_view b);
int WideCompareText(std::u16string_view a, std::u16string_view b);

// ASCII/UTF-16 literal helper for tests and fixed texts: u"..." is preferred where possible.
std::u16string AsciiToWide(std::string_view ascii);

}  // namespace xls
