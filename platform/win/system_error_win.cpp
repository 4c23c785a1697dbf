#include "platform/win/system_error_win.h"

#include <windows.h>

#include "platform/codepage.h"
#include "platform/format.h"

namespace xls {

std::string SystemErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::u16string text;
    if (n != 0 && buffer) text.assign(reinterpret_cast<const char16_t*>(buffer), n);
    if (buffer) LocalFree(buffer);
    // The system's texts end with a line break.
    while (!text.empty() && text.back() <= u' ') text.pop_back();
    return WideToUtf8(text);
}

std::string LastErrorText() {
    const DWORD code = GetLastError();
    std::string text = SystemErrorText(code);
    return text.empty() ? Format("System error %lu", static_cast<unsigned long>(code)) : text;
}

}  // namespace xls
