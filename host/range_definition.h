#pragma once
// The definition of a named range as the host gives it ("Sheet1!$A$1:$B$3"), as formulas
// write it.
#include <string>
#include <string_view>

namespace xls {

// A sheet name as a formula or a name's definition names it: in quotes, a quote inside
// doubled.
std::u16string QuotedSheetName(std::u16string_view name);

// The host's range with its sheet part quoted: 'My ''Data'!$B$7. Raises when there is no
// sheet part.
std::u16string NamedRangeDefinition(std::u16string_view range);

}  // namespace xls
