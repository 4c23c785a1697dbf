#pragma once
// The format objects of a range: its font, its interior and the borders of its edges,
// and the alignment constants of the application. A format put into a cell that does not
// exist makes it a blank cell.
#include "excel_server/objects.h"
#include "excel_server/range_text.h"

namespace xls::excel {

Variant FontObject(const BookPtr& book, int sheetId, const CellArea& area);
Variant InteriorObject(const BookPtr& book, int sheetId, const CellArea& area);
// Edge index 7 left, 8 top, 9 bottom, 10 right.
Variant BorderObject(const BookPtr& book, int sheetId, const CellArea& area, int edge);

// The application's alignment constants and the file format's alignments; both raise for
// a constant they do not know.
uint8_t HorizontalAlignmentOf(int32_t constant);
uint8_t VerticalAlignmentOf(int32_t constant);
int32_t HorizontalConstantOf(uint8_t alignment);
int32_t VerticalConstantOf(uint8_t alignment);

// The cell, made a blank cell when there is none.
TCell& FormattedCell(TSheet& sheet, int col, int row);
// The format of a cell, or the one a new cell there would take; nothing is made.
const TCellFormat& FormatOfCell(TSheet& sheet, int col, int row);

}  // namespace xls::excel
