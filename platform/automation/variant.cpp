#include "platform/automation/variant.h"

#include <new>
#include <utility>

#include "platform/automation/bstr.h"

namespace xls {
namespace {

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
    if (vt & ~(VT_BYREF | VT_TYPEMASK)) return false;
    return IsKnownBaseType(vt & VT_TYPEMASK, byRef);
}

void VariantInit(VARIANT* value) {
    value->vt = VT_EMPTY;
    value->reserved1 = value->reserved2 = value->reserved3 = 0;
    value->raw = 0;
}

HRESULT VariantClear(VARIANT* value) {
    if (!value) return E_INVALIDARG;
    if (!IsKnownVarType(value->vt)) return DISP_E_BADVARTYPE;
    switch (value->vt) {
        case VT_BSTR: SysFreeString(value->bstrVal); break;
        case VT_DISPATCH: if (value->pdispVal) value->pdispVal->Release(); break;
        case VT_UNKNOWN: if (value->punkVal) value->punkVal->Release(); break;
        default: break;
    }
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
    if (!dest || !source) return E_INVALIDARG;
    if (!IsKnownVarType(source->vt)) return DISP_E_BADVARTYPE;
    if (dest == source) return S_OK;
    VARIANT copy = *source;
    if (source->vt == VT_BSTR) {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if (source->vt == VT_DISPATCH && source->pdispVal) {
        source->pdispVal->AddRef();
    } else if (source->vt == VT_UNKNOWN && source->punkVal) {
        source->punkVal->AddRef();
    }
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* source) {
    if (!dest || !source) return E_INVALIDARG;
    if (!IsKnownVarType(source->vt)) return DISP_E_BADVARTYPE;
    if (!(source->vt & VT_BYREF)) return VariantCopy(dest, source);
    if (!source->raw) return E_INVALIDARG;  // a reference to nothing
    VARIANT value;
    VariantInit(&value);
    VARTYPE base = source->vt & VT_TYPEMASK;
    value.vt = base;
    switch (base) {
        case VT_I2: value.iVal = *source->piVal; break;
        case VT_I4: value.lVal = *source->plVal; break;
        case VT_R8: value.dblVal = *source->pdblVal; break;
        case VT_DATE: value.date = *source->pdate; break;
        case VT_BSTR: value.bstrVal = *source->pbstrVal; break;
        case VT_DISPATCH: value.pdispVal = *source->ppdispVal; break;
        case VT_UNKNOWN: value.punkVal = *source->ppunkVal; break;
        case VT_ERROR: value.scode = *source->pscode; break;
        case VT_BOOL: value.boolVal = *source->pboolVal; break;
        case VT_VARIANT:
            // A variant that refers to a variant: the referred one may not refer again.
            if (source->pvarVal->vt & VT_BYREF) return E_INVALIDARG;
            return VariantCopy(dest, source->pvarVal);
    }
    // value borrows the referred string or object; the copy makes it dest's own.
    return VariantCopy(dest, &value);
}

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
    if (FAILED(VariantCopy(this, &other))) throw std::bad_alloc();
}

Variant::Variant(Variant&& other) noexcept {
    *static_cast<VARIANT*>(this) = other;
    VariantInit(&other);
}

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
    if (object) object->AddRef();
    return v;
}
Variant Variant::ByRef(VARTYPE vt, void* target) {
    Variant v;
    v.vt = vt | VT_BYREF;
    v.raw = reinterpret_cast<uintptr_t>(target);
    return v;
}

VARIANT Variant::Detach() {
    VARIANT raw = *this;
    VariantInit(this);
    return raw;
}

}  // namespace xls
