#include "platform/automation/result_text.h"

#include "platform/codepage.h"

namespace xls {

// The system's message table first; where it has no text for a code (wine has none for
// several automation codes), ours.
std::string ResultText(HRESULT hr) {
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::u16string text;
    if (length != 0 && buffer) text.assign(reinterpret_cast<const char16_t*>(buffer), length);
    if (buffer) LocalFree(buffer);
    // The system's texts end with a line break.
    while (!text.empty() && text.back() <= u' ') text.pop_back();
    return text.empty() ? KnownResultText(hr) : WideToUtf8(text);
}

}  // namespace xls
