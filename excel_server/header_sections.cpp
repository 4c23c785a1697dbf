#include "excel_server/header_sections.h"

namespace xls::excel {

HeaderSections SplitHeader(const std::u16string& text) {
    HeaderSections sections;
    int current = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            char16_t code = text[i + 1];
            int section = code == u'L' || code == u'l' ? 0 : code == u'C' || code == u'c' ? 1 : code == u'R' || code == u'r' ? 2 : -1;
            if (section >= 0) {
                current = section;
                ++i;
                continue;
            }
            // Any other code, "&&" among them, stays whole in its section.
            sections.Part[current] += text.substr(i, 2);
            ++i;
            continue;
        }
        sections.Part[current] += text[i];
    }
    return sections;
}

std::u16string JoinHeader(const HeaderSections& sections) {
    static const char16_t* codes[] = {u"&L", u"&C", u"&R"};
    std::u16string text;
    for (int i = 0; i < 3; ++i)
        if (!sections.Part[i].empty()) text += codes[i] + sections.Part[i];
    return text;
}

}  // namespace xls::excel
