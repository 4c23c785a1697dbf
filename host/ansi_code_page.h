#pragma once
// The library's ANSI code page, the one its host text is in. On Windows it is the calling
// thread's (platform/win); elsewhere the process's locale chooses it when the library is
// loaded: the character set named by the first of LC_ALL, LC_CTYPE and LANG that is
// set (CP1250, windows-1250 or ISO-8859-2 give 1250, CP1252 and windows-1252 give 1252),
// else that locale's language (Central European languages that Windows writes in code
// page 1250 give 1250), else 1252.
#include <string_view>

namespace xls {

// The code page for one locale name such as "hr_HR.UTF-8" or "de_DE.CP1252".
int AnsiCodePageOfLocale(std::string_view locale);

// The code page of the process's locale environment.
int AnsiCodePageOfEnvironment();

}  // namespace xls
