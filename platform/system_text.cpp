#include "platform/system_text.h"

#include <cwctype>
#include <locale.h>

#include "platform/codepage.h"

namespace xls {
namespace {

int g_codePage = 1252;

// The C.UTF-8 locale gives full Unicode case mapping, independent of the environment.
// Freed when the module is unloaded, so a library loaded and unloaded by a host leaks
// nothing.
locale_t CaseLocale() {
    struct Holder {
        locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        ~Holder() {
            if (loc) freelocale(loc);
        }
    };
    static Holder holder;
    return holder.loc;
}

}  // namespace

int AnsiCodePage() { return g_codePage; }

void SetSystemAnsiCodePage(int codePage) { g_codePage = codePage; }

char16_t SystemUpperChar(char16_t c) {
    locale_t loc = CaseLocale();
    wint_t up = loc ? towupper_l(c, loc) : c;
    return up <= 0xFFFF ? static_cast<char16_t>(up) : c;
}

char16_t SystemLowerChar(char16_t c) {
    locale_t loc = CaseLocale();
    wint_t low = loc ? towlower_l(c, loc) : c;
    return low <= 0xFFFF ? static_cast<char16_t>(low) : c;
}

}  // namespace xls
