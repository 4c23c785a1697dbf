#include "host/parse_codes.h"

#include <algorithm>
#include <string>

#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void RaiseNotAnInteger(std::string_view text) {
    // Messages are UTF-8; the host's text is in its ANSI code page.
    throw Exception(Format("'%s' is not a valid integer value", WideToUtf8(AnsiToWide(text)).c_str()));
}

}  // namespace

int32_t StrToInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) RaiseNotAnInteger(text);
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        int digit = HexDigit(text[i]);
        if (digit < 0 || digit >= base) RaiseNotAnInteger(text);
        value = value * base + digit;
        if (value > int64_t(INT32_MAX) + (negative ? 1 : 0)) RaiseNotAnInteger(text);
    }
    return static_cast<int32_t>(negative ? -value : value);
}

bool ParseCodes(int32_t count, std::string_view codes, std::span<uint8_t> destination) {
    // Every code past the end of the text is empty and fails, so the loop never runs
    // further than the text reaches, whatever the count.
    for (int64_t i = 0; i < count; ++i) {
        size_t start = std::min<size_t>(size_t(3 * i), codes.size());
        int32_t value = StrToInt(codes.substr(start, 3));
        if (size_t(i) < destination.size()) destination[size_t(i)] = static_cast<uint8_t>(value & 0xFF);
    }
    return true;
}

}  // namespace xls
