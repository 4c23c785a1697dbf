#include "platform/automation/bstr.h"

#include <new>

namespace xls {

BSTR NewBstr(std::u16string_view text) {
    if (text.size() > kMaxBstrLength) throw std::bad_alloc();
    BSTR result = SysAllocStringLen(text.data(), static_cast<unsigned>(text.size()));
    if (!result) throw std::bad_alloc();
    return result;
}

std::u16string BstrText(BSTR text) {
    if (!text) return std::u16string();
    return std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

}  // namespace xls
