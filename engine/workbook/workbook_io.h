#pragma once
// The file layer of a workbook: reading a whole file into it and writing it back. The
// workbook component calls these from Read and Write.
#include "engine/biff/stream.h"

namespace xls {

class TTabrix2;

// Reads the file named by the workbook's Filename, or the stream when one is given,
// into the emptied workbook.
void ReadWorkbookFile(TTabrix2& book, TStream* source);
// Writes the workbook to its Filename, or to the stream: BIFF5 and BIFF8 as a compound
// file, older versions as a plain worksheet file.
void WriteWorkbookFile(TTabrix2& book, TStream* target);
// Refuses, with its message, a workbook that a plain Excel 4.0 file can not hold.
void CheckPlainWorkbook(TTabrix2& book);

}  // namespace xls
