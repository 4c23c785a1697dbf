#include "host/ansi_code_page.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"

namespace xls {
namespace {

// Lower case without '-' and '_', so that "CP-1250", "cp1250" and "Windows_1250" match.
std::string Folded(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '-' || c == '_') continue;
        out.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    }
    return out;
}

#ifndef _WIN32
// The library's code page follows the locale from the moment it is loaded. On Windows
// nothing is chosen here: the platform layer takes the calling thread's code page.
[[maybe_unused]] const bool kCodePageChosen = [] {
    SetAnsiCodePage(AnsiCodePageOfEnvironment());
    return true;
}();
#endif

}  // namespace

int AnsiCodePageOfLocale(std::string_view locale) {
    size_t dot = locale.find('.');
    size_t at = locale.find('@');
    std::string_view language = locale.substr(0, std::min({locale.find('_'), dot, at}));
    if (dot != std::string_view::npos) {
        std::string charset = Folded(locale.substr(dot + 1, at == std::string_view::npos ? at : at - dot - 1));
        if (charset == "cp1250" || charset == "windows1250" || charset == "iso88592") return 1250;
        if (charset == "cp1252" || charset == "windows1252") return 1252;
    }
    // Bosnian, Croatian, Czech, Hungarian, Polish, Romanian, Slovak, Slovenian, Albanian,
    // and Serbian written in Latin letters.
    static const std::string_view kCentralEuropean[] = {"bs", "hr", "cs", "hu", "pl", "ro", "sk", "sl", "sq"};
    for (std::string_view l : kCentralEuropean)
        if (language == l) return 1250;
    if (language == "sr" && locale.find("@latin") != std::string_view::npos) return 1250;
    return 1252;
}

int AnsiCodePageOfEnvironment() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return AnsiCodePageOfLocale(value);
    }
    return 1252;
}

}  // namespace xls
