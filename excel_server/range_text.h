#pragma once
// The cells a text names on a worksheet: a defined name, or a reference in the fixed
// English A1 form, with or without the sheet's name.
#include <string>

#include "engine/workbook/tabrix.h"

namespace xls::excel {

// 0-based corners, Col1 <= Col2 and Row1 <= Row2.
struct CellArea {
    int Col1, Row1, Col2, Row2;
};

// A defined name (one of this sheet first, then one of the workbook) or a reference
// ("B3", "$A$1:$C$4", "Sheet1!A1", "'My Sheet'!A1:B2", "Sheet1!B1:Sheet1!B65536"). Raises
// when the text names nothing on this sheet.
CellArea ResolveRange(TTabrix2& book, TSheet& sheet, const std::u16string& text);

// A reference alone, in any of those forms; false when the text is none or names another
// sheet.
bool ParseReference(const std::u16string& text, const std::u16string& sheetName, CellArea* area);

}  // namespace xls::excel
