#pragma once
// The locale settings a Windows user would have: US-English by default, settable in tests.
#include <string>

namespace xls {

struct LocaleSettings {
    char16_t DecimalSeparator = u'.';
    char16_t ListSeparator = u',';
    char16_t ThousandSeparator = u',';
    char16_t DateSeparator = u'/';
    char16_t TimeSeparator = u':';
    std::u16string CurrencyString = u"$";
    std::u16string ShortDateFormat = u"M/d/yyyy";
    std::u16string LongDateFormat = u"dddd, MMMM d, yyyy";
    std::u16string ShortTimeFormat = u"h:mm AMPM";
    std::u16string LongTimeFormat = u"h:mm:ss AMPM";
};

// The settings of a Croatian Windows (comma decimals, dotted dates, 24-hour times).
LocaleSettings CroatianLocale();

// The settings in force.
const LocaleSettings& Locale();
// Replaces the settings (tests); ResetLocale returns to the US-English defaults.
void SetLocale(const LocaleSettings& settings);
void ResetLocale();

}  // namespace xls
