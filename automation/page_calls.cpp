// The page header and footer of a sheet: one call sets one section and empties the two
// others, always putting left, centre and right in that order.
#include "automation/connection.h"
#include "automation/late_binding.h"
#include "host/export_frame.h"
#include "host/exports.h"
#include "host/host_record.h"

using namespace xls;

namespace {

// Record: 0 lead, 2 Sheet, 6 Position (1 left, 2 centre, 3 right; anything else puts
// nothing), 10 TextLen, 14 Text[256].
int32_t PutSections(ExportId id, void* record, int32_t sizeMinus1, const char16_t* const (&members)[3]) noexcept {
    return RecordExport(id, record, sizeMinus1, false, [&](HostRecord& r) {
        int32_t sheet = r.Int32(2), position = r.Int32(6);
        if (position < 1 || position > 3) return;
        std::u16string text = r.WideTextIn(10, 14, 256);
        for (int32_t section = 1; section <= 3; ++section) {
            Variant pageSetup = OleFunction(SheetOf(sheet), u"PageSetup");
            OlePut(pageSetup, members[section - 1], {Variant::Text(section == position ? text : std::u16string())});
        }
    });
}

constexpr const char16_t* kHeaderSections[3] = {u"LeftHeader", u"CenterHeader", u"RightHeader"};
constexpr const char16_t* kFooterSections[3] = {u"LeftFooter", u"CenterFooter", u"RightFooter"};

}  // namespace

ORV2_API int32_t ORV2_CALL Header(void* record, int32_t sizeMinus1) noexcept {
    return PutSections(ExportId::Header, record, sizeMinus1, kHeaderSections);
}

ORV2_API int32_t ORV2_CALL Footer(void* record, int32_t sizeMinus1) noexcept {
    return PutSections(ExportId::Footer, record, sizeMinus1, kFooterSections);
}
