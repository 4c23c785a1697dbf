#include "platform/automation/variant_conversion.h"

#include <cmath>
#include <new>

#include "platform/automation/bstr.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"
#include "platform/automation/variant_text.h"
#include "platform/codepage.h"

namespace xls {
namespace {

// The range of dates: 1 January 100 to 31 December 9999.
constexpr double kDateMin = -657434.0;
constexpr double kDateMax = 2958466.0;  // exclusive

HRESULT RoundToInteger(double value, double low, double high, long long* result) {
    if (std::isnan(value)) return DISP_E_OVERFLOW;
    double rounded = std::nearbyint(value);  // halves to the even neighbour
    if (rounded < low || rounded > high) return DISP_E_OVERFLOW;
    *result = static_cast<long long>(rounded);
    return S_OK;
}

// A number (or boolean, or text read as a number) as a double; EMPTY is 0.
HRESULT AsDouble(const VARIANT& v, const LocaleSettings& locale, double* result) {
    switch (v.vt) {
        case VT_EMPTY: *result = 0; return S_OK;
        case VT_I2: *result = v.iVal; return S_OK;
        case VT_I4: *result = v.lVal; return S_OK;
        case VT_R8: *result = v.dblVal; return S_OK;
        case VT_DATE: *result = v.date; return S_OK;
        case VT_BOOL: *result = v.boolVal ? -1 : 0; return S_OK;
        case VT_BSTR: return ParseVariantNumber(BstrText(v.bstrVal), locale, result);
        default: return DISP_E_TYPEMISMATCH;
    }
}

HRESULT ToInteger(const VARIANT& v, const LocaleSettings& locale, double low, double high, long long* result) {
    double value;
    HRESULT hr = AsDouble(v, locale, &value);
    if (FAILED(hr)) return hr;
    return RoundToInteger(value, low, high, result);
}

HRESULT ToBool(const VARIANT& v, const LocaleSettings& locale, VARIANT_BOOL* result) {
    if (v.vt == VT_BSTR) {
        std::u16string text = BstrText(v.bstrVal);
        if (WideSameText(text, u"True")) { *result = VARIANT_TRUE; return S_OK; }
        if (WideSameText(text, u"False")) { *result = VARIANT_FALSE; return S_OK; }
    }
    double value;
    HRESULT hr = AsDouble(v, locale, &value);
    if (FAILED(hr)) return hr;
    *result = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT ToText(const VARIANT& v, const LocaleSettings& locale, std::u16string* result) {
    switch (v.vt) {
        case VT_EMPTY: result->clear(); return S_OK;
        case VT_I2: *result = AsciiToWide(std::to_string(v.iVal)); return S_OK;
        case VT_I4: *result = AsciiToWide(std::to_string(v.lVal)); return S_OK;
        // Without the flags for words, a boolean is written as the number it stands for.
        case VT_BOOL: *result = v.boolVal ? u"-1" : u"0"; return S_OK;
        case VT_R8: *result = VariantDoubleText(v.dblVal, locale); return S_OK;
        case VT_DATE:
            if (!(v.date >= kDateMin && v.date < kDateMax)) return E_INVALIDARG;
            *result = VariantDateText(v.date, locale);
            return S_OK;
        case VT_BSTR: *result = BstrText(v.bstrVal); return S_OK;
        default: return DISP_E_TYPEMISMATCH;
    }
}

// Converts a value that is neither by reference nor an object.
HRESULT ConvertValue(const VARIANT& v, const LocaleSettings& locale, VARTYPE vt, Variant* out) {
    if (v.vt == VT_NULL || v.vt == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    if (v.vt == VT_ERROR) {
        if (vt != VT_ERROR) return DISP_E_TYPEMISMATCH;
        *out = Variant::Error(v.scode);
        return S_OK;
    }
    HRESULT hr;
    switch (vt) {
        case VT_I2: case VT_I4: {
            long long value;
            hr = vt == VT_I2 ? ToInteger(v, locale, -32768.0, 32767.0, &value)
                             : ToInteger(v, locale, -2147483648.0, 2147483647.0, &value);
            if (FAILED(hr)) return hr;
            *out = vt == VT_I2 ? Variant::I2(static_cast<int16_t>(value)) : Variant::I4(static_cast<int32_t>(value));
            return S_OK;
        }
        case VT_R8: case VT_DATE: {
            if (vt == VT_DATE && v.vt == VT_BSTR) return DISP_E_TYPEMISMATCH;  // date texts are not read
            double value;
            hr = AsDouble(v, locale, &value);
            if (FAILED(hr)) return hr;
            // A date stays as it is; only other values are checked against the date range.
            if (vt == VT_DATE && v.vt != VT_DATE && !(value >= kDateMin && value < kDateMax)) return DISP_E_OVERFLOW;
            *out = vt == VT_R8 ? Variant::R8(value) : Variant::Date(value);
            return S_OK;
        }
        case VT_BOOL: {
            VARIANT_BOOL value;
            hr = ToBool(v, locale, &value);
            if (FAILED(hr)) return hr;
            *out = Variant::Bool(value != 0);
            return S_OK;
        }
        case VT_BSTR: {
            std::u16string text;
            hr = ToText(v, locale, &text);
            if (FAILED(hr)) return hr;
            *out = Variant::Text(text);
            return S_OK;
        }
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

// The default value of an object, as its property get of DISPID_VALUE gives it.
HRESULT DefaultValue(IDispatch* object, Variant* value) {
    if (!object) return DISP_E_BADVARTYPE;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = object->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                &result, nullptr, nullptr);
    if (FAILED(hr)) {
        VariantClear(&result);
        return DISP_E_TYPEMISMATCH;  // the object's own error is not passed on
    }
    *value = Variant::Adopt(result);
    if (!IsKnownVarType(value->vt) || (value->vt & VT_BYREF)) return DISP_E_BADVARTYPE;
    // An object whose value is an object again would have us call without end.
    if (value->vt == VT_DISPATCH || value->vt == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    return S_OK;
}

bool IsTargetType(VARTYPE vt) {
    switch (vt) {
        case VT_I2: case VT_I4: case VT_R8: case VT_DATE: case VT_BSTR: case VT_BOOL: case VT_ERROR:
        case VT_DISPATCH:
            return true;
        default:
            return false;
    }
}

}  // namespace

LocaleSettings LocaleOf(LCID lcid) {
    switch (lcid) {
        case LOCALE_EN_US: return LocaleSettings();
        case LOCALE_HR_HR: return CroatianLocale();
        default: return Locale();
    }
}

HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* source, LCID lcid, uint16_t flags, VARTYPE vt) {
    if (!dest || !source) return E_INVALIDARG;
    if (flags != 0) return E_INVALIDARG;
    if (!IsKnownVarType(source->vt) || !IsTargetType(vt)) return DISP_E_BADVARTYPE;
    try {
        Variant value;
        HRESULT hr = VariantCopyInd(&value, source);
        if (FAILED(hr)) return hr;
        Variant converted;
        if (value.vt == VT_DISPATCH && vt == VT_DISPATCH) {
            converted = std::move(value);
        } else if (vt == VT_DISPATCH || (value.vt == VT_DISPATCH && vt == VT_ERROR)) {
            return DISP_E_TYPEMISMATCH;
        } else {
            if (value.vt == VT_DISPATCH) {
                Variant inner;
                hr = DefaultValue(value.pdispVal, &inner);
                if (FAILED(hr)) return hr;
                value = std::move(inner);
            }
            hr = ConvertValue(value, LocaleOf(lcid), vt, &converted);
            if (FAILED(hr)) return hr;
        }
        hr = VariantClear(dest);
        if (FAILED(hr)) return hr;
        *dest = converted.Detach();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace xls
