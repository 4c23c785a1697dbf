#include "engine/formula/worksheet_dates.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"

namespace xls::wsf {

namespace {

// Days from 1970-01-01 of a civil date, and back (proleptic Gregorian).
long long DaysFromCivil(long long y, long long m, long long d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

const long long kDay0_1900 = DaysFromCivil(1899, 12, 31);  // serial 0
const long long kDay0_1904 = DaysFromCivil(1904, 1, 1);

}  // namespace

bool SerialOfDate(double year, double month, double day, bool date1904, double& serial) {
    year = std::trunc(year);
    month = std::trunc(month);
    day = std::trunc(day);
    // Years below 1900 count from 1900.
    if (year < 1900) year += 1900;
    if (year < 1900 || year > 9999) return false;
    // Months run over into years.
    const double m0 = month - 1;
    const double y = year + std::floor(m0 / 12);
    const double m = m0 - std::floor(m0 / 12) * 12 + 1;
    const long long days = DaysFromCivil((long long)y, (long long)m, 1) + (long long)day - 1;
    if (date1904) {
        serial = double(days - kDay0_1904);
    } else {
        serial = double(days - kDay0_1900);
        // The 1900 system counts 1900-02-29 as day 60.
        if (serial >= 60) serial += 1;
    }
    return serial >= 0 && serial <= 2958465;
}

bool DateOfSerial(double serial, bool date1904, int& year, int& month, int& day) {
    if (serial < 0 || serial > 2958465) return false;
    long long whole = (long long)std::floor(serial);
    if (date1904) {
        CivilFromDays(kDay0_1904 + whole, year, month, day);
        return true;
    }
    if (whole == 60) {
        year = 1900, month = 2, day = 29;
        return true;
    }
    if (whole == 0) {
        year = 1900, month = 1, day = 0;
        return true;
    }
    if (whole > 60) --whole;
    CivilFromDays(kDay0_1900 + whole, year, month, day);
    return true;
}

int WeekdayOfSerial(double serial, bool date1904) {
    long long whole = (long long)std::floor(serial);
    if (date1904) whole += 1462;
    // Serial 1 (1900-01-01) counts as a Sunday, as the 1900 system has it.
    return int(((whole + 6) % 7 + 7) % 7);
}

bool FormatNumberText(double x, const std::u16string& format0, bool date1904, std::u16string& out) {
    // The section for the value's sign: positive;negative;zero.
    std::u16string format = format0;
    {
        std::u16string sections[3];
        int n = 0;
        bool quoted = false;
        for (char16_t c : format0) {
            if (c == u'"') quoted = !quoted;
            if (c == u';' && !quoted && n < 2) {
                ++n;
                continue;
            }
            sections[n] += c;
        }
        if (x < 0 && n >= 1) format = sections[1], x = -x;
        else if (x == 0 && n >= 2) format = sections[2];
        else format = sections[0];
    }
    const std::u16string upper = WideUpper(format);
    if (upper == u"GENERAL" || upper.empty()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.10g", x);
        out = AsciiToWide(buf);
        return true;
    }
    const bool date = upper.find_first_of(u"YDHS") != std::u16string::npos ||
                      (upper.find(u'M') != std::u16string::npos && upper.find_first_of(u"0#") == std::u16string::npos);
    if (date) {
        int y = 0, mo = 0, d = 0;
        if (!DateOfSerial(x, date1904, y, mo, d)) return false;
        double frac = x - std::floor(x);
        long long secs = (long long)std::llround(frac * 86400);
        if (secs >= 86400) secs = 86399;
        const int hh = int(secs / 3600), mi = int(secs / 60 % 60), ss = int(secs % 60);
        const bool ampm = upper.find(u"AM/PM") != std::u16string::npos;
        static const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
        static const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
        std::string s;
        bool lastHour = false;
        for (size_t i = 0; i < format.size();) {
            const char16_t c = WideUpperChar(format[i]);
            size_t n = 1;
            while (i + n < format.size() && WideUpperChar(format[i + n]) == c) ++n;
            char buf[16];
            if (c == u'"') {
                const size_t end = format.find(u'"', i + 1);
                s += WideToUtf8(format.substr(i + 1, end == std::u16string::npos ? std::u16string::npos : end - i - 1));
                i = end == std::u16string::npos ? format.size() : end + 1;
                continue;
            } else if (c == u'Y') {
                std::snprintf(buf, sizeof buf, n <= 2 ? "%02d" : "%04d", n <= 2 ? y % 100 : y);
                s += buf;
            } else if (c == u'M') {
                // Minutes right after hours (or before seconds), else months.
                size_t after = i + n;
                while (after < format.size() && (format[after] == u':' || format[after] == u' ')) ++after;
                const bool minutes = lastHour || (after < format.size() && WideUpperChar(format[after]) == u'S');
                if (minutes) std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", mi), s += buf;
                else if (n >= 4) s += months[mo - 1];
                else if (n == 3) s += std::string(months[mo - 1]).substr(0, 3);
                else std::snprintf(buf, sizeof buf, n == 2 ? "%02d" : "%d", mo), s += buf;
            } else if (c == u'D') {
                const int w = WeekdayOfSerial(x, date1904);
                if (n >= 4) s += days[w];
                else if (n == 3) s += std::string(days[w]).substr(0, 3);
                else std::snprintf(buf, sizeof buf, n == 2 ? "%02d" : "%d", d), s += buf;
            } else if (c == u'H') {
                int h = hh;
                if (ampm) h = h % 12 == 0 ? 12 : h % 12;
                std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", h);
                s += buf;
            } else if (c == u'S') {
                std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", ss);
                s += buf;
            } else if (c == u'A' && WideUpper(format.substr(i, 5)) == u"AM/PM") {
                s += hh < 12 ? "AM" : "PM";
                n = 5;
            } else if (c == u'\\' && i + 1 < format.size()) {
                s += WideToUtf8(format.substr(i + 1, 1));
                n = 2;
            } else {
                s += WideToUtf8(format.substr(i, n));
            }
            if (c != u':' && c != u' ') lastHour = c == u'H';
            i += n;
        }
        out = Utf8ToWide(s);
        return true;
    }
    // A number: digits before and after the point, thousands, percent, text around.
    std::u16string prefix, suffix;
    int intZeros = 0, decimals = 0;
    bool point = false, thousands = false, percent = false, seenDigit = false;
    for (size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        std::u16string& side = seenDigit ? suffix : prefix;
        if (c == u'"') {
            const size_t end = format.find(u'"', i + 1);
            side += format.substr(i + 1, end == std::u16string::npos ? std::u16string::npos : end - i - 1);
            if (end == std::u16string::npos) break;
            i = end;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            seenDigit = true;
            if (!suffix.empty()) return false;
            if (point) ++decimals;
            else if (c == u'0') ++intZeros;
        } else if (c == u'.' && !point) {
            point = true;
            seenDigit = true;
        } else if (c == u',' && seenDigit && !point) {
            thousands = true;
        } else if (c == u'%') {
            percent = true;
            side += c;
        } else if (c == u'\\' && i + 1 < format.size()) {
            side += format[++i];
        } else if (c == u'_' || c == u'*') {
            ++i;
        } else {
            side += c;
        }
    }
    if (percent) x *= 100;
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(x) + 5e-16 * std::fabs(x));
    std::string digits(buf);
    const size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot), frac = dot == std::string::npos ? "" : digits.substr(dot + 1);
    if (whole == "0" && intZeros == 0) whole.clear();
    while (int(whole.size()) < intZeros) whole = "0" + whole;
    if (thousands)
        for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(size_t(i), ",");
    std::string number = whole + (decimals > 0 ? "." + frac : "");
    const bool negative = x < 0 && std::strtod(buf, nullptr) != 0;
    out = (negative ? u"-" : u"") + prefix + AsciiToWide(number) + suffix;
    return true;
}

}  // namespace xls::wsf
