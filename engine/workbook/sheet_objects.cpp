#include "engine/workbook/sheet_objects.h"

#include "engine/model/sheet.h"

namespace xls {

std::vector<TRecordBlock> SheetObjectRecords(const TSheet& sheet, TExcelVersion version) {
    std::vector<TRecordBlock> out = sheet.MergedCells().Records(version);
    auto append = [&out](std::vector<TRecordBlock> records) {
        for (TRecordBlock& b : records) out.push_back(std::move(b));
    };
    if (version != xvExcel97) return out;
    append(sheet.ConditionalFormats().Records());
    append(sheet.Hyperlinks().Records());
    append(sheet.Validations().Records());
    return out;
}

}  // namespace xls
