// Reads a workbook from the bytes given, as a compound file or a plain BIFF2-4 file, and
// writes what was read back into memory, then reads that again: any input either reads or
// fails with a message, and what is saved always reads.
// Protected workbooks are opened with a fixed password (that of the corpus's RC4 file) and
// saved protected again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/biff/stream.h"
#include "engine/workbook/tabrix.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (xls::SetMessageSink([](const std::u16string&, const std::u16string&) {}), true);
    (void)quiet;
    xls::TTabrix2 book;
    book.OnPassword = [](xls::TTabrix2*, std::u16string& password) { password = u"password"; };
    xls::TMemoryStream source(std::vector<uint8_t>(data, data + size));
    try {
        book.ReadFromStream(&source);
    } catch (const xls::Exception&) {
        return 0;
    }
    if (book.GetVersion() < xls::xvExcel40) return 0;
    xls::TMemoryStream target;
    try {
        book.WriteToStream(&target);
    } catch (const xls::Exception&) {
        return 0;
    }
    // What was saved must open again: a save never writes what the reader refuses.
    xls::TTabrix2 again;
    again.OnPassword = book.OnPassword;
    xls::TMemoryStream saved(target.Bytes());
    try {
        again.ReadFromStream(&saved);
    } catch (const xls::Exception& e) {
        std::fprintf(stderr, "a saved workbook does not open: %s\n", e.Message().c_str());
        std::abort();
    }
    return 0;
}
