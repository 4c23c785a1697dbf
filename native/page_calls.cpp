// The page header and footer of a sheet.
#include "engine/workbook/tabrix.h"
#include "host/export_frame.h"
#include "host/exports.h"
#include "host/host_record.h"
#include "native/book_call.h"
#include "native/native_state.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"

using namespace xls;

namespace {

// What a header or footer record holds (BIFF8 characters; BIFF5 has a 1-byte count).
constexpr size_t kMaxHeaderLength = 255;

// Header and Footer: 2 Sheet, 6 Position (1 left, 2 centre, 3 right), 10 TextLen, 14 Text[256].
int32_t PageText(ExportId id, void* record, int32_t sizeMinus1, bool header) noexcept {
    return BookExport(id, record, sizeMinus1, false, [&](HostRecord& r, TTabrix2& book) {
        static const char* const kSections[] = {"&L", "&C", "&R"};
        const int32_t position = r.Int32(6);
        if (position < 1 || position > 3) return;
        TSheet& sheet = SheetOf(book, r.Int32(2));
        const std::u16string text = AnsiToWide(std::string(kSections[position - 1]) + r.TextIn(10, 14, 256));
        if (text.size() > kMaxHeaderLength)
            throw Exception(Format("A %s holds at most %d characters", header ? "header" : "footer", int(kMaxHeaderLength)));
        TPrintSettings& print = sheet.PrintSettings();
        (header ? print.Header : print.Footer) = text;
    });
}

}  // namespace

ORV2_API int32_t ORV2_CALL Header(void* record, int32_t sizeMinus1) noexcept {
    return PageText(ExportId::Header, record, sizeMinus1, true);
}

ORV2_API int32_t ORV2_CALL Footer(void* record, int32_t sizeMinus1) noexcept {
    return PageText(ExportId::Footer, record, sizeMinus1, false);
}
