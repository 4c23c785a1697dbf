#include "excel_server/formula_text.h"

#include "platform/codepage.h"

namespace xls::excel {
namespace {

bool IsNameChar(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'.' ||
           c > 0x7F;
}

// The length of the sheet prefix ("Name!" or "'Na''me'!") that starts at i, or 0.
size_t PrefixAt(const std::u16string& f, size_t i) {
    size_t j = i;
    if (j < f.size() && f[j] == u'\'') {
        for (++j; j < f.size(); ++j) {
            if (f[j] == u'\'') {
                if (j + 1 < f.size() && f[j + 1] == u'\'') { ++j; continue; }
                break;
            }
        }
        if (j >= f.size()) return 0;
        ++j;
    } else {
        while (j < f.size() && IsNameChar(f[j])) ++j;
        if (j == i) return 0;
    }
    return j < f.size() && f[j] == u'!' ? j + 1 - i : 0;
}

// The start of the sheet prefix that ends with the "!" before the cell reference that
// ends just before end; npos when there is none.
size_t PrefixBefore(const std::u16string& f, size_t end) {
    size_t i = end;
    while (i > 0 && (IsNameChar(f[i - 1]) || f[i - 1] == u'$')) --i;  // the cell reference
    if (i == end || i == 0 || f[i - 1] != u'!') return std::u16string::npos;
    size_t bang = i - 1;
    size_t start;
    if (bang > 0 && f[bang - 1] == u'\'') {
        start = f.rfind(u'\'', bang - 2 < bang ? bang - 2 : 0);
        while (start != std::u16string::npos && start > 0 && f[start - 1] == u'\'')  // a doubled quote inside
            start = f.rfind(u'\'', start - 2);
        if (start == std::u16string::npos) return std::u16string::npos;
    } else {
        start = bang;
        while (start > 0 && IsNameChar(f[start - 1])) --start;
        if (start == bang) return std::u16string::npos;
    }
    return PrefixAt(f, start) == bang + 1 - start ? start : std::u16string::npos;
}

}  // namespace

std::u16string JoinSheetAreas(const std::u16string& formula) {
    std::u16string f = formula;
    bool inString = false;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == u'"') inString = !inString;
        if (inString || f[i] != u':') continue;
        size_t right = PrefixAt(f, i + 1);
        size_t leftStart = right ? PrefixBefore(f, i) : std::u16string::npos;
        if (leftStart == std::u16string::npos) continue;
        size_t leftLength = PrefixAt(f, leftStart);
        if (WideSameText(f.substr(leftStart, leftLength), f.substr(i + 1, right))) f.erase(i + 1, right);
    }
    return f;
}

}  // namespace xls::excel
