#include "engine/biff/biff_records.h"
#include "engine/model/sheet.h"
#include "platform/exception.h"
#include "engine/workbook/tabrix_read.h"

namespace xls {

// Records of these kinds in older workbooks, or outside a worksheet, stay raw.
void TTabrixRead::ReadSheetObject() {
    TSheet* sheet = CurrentSheet();
    if (!inWorksheet_ || !sheet || !Biff8()) return;
    switch (header_.Id) {
        case 0x00E5:
            Place(INTERNAL_SHEETOBJECTS);
            sheet->MergedCells().ReadMergedCells(Data(), Length());
            return;
        case 0x01B8: {
            // A link whose data goes on in CONTINUE records stays raw with them.
            if (stream_.PeekRecordId() == BIFFRECID_CONTINUE) return;
            Place(INTERNAL_SHEETOBJECTS);
            THyperlink& link = sheet->Hyperlinks().Add();
            link.ReadHLINK(Data(), Length());
            if (stream_.PeekRecordId() == 0x0800) {
                TRecordHeader h;
                ReadNext(h);
                link.ReadToolTip(Data(), h.Length);
            }
            return;
        }
        case 0x01B2: {
            if (stream_.PeekRecordId() == BIFFRECID_CONTINUE) return;
            Place(INTERNAL_SHEETOBJECTS);
            TDataValidations& validations = sheet->Validations();
            // Each DV read consumes a record, so the count cannot drive the loop further
            // than the records there are.
            const uint32_t count = validations.ReadDVAL(Data(), Length());
            for (uint32_t i = 0; i < count; ++i) {
                if (stream_.PeekRecordId() != 0x01BE) throw Exception("Excpected record missing: DV");
                TRecordHeader h;
                ReadNext(h);
                validations.Add().ReadDV(Data(), h.Length);
            }
            return;
        }
        case 0x01B0: {
            if (stream_.PeekRecordId() == BIFFRECID_CONTINUE) return;
            Place(INTERNAL_SHEETOBJECTS);
            TConditionalFormat& format = sheet->ConditionalFormats().Add();
            const int count = format.ReadCONDFMT(Data(), Length());
            if (count < 1 || count > 3) throw Exception("Bad number of CF records.");
            for (int i = 0; i < count; ++i) {
                if (stream_.PeekRecordId() != 0x01B1) throw Exception("Excpected record missing: CF");
                TRecordHeader h;
                ReadNext(h);
                format.Condition(i).ReadCF(Data(), h.Length);
            }
            return;
        }
        default:
            return;
    }
}

}  // namespace xls
