#include "platform/locale_settings.h"

namespace xls {
namespace {
LocaleSettings g_locale;
}

const LocaleSettings& Locale() { return g_locale; }
void SetLocale(const LocaleSettings& settings) { g_locale = settings; }
void ResetLocale() { g_locale = LocaleSettings(); }

}  // namespace xls
