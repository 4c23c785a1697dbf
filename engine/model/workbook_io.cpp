#include "engine/model/workbook_io.h"

#include "platform/exception.h"

namespace xls {

// Stand in until the reader and the writer are built.
void ReadWorkbookFile(TTabrix2&, TStream*) { throw Exception("Reading .xls files is not supported by this build"); }

void WriteWorkbookFile(TTabrix2&, TStream*) { throw Exception("Writing .xls files is not supported by this build"); }

}  // namespace xls
