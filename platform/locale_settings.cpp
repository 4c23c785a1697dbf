#include "platform/locale_settings.h"

namespace xls {
namespace {
LocaleSettings g_locale;
}

LocaleSettings CroatianLocale() {
    LocaleSettings hr;
    hr.DecimalSeparator = u',';
    hr.ListSeparator = u';';
    hr.ThousandSeparator = u'.';
    hr.DateSeparator = u'.';
    hr.TimeSeparator = u':';
    hr.CurrencyString = u"\u20AC";
    hr.ShortDateFormat = u"dd. MM. yyyy.";
    hr.LongDateFormat = u"d. MMMM yyyy.";
    hr.ShortTimeFormat = u"HH:mm";
    hr.LongTimeFormat = u"HH:mm:ss";
    return hr;
}

const LocaleSettings& Locale() { return g_locale; }
void SetLocale(const LocaleSettings& settings) { g_locale = settings; }
void ResetLocale() { g_locale = LocaleSettings(); }

}  // namespace xls
