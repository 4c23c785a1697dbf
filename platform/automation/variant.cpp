/*
 * Provides the owning Variant wrapper and the table of variant types the runtime accepts.
 * IsKnownVarType combines the base type with the VT_BYREF bit, and VarTypeName gives display
 * names. A Variant copy goes through VariantCopy, while move and Adopt take the raw union and
 * empty the source. Detach hands the raw value out, so each string or object reference has one
 * owner that clears it.
 */
#include "platform/automation/variant.h"

#include <new>
#include <utility>

#include "platform/automation/bstr.h"

namespace xls {
namespace {

// Empty and Null are valid only as values and Variant only behind a reference, while the other
// listed types are valid either way; so VT_VARIANT alone and VT_EMPTY|VT_BYREF are refused.
bool IsKnownBaseType(VARTYPE base, bool byRef) {
    switch (base) {
        case VT_I2: case VT_I4: case VT_R8: case VT_DATE: case VT_BSTR: case VT_DISPATCH:
        case VT_ERROR: case VT_BOOL: case VT_UNKNOWN:
            return true;
        case VT_EMPTY: case VT_NULL:
            return !byRef;
        case VT_VARIANT:
            return byRef;
        default:
            return false;
    }
}

}  // namespace

bool IsKnownVarType(VARTYPE vt) {
    bool byRef = (vt & VT_BYREF) != 0;
    // Any bit outside the type mask and VT_BYREF makes the type unknown; for example, 0x2003
    // leaves 0x2000 set.
    if (vt & ~(VT_BYREF | VT_TYPEMASK)) return false;
    return IsKnownBaseType(vt & VT_TYPEMASK, byRef);
}

// Only the base type is named, so a by-reference Integer is still "Integer", and unlisted base
// types share the name of VT_UNKNOWN.
const char* VarTypeName(VARTYPE vt) {
    switch (vt & VT_TYPEMASK) {
        case VT_EMPTY: return "Empty";
        case VT_NULL: return "Null";
        case VT_I2: return "Smallint";
        case VT_I4: return "Integer";
        case VT_R8: return "Double";
        case VT_DATE: return "Date";
        case VT_BSTR: return "OleStr";
        case VT_DISPATCH: return "Dispatch";
        case VT_ERROR: return "Error";
        case VT_BOOL: return "Boolean";
        case VT_VARIANT: return "Variant";
        case VT_UNKNOWN: return "Unknown";
        default: return "Unknown";
    }
}

Variant::Variant(const Variant& other) {
    VariantInit(this);
    // Initialised first so that VariantCopy writes into an empty variant; any copy failure is
    // raised as bad_alloc.
    if (FAILED(VariantCopy(this, &other))) throw std::bad_alloc();
}

Variant::Variant(Variant&& other) noexcept {
    *static_cast<VARIANT*>(this) = other;
    // The source is emptied so that its destructor frees nothing the new object now owns.
    VariantInit(&other);
}

// Taking the argument by value gives copy-and-swap: the old contents end up in other and are
// cleared when it goes out of scope.
Variant& Variant::operator=(Variant other) noexcept {
    std::swap(*static_cast<VARIANT*>(this), *static_cast<VARIANT*>(&other));
    return *this;
}

Variant Variant::Adopt(VARIANT& raw) {
    Variant result;
    *static_cast<VARIANT*>(&result) = raw;
    VariantInit(&raw);
    return result;
}

Variant Variant::I2(int16_t value) { Variant v; v.vt = VT_I2; v.iVal = value; return v; }
Variant Variant::I4(int32_t value) { Variant v; v.vt = VT_I4; v.lVal = value; return v; }
Variant Variant::R8(double value) { Variant v; v.vt = VT_R8; v.dblVal = value; return v; }
Variant Variant::Date(DATE value) { Variant v; v.vt = VT_DATE; v.date = value; return v; }
Variant Variant::Bool(bool value) {
    Variant v;
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
Variant Variant::Text(std::u16string_view text) {
    Variant v;
    // vt is set only after the string is made, so until then the destructor sees an empty variant.
    v.bstrVal = NewBstr(text);
    v.vt = VT_BSTR;
    return v;
}
Variant Variant::Error(SCODE code) { Variant v; v.vt = VT_ERROR; v.scode = code; return v; }
Variant Variant::Omitted() { return Error(DISP_E_PARAMNOTFOUND); }
Variant Variant::Object(IDispatch* object) {
    Variant v;
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    // This added reference is the one that clearing the variant gives back.
    if (object) object->AddRef();
    return v;
}
Variant Variant::ByRef(VARTYPE vt, void* target) {
    Variant v;
    // The caller passes the base type, and VT_BYREF is added here, so VT_I4 becomes 0x4003.
    v.vt = vt | VT_BYREF;
    v.byref = target;
    return v;
}

VARIANT Variant::Detach() {
    VARIANT raw = *this;
    // Emptied so that the destructor does not free what the caller now owns.
    VariantInit(this);
    return raw;
}

}  // namespace xls
