#pragma once
// What the system gives the text conversions: the current ANSI code page and the case
// mapping of single UTF-16 characters (full Unicode, the same for every user locale).
// platform/win/system_text_win.cpp asks Windows; system_text.cpp stands in elsewhere.

namespace xls {

// Where a code page was set (SetAnsiCodePage), that one; else the system's: on Windows the
// calling thread's ANSI code page, elsewhere 1252. AnsiCodePage() of codepage.h returns it.
void SetSystemAnsiCodePage(int codePage);

// A character outside the surrogates, upper- or lower-cased; unchanged where it has no
// single-character case partner.
char16_t SystemUpperChar(char16_t c);
char16_t SystemLowerChar(char16_t c);

}  // namespace xls
