#include "host/range_definition.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

std::u16string QuotedSheetName(std::u16string_view name) {
    std::u16string quoted = u"'";
    for (char16_t c : name) {
        quoted += c;
        if (c == u'\'') quoted += u'\'';
    }
    return quoted + u"'";
}

std::u16string NamedRangeDefinition(std::u16string_view range) {
    const size_t bang = range.find(u'!');
    if (bang == std::u16string_view::npos) throw Exception("Range definition does not contain !");
    return QuotedSheetName(range.substr(0, bang)) + std::u16string(range.substr(bang));
}

namespace {

// Letters beyond ASCII count as letters, as the application takes names in any script.
bool IsNameLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 0x80; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// Digits from pos to the end, as a number (capped); false when anything else is there.
bool DigitsToEnd(std::u16string_view s, size_t pos, long& value) {
    value = 0;
    for (; pos < s.size(); ++pos) {
        if (!IsDigit(s[pos])) return false;
        value = std::min(value * 10 + (s[pos] - u'0'), 100000000L);
    }
    return true;
}

// A1 with columns up to XFD and rows up to 1048576, the largest sheet of the application.
bool IsA1Reference(std::u16string_view s) {
    size_t letters = 0;
    long col = 0;
    while (letters < s.size() && letters < 4 && Upper(s[letters]) >= u'A' && Upper(s[letters]) <= u'Z')
        col = col * 26 + (Upper(s[letters++]) - u'A' + 1);
    long row = 0;
    return letters >= 1 && letters <= 3 && letters < s.size() && DigitsToEnd(s, letters, row) && col <= 16384 &&
           row >= 1 && row <= 1048576;
}

// R, C, R1, C1, RC, R1C, RC1, R1C1.
bool IsR1C1Reference(std::u16string_view s) {
    size_t pos = 0;
    bool any = false;
    for (char16_t part : {u'R', u'C'}) {
        if (pos < s.size() && Upper(s[pos]) == part) {
            any = true;
            ++pos;
            while (pos < s.size() && IsDigit(s[pos])) ++pos;
        }
    }
    return any && pos == s.size();
}

}  // namespace

void CheckDefinedName(std::u16string_view name) {
    bool valid = !name.empty() && name.size() <= 255 &&
                 (IsNameLetter(name[0]) || name[0] == u'_' || name[0] == u'\\');
    for (size_t i = 1; valid && i < name.size(); ++i)
        valid = IsNameLetter(name[i]) || IsDigit(name[i]) || name[i] == u'.' || name[i] == u'_';
    if (!valid || IsA1Reference(name) || IsR1C1Reference(name))
        throw Exception(Format("Invalid name: \"%s\"", WideToUtf8(name).c_str()));
}

}  // namespace xls
