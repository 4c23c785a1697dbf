#include "host/range_definition.h"

#include "platform/exception.h"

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

}  // namespace xls
