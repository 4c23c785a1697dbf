// Adding, deleting, counting and renaming sheets, and defined names.
#include "automation/connection.h"
#include "automation/late_binding.h"
#include "host/export_frame.h"
#include "host/exports.h"
#include "host/host_record.h"
#include "host/range_definition.h"
#include "platform/exception.h"
#include "platform/format.h"

using namespace xls;

namespace {

// The most sheets a workbook can hold: asking for more is refused before any call.
constexpr int32_t kMaxSheets = 255;

}  // namespace

// Adds a worksheet after the last sheet; returns the new number of sheets, 0 on failure.
ORV2_API int32_t ORV2_CALL SheetAdd() noexcept {
    return RunExport(ExportId::SheetAdd, [] {
        int32_t last = SheetCount();
        AddSheetAfter(last);
        return SheetCount();
    });
}

// Record: 0 lead, 2 Sheet.
ORV2_API int32_t ORV2_CALL SheetDelete(void* record, int32_t sizeMinus1) noexcept {
    return RecordExport(ExportId::SheetDelete, record, sizeMinus1, false, [&](HostRecord& r) {
        int32_t sheet = r.Int32(2);
        OleProcedure(SheetOf(sheet), u"Delete");
    });
}

// Record: 0 lead, 2 Wanted number of sheets (1 to 255): worksheets are added after the
// last sheet, or the last sheets deleted, until the workbook has that many.
ORV2_API int32_t ORV2_CALL SheetCount(void* record, int32_t sizeMinus1) noexcept {
    return RecordExport(ExportId::SheetCount, record, sizeMinus1, false, [&](HostRecord& r) {
        int32_t wanted = r.Int32(2);
        if (wanted < 1 || wanted > kMaxSheets)
            throw Exception(Format("A workbook holds 1 to %d sheets, not %d", kMaxSheets, wanted));
        int32_t count = SheetCount();
        for (int32_t added = count; added < wanted; ++added) {
            int32_t last = SheetCount();
            AddSheetAfter(last);
        }
        for (int32_t i = count; i > wanted; --i) OleProcedure(SheetAt(i), u"Delete");
    });
}

// Record: 0 lead, 2 Sheet, 6 NameLen, 10 Name[256].
ORV2_API int32_t ORV2_CALL SheetRename(void* record, int32_t sizeMinus1) noexcept {
    return RecordExport(ExportId::SheetRename, record, sizeMinus1, false, [&](HostRecord& r) {
        int32_t sheet = r.Int32(2);
        OlePut(SheetOf(sheet), u"Name", {Variant::Text(r.WideTextIn(6, 10, 256))});
    });
}

// Record: 0 lead, 2 Sheet (out), 6 Column (out), 10 Row (out), 14 NameLen,
// 18 Name[256]. The first sheet on which the name resolves is the name's sheet; all
// three are 0 when no sheet resolves it.
ORV2_API int32_t ORV2_CALL NamedCellPosition(void* record, int32_t sizeMinus1) noexcept {
    return RecordExport(ExportId::NamedCellPosition, record, sizeMinus1, true, [&](HostRecord& r) {
        int32_t count = SheetCount();
        std::u16string name = r.WideTextIn(14, 18, 256);
        Variant range;
        int32_t sheet = 0;
        for (int32_t i = 1; i <= count && sheet == 0; ++i) {
            try {
                range = OleGet(SheetAt(i), u"Range", {Variant::Text(name)});
                sheet = i;
            } catch (...) {
                // not a name of this sheet
            }
        }
        int32_t column = 0, row = 0;
        if (sheet != 0) {
            column = OleToInt(OleFunction(range, u"Column"));
            row = OleToInt(OleFunction(range, u"Row"));
        }
        r.SetInt32(2, sheet);
        r.SetInt32(6, column);
        r.SetInt32(10, row);
    });
}

// Record: 0 lead, 2 NameLen, 6 Name[100], 106 RangeLen, 110 Range[100]: a workbook name
// for "sheet!reference". The sheet part is put in quotes (a quote in it doubled).
ORV2_API int32_t ORV2_CALL NamedRangeAdd(void* record, int32_t sizeMinus1) noexcept {
    return RecordExport(ExportId::NamedRangeAdd, record, sizeMinus1, false, [&](HostRecord& r) {
        std::u16string name = r.WideTextIn(2, 6, 100);
        CheckDefinedName(name);
        std::u16string definition = u"=" + NamedRangeDefinition(r.WideTextIn(106, 110, 100));
        OleProcedure(OleFunction(OpenWorkbook(), u"Names"), u"Add", {Variant::Text(name), Variant::Text(definition)});
    });
}
