#pragma once
// Numbers and dates as the variant conversion writes and reads them under a locale.
#include <string>
#include <string_view>

#include "platform/automation/ole_types.h"
#include "platform/locale_settings.h"

namespace xls {

// Up to 15 significant digits, the locale's decimal separator, no thousands separators;
// an exponent (1E+20, 1E-05) where the plain form would need more digits.
std::u16string VariantDoubleText(double value, const LocaleSettings& locale);
// A date value in the locale's short date and long time formats: the time alone on day 0,
// the date alone at midnight, else both; rounded to whole seconds.
std::u16string VariantDateText(DATE value, const LocaleSettings& locale);
// Reads a number as the conversion accepts it: blanks around it, a sign before or after
// it, parentheses for a negative value, the currency symbol, thousands separators after
// the first digit, the decimal separator, an exponent, and &H hexadecimal or &O octal
// integers. DISP_E_TYPEMISMATCH for any other text, DISP_E_OVERFLOW for a number beyond
// the double range.
HRESULT ParseVariantNumber(std::u16string_view text, const LocaleSettings& locale, double* value);

}  // namespace xls
