#include "platform/system_text.h"

#include <windows.h>

#include "platform/codepage.h"

namespace xls {
namespace {

// 0 until a code page is set: then the calling thread's is asked for at each use.
int g_codePage = 0;

}  // namespace

int AnsiCodePage() {
    if (g_codePage != 0) return g_codePage;
    // The code page that CP_THREAD_ACP stands for: the ANSI code page of the thread's locale.
    DWORD codePage = 0;
    if (GetLocaleInfoW(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(WCHAR)) == 0 ||
        codePage == 0)
        return static_cast<int>(GetACP());
    return static_cast<int>(codePage);
}

void SetSystemAnsiCodePage(int codePage) { g_codePage = codePage; }

char16_t SystemUpperChar(char16_t c) {
    WCHAR w = static_cast<WCHAR>(c);
    CharUpperBuffW(&w, 1);
    return static_cast<char16_t>(w);
}

char16_t SystemLowerChar(char16_t c) {
    WCHAR w = static_cast<WCHAR>(c);
    CharLowerBuffW(&w, 1);
    return static_cast<char16_t>(w);
}

}  // namespace xls
