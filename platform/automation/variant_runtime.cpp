// Variants of our own runtime: clearing and copying by the types it knows. On Windows
// the system's functions take their place.
#include "platform/automation/variant.h"

#include "platform/automation/bstr.h"

namespace xls {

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
    if (!source->byref) return E_INVALIDARG;  // a reference to nothing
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

}  // namespace xls
