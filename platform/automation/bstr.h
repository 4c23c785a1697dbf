#pragma once
// Strings of the automation runtime: length-prefixed UTF-16 from one allocator (the C
// heap here, the system's on Windows), so that a string made in one module can be freed
// in another.
#include <string>
#include <string_view>

#include "platform/automation/ole_types.h"

namespace xls {

// The longest string: its byte length must fit the 32-bit prefix.
constexpr size_t kMaxBstrLength = 0x3FFFFFF0;

#ifdef _WIN32
// The system's strings (oleaut32), made from UTF-16 text.
using ::SysFreeString;
using ::SysStringLen;
inline BSTR SysAllocString(const char16_t* text) { return ::SysAllocString(reinterpret_cast<const OLECHAR*>(text)); }
inline BSTR SysAllocStringLen(const char16_t* text, unsigned length) {
    return ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text), length);
}
#else
// A new string of the characters given (a null text gives the empty string); null when
// memory runs out or the length cannot be stored.
BSTR SysAllocString(const char16_t* text);
// A new string of length characters taken from text, or of uninitialised characters when
// text is null; always NUL-terminated.
BSTR SysAllocStringLen(const char16_t* text, unsigned length);
// Frees a string; a null string is nothing to free.
void SysFreeString(BSTR text);
// Number of characters (0 for a null string).
unsigned SysStringLen(BSTR text);
#endif

// Convenience for our own code: a new string of a UTF-16 text; throws std::bad_alloc when
// memory runs out.
BSTR NewBstr(std::u16string_view text);
// The characters of a string as a UTF-16 text (empty for a null string).
std::u16string BstrText(BSTR text);

}  // namespace xls
