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

// Raises unless the text is a defined name as the spreadsheet application takes one: a
// letter, underscore or backslash first, then letters, digits, periods and underscores,
// at most 255 characters, and no cell reference (A1, XFD1048576, R1C1, R, C).
void CheckDefinedName(std::u16string_view name);

}  // namespace xls
