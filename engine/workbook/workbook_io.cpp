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
    TTabrixWrite writer(book);
    if (book.GetVersion() >= xvExcel50) writer.WriteBiff58(target);
    else writer.WriteBiff4(target);
}

}  // namespace xls
