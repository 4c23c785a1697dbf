#pragma once
// Variants: initialising, clearing, copying and an owning wrapper for our own code.
#include <string_view>

#include "platform/automation/dispatch.h"
#include "platform/automation/ole_types.h"

namespace xls {

#ifdef _WIN32
// The system's (oleaut32), whose copies take a source they do not change.
using ::VariantClear;
using ::VariantInit;
inline HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
    return ::VariantCopy(dest, const_cast<VARIANT*>(source));
}
inline HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* source) {
    return ::VariantCopyInd(dest, const_cast<VARIANT*>(source));
}
#else
void VariantInit(VARIANT* value);
// Frees what the variant owns (its string, its object reference) and leaves it empty;
// DISP_E_BADVARTYPE for a type the runtime does not know (the variant is left as it is).
HRESULT VariantClear(VARIANT* value);
// dest := a copy of source (a new string, one more object reference); by-reference
// variants are copied as references.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
// dest := a copy of the value that source holds or refers to.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* source);
#endif
// Whether the runtime knows the type (with or without VT_BYREF).
bool IsKnownVarType(VARTYPE vt);
// The run-time library's name of a variant type ("Empty", "Integer", "Double", "OleStr",
// "Dispatch", "Boolean", ...), as its conversion messages show it.
const char* VarTypeName(VARTYPE vt);

// An owning variant: cleared when it goes out of scope. Built by the named makers; a
// by-reference maker points at storage that the caller keeps alive.
class Variant : public VARIANT {
public:
    Variant() { VariantInit(this); }
    ~Variant() { VariantClear(this); }
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(Variant other) noexcept;

    // Takes over the value of a raw variant, leaving the raw one empty.
    static Variant Adopt(VARIANT& raw);

    static Variant I2(int16_t value);
    static Variant I4(int32_t value);
    static Variant R8(double value);
    static Variant Date(DATE value);
    static Variant Bool(bool value);
    static Variant Text(std::u16string_view text);
    static Variant Error(SCODE code);
    // The value that stands for an argument left out: VT_ERROR with DISP_E_PARAMNOTFOUND.
    static Variant Omitted();
    // Holds one more reference to object (null gives a null object).
    static Variant Object(IDispatch* object);
    static Variant ByRef(VARTYPE vt, void* target);

    // Gives up the value to the caller, who must clear it.
    VARIANT Detach();
};

}  // namespace xls
