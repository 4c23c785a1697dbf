#include "platform/automation/variant_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/civil_date.h"
#include "platform/codepage.h"

namespace xls {
namespace {

void AppendNumber(std::u16string& out, long long value, int width) {
    std::string digits = std::to_string(value);
    for (int i = static_cast<int>(digits.size()); i < width; ++i) out += u'0';
    out += AsciiToWide(digits);
}

// Writes a date or time picture ("M/d/yyyy", "h:mm:ss tt", "H:mm:ss"); letters that name
// no field and quoted runs are copied.
std::u16string FormatPicture(std::u16string_view picture, long long year, int month, int day,
                             int hour, int minute, int second) {
    std::u16string out;
    size_t i = 0;
    while (i < picture.size()) {
        char16_t c = picture[i];
        if (c == u'\'') {
            size_t end = picture.find(u'\'', i + 1);
            if (end == std::u16string_view::npos) end = picture.size();
            out += picture.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (picture.substr(i, 4) == u"AMPM") {
            out += hour < 12 ? u"AM" : u"PM";
            i += 4;
            continue;
        }
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c) ++run;
        int width = run >= 2 ? 2 : 1;
        switch (c) {
            case u'y':
                if (run >= 3) AppendNumber(out, year, 1);
                else AppendNumber(out, ((year % 100) + 100) % 100, run == 2 ? 2 : 1);
                break;
            case u'M': AppendNumber(out, month, width); break;
            case u'd': AppendNumber(out, day, width); break;
            case u'H': AppendNumber(out, hour, width); break;
            case u'h': AppendNumber(out, hour % 12 == 0 ? 12 : hour % 12, width); break;
            case u'm': AppendNumber(out, minute, width); break;
            case u's': AppendNumber(out, second, width); break;
            case u't': out += std::u16string_view(hour < 12 ? u"AM" : u"PM").substr(0, run >= 2 ? 2 : 1); break;
            default: out.append(run, c); break;
        }
        i += run;
    }
    return out;
}

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

std::u16string VariantDoubleText(double value, const LocaleSettings& locale) {
    if (value == 0) value = 0;  // no minus sign for a negative zero
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::u16string text;
    for (char* p = buffer; p != result.ptr; ++p) {
        if (*p == '.') text += locale.DecimalSeparator;
        else if (*p == 'e') text += u'E';
        else text += static_cast<char16_t>(*p);
    }
    return text;
}

std::u16string VariantDateText(DATE value, const LocaleSettings& locale) {
    double whole = std::trunc(value);
    long long days = static_cast<long long>(whole);
    long long seconds = std::llround(std::fabs(value - whole) * 86400.0);
    if (seconds >= 86400) {  // rounding carried into the next day, away from day 0
        seconds -= 86400;
        days += value < 0 ? -1 : 1;
    }
    int hour = static_cast<int>(seconds / 3600), minute = static_cast<int>(seconds / 60 % 60),
        second = static_cast<int>(seconds % 60);
    const CivilDate civil = CivilFromDays(days + kDay1899_12_30);
    std::u16string time =
        FormatPicture(locale.LongTimeFormat, civil.Year, civil.Month, civil.Day, hour, minute, second);
    if (days == 0) return time;
    std::u16string date =
        FormatPicture(locale.ShortDateFormat, civil.Year, civil.Month, civil.Day, hour, minute, second);
    if (seconds == 0) return date;
    return date + u" " + time;
}

HRESULT ParseVariantNumber(std::u16string_view text, const LocaleSettings& locale, double* value) {
    size_t i = 0, n = text.size();
    auto skipBlanks = [&] { while (i < n && IsBlank(text[i])) ++i; };
    auto takeCurrency = [&] {
        const std::u16string& symbol = locale.CurrencyString;
        if (!symbol.empty() && text.substr(i, symbol.size()) == symbol) {
            i += symbol.size();
            return true;
        }
        return false;
    };
    bool negative = false, signSeen = false, parens = false, closed = false, currency = false;
    skipBlanks();
    for (bool more = true; more && i < n;) {
        more = false;
        if (!signSeen && (text[i] == u'+' || text[i] == u'-')) {
            negative = text[i] == u'-';
            signSeen = more = true;
            ++i;
        } else if (!parens && !signSeen && text[i] == u'(') {
            parens = more = true;
            ++i;
        } else if (!currency && takeCurrency()) {
            currency = more = true;
        }
        if (more) skipBlanks();
    }

    std::string number;  // ASCII digits, '.', 'e' for from_chars
    bool digits = false;
    if (i + 1 < n && text[i] == u'&' && (text[i + 1] == u'H' || text[i + 1] == u'h' ||
                                         text[i + 1] == u'O' || text[i + 1] == u'o')) {
        int base = (text[i + 1] == u'H' || text[i + 1] == u'h') ? 16 : 8;
        i += 2;
        uint64_t v = 0;
        for (; i < n; ++i) {
            int d = -1;
            char16_t c = text[i];
            if (c >= u'0' && c <= u'9') d = c - u'0';
            else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
            else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
            if (d < 0 || d >= base) break;
            if (v > (UINT64_MAX >> 4)) return DISP_E_OVERFLOW;
            v = v * base + d;
            digits = true;
        }
        number = std::to_string(v);
    } else {
        for (; i < n; ++i) {
            char16_t c = text[i];
            if (c >= u'0' && c <= u'9') {
                number += static_cast<char>(c);
                digits = true;
            } else if (c == locale.ThousandSeparator && digits && number.find('.') == std::string::npos) {
                continue;
            } else {
                break;
            }
        }
        if (i < n && text[i] == locale.DecimalSeparator) {
            number += '.';
            // Thousands separators are passed over here too, as the system's reading does.
            for (++i; i < n && ((text[i] >= u'0' && text[i] <= u'9') || text[i] == locale.ThousandSeparator); ++i) {
                if (text[i] == locale.ThousandSeparator) continue;
                number += static_cast<char>(text[i]);
                digits = true;
            }
        }
        if (digits && i < n && (text[i] == u'e' || text[i] == u'E')) {
            size_t j = i + 1;
            std::string exponent = "e";
            if (j < n && (text[j] == u'+' || text[j] == u'-')) exponent += static_cast<char>(text[j++]);
            size_t first = j;
            for (; j < n && text[j] >= u'0' && text[j] <= u'9'; ++j) exponent += static_cast<char>(text[j]);
            if (j == first) return DISP_E_TYPEMISMATCH;
            number += exponent;
            i = j;
        }
    }
    if (!digits) return DISP_E_TYPEMISMATCH;

    skipBlanks();
    for (bool more = true; more && i < n;) {
        more = false;
        if (!signSeen && !parens && (text[i] == u'+' || text[i] == u'-')) {
            negative = text[i] == u'-';
            signSeen = more = true;
            ++i;
        } else if (!currency && takeCurrency()) {
            currency = more = true;
        } else if (parens && !closed && text[i] == u')') {
            closed = true;
            more = true;
            ++i;
        }
        if (more) skipBlanks();
    }
    if (i != n || parens != closed) return DISP_E_TYPEMISMATCH;
    if (parens) negative = !negative;

    double result = 0;
    auto parsed = std::from_chars(number.data(), number.data() + number.size(), result);
    if (parsed.ec == std::errc::result_out_of_range) {
        // from_chars reports both overflow and underflow: a tiny value reads as 0.
        bool tiny = number.find("e-") != std::string::npos;
        if (!tiny) return DISP_E_OVERFLOW;
        result = 0;
    } else if (parsed.ec != std::errc()) {
        return DISP_E_TYPEMISMATCH;
    }
    *value = negative ? -result : result;
    return S_OK;
}

}  // namespace xls
