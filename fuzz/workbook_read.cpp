// Reads a workbook from the bytes given, as a compound file or a plain BIFF2-4 file, and
// writes what was read back into memory, then reads that again: any input either reads or
// fails with a message, a workbook that opens saves, and what is saved always reads.
// Protected workbooks are opened with a fixed password (that of the corpus's RC4 file) and
// saved protected again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/biff/stream.h"
#include "engine/workbook/tabrix.h"
#include "platform/cfb/compound_file.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/scope_guard.h"

namespace {

// A plain file is read from a file of its own (a caller's stream holds a compound file):
// one in the temporary folder for this process, there while it is read.
const std::string& PlainPath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/orv2_fuzz_" + std::to_string(::getpid()) + ".xls";
    }();
    return path;
}

void Read(xls::TTabrix2& book, const std::vector<uint8_t>& bytes) {
    if (xls::CompoundFile::IsCompoundBytes(bytes.data(), bytes.size())) {
        xls::TMemoryStream source(bytes);
        book.ReadFromStream(&source);
        return;
    }
    xls::WriteFileBytes(PlainPath(), bytes.data(), bytes.size());
    xls::ScopeExit remove([] { std::remove(PlainPath().c_str()); });
    book.Filename = xls::Utf8ToWide(PlainPath());
    book.Read();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (xls::SetMessageSink([](const std::u16string&, const std::u16string&) {}), true);
    (void)quiet;
    xls::TTabrix2 book;
    book.OnPassword = [](xls::TTabrix2*, std::u16string& password) { password = u"password"; };
    try {
        Read(book, std::vector<uint8_t>(data, data + size));
    } catch (const xls::Exception&) {
        return 0;
    }
    // A workbook that opens saves: a host never loses its edits to a save that can not succeed.
    // The one refusal: a BIFF2 or BIFF3 formula (or name) whose tokens have no form in the
    // BIFF4 file it is saved as (a damaged one, a BIFF2 reference to another file), named.
    const bool olderPlain = book.GetVersion() == xls::xvExcel21 || book.GetVersion() == xls::xvExcel30;
    xls::TMemoryStream target;
    try {
        book.WriteToStream(&target);
    } catch (const xls::Exception& e) {
        if (olderPlain && e.Message().find("has no form in an Excel 4.0 file") != std::string::npos) return 0;
        std::fprintf(stderr, "a workbook that opened does not save: %s\n", e.Message().c_str());
        std::abort();
    }
    // What was saved must open again: a save never writes what the reader refuses.
    xls::TTabrix2 again;
    again.OnPassword = book.OnPassword;
    try {
        Read(again, target.Bytes());
    } catch (const xls::Exception& e) {
        std::fprintf(stderr, "a saved workbook does not open: %s\n", e.Message().c_str());
        std::abort();
    }
    return 0;
}
