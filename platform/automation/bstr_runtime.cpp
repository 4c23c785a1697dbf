// Strings of our own runtime, from the C heap. On Windows the system's take their place.
#include "platform/automation/bstr.h"

#include <cstdlib>
#include <cstring>

namespace xls {
namespace {

uint32_t* Prefix(BSTR text) { return reinterpret_cast<uint32_t*>(text) - 1; }

}  // namespace

BSTR SysAllocStringLen(const char16_t* text, unsigned length) {
    if (length > kMaxBstrLength) return nullptr;
    size_t bytes = sizeof(uint32_t) + (size_t(length) + 1) * sizeof(char16_t);
    auto* block = static_cast<uint32_t*>(std::malloc(bytes));
    if (!block) return nullptr;
    block[0] = length * sizeof(char16_t);
    BSTR result = reinterpret_cast<BSTR>(block + 1);
    if (text) std::memcpy(result, text, length * sizeof(char16_t));
    else std::memset(result, 0, length * sizeof(char16_t));
    result[length] = 0;
    return result;
}

BSTR SysAllocString(const char16_t* text) {
    if (!text) return SysAllocStringLen(nullptr, 0);
    return SysAllocStringLen(text, static_cast<unsigned>(std::char_traits<char16_t>::length(text)));
}

void SysFreeString(BSTR text) {
    if (text) std::free(Prefix(text));
}

unsigned SysStringLen(BSTR text) { return text ? *Prefix(text) / sizeof(char16_t) : 0; }

}  // namespace xls
