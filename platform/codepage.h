#pragma once
// Text conversions that Windows would do: ANSI code pages 1252 and 1250 to and from
// UTF-16, Latin-1, UTF-8, and case mapping of UTF-16 text.
#include <cstddef>
#include <string>
#include <string_view>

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

// The number of bytes at the start of the text that are ASCII (below 0x80), which every
// code page and Latin-1 read alike.
size_t AsciiLength(std::string_view text);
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
