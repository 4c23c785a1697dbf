#include "engine/workbook/workbook_io.h"

#include "engine/workbook/tabrix_read.h"
#include "engine/workbook/tabrix_write.h"
#include "engine/workbook/tabrix.h"
#include "platform/exception.h"

namespace xls {

void ReadWorkbookFile(TTabrix2& book, TStream* source) {
    TTabrixRead reader(book);
    reader.Read(source);
}

void WriteWorkbookFile(TTabrix2& book, TStream* target) {
    if (book.GetVersion() < xvExcel50) throw Exception("Writing files older than Excel 5.0 is not supported by this build");
    TTabrixWrite writer(book);
    writer.WriteBiff58(target);
}

}  // namespace xls
