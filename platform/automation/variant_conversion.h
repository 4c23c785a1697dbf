#pragma once
// The system's variant conversion.
#include "platform/automation/ole_types.h"
#include "platform/locale_settings.h"

namespace xls {

#ifdef _WIN32
// The system's (oleaut32), whose source is not changed.
inline HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* source, LCID lcid, uint16_t flags, VARTYPE vt) {
    return ::VariantChangeTypeEx(dest, const_cast<VARIANT*>(source), lcid, flags, vt);
}
#else
// dest := source converted to the type vt (VT_I2, VT_I4, VT_R8, VT_DATE, VT_BSTR, VT_BOOL,
// VT_ERROR, VT_DISPATCH), numbers and texts read and written by the rules of the locale
// lcid: LOCALE_USER_DEFAULT (and LOCALE_SYSTEM_DEFAULT) are the settings in force,
// LOCALE_EN_US and LOCALE_HR_HR fixed ones. A by-reference source is converted from the
// value it refers to; an object is converted from its default value (DISPID_VALUE). No
// flags are known: flags must be 0. dest may be source. On failure dest is unchanged and
// the result is DISP_E_TYPEMISMATCH (no such conversion, a text that is no number),
// DISP_E_OVERFLOW (a value outside the target's range), DISP_E_BADVARTYPE (an unknown
// type, a null object), E_INVALIDARG (a date outside the years 100 to 9999 as text). An
// object whose default value fails gives DISP_E_TYPEMISMATCH. Texts are not read as dates.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* source, LCID lcid, uint16_t flags, VARTYPE vt);

// The settings that stand for a locale identifier.
LocaleSettings LocaleOf(LCID lcid);
#endif

}  // namespace xls
