// Records of the plain BIFF2-4 files: their cell formats, fonts, column widths, rows,
// windows and settings in the older layouts, taken into the model in the forms of the
// later versions, so that a save in any version carries them.
#include <algorithm>
#include <cstring>

#include "engine/biff/biff_records.h"
#include "engine/biff/record_bytes.h"
#include "engine/biff/record_storage.h"
#include "engine/model/fonts.h"
#include "engine/workbook/tabrix.h"
#include "engine/workbook/tabrix_read.h"
#include "platform/codepage.h"

namespace xls {

bool IsSettingRecord(uint16_t id) {
    switch (id) {
        case BIFFRECID_CALCCOUNT:
        case BIFFRECID_CALCMODE:
        case BIFFRECID_PRECISION:
        case BIFFRECID_REFMODE:
        case BIFFRECID_DELTA:
        case BIFFRECID_ITERATION:
        case BIFFRECID_WINDOWPROTECT:
        case BIFFRECID_PRINTHEADERS:
        case BIFFRECID_PRINTGRIDLINES:
        case BIFFRECID_BACKUP:
        case BIFFRECID_SAVERECALC:
        case BIFFRECID_GUTS:
        case BIFFRECID_GRIDSET:
        case BIFFRECID_HCENTER:
        case BIFFRECID_VCENTER:
        case BIFFRECID_HIDEOBJ:
        case BIFFRECID_SETUP:
            return true;
        default:
            return false;
    }
}

// Files that bring no XF records (SheetJS writes none) get the formats and fonts of a new
// workbook before the first cell needs one.
void TTabrixRead::EnsureCellFormats() {
    if (owner_.Fonts().Count() == 0) owner_.Fonts().AddDefaults();
    if (owner_.CellFormats().Count() > 0) return;
    owner_.CellFormats().AddDefaults();
    owner_.CellFormats().SetDefaultCount();
    defaultFormatsAdded_ = true;
}

// The format of a cell record of BIFF2 from its three attribute bytes: the XF it names
// in a BIFF2 file with XF records (63: the one of the IXFE record before it), else a
// format made from the font, number format, protection, alignment and borders the
// attributes give, one for each distinct set.
uint16_t TTabrixRead::PlainCellXF(const uint8_t* attributes) {
    EnsureCellFormats();
    if (version_ <= xvExcel21 && fileXFs_ > 0) {
        const uint16_t xf = (attributes[0] & 0x3F) == 0x3F ? ixfe_ : uint16_t(attributes[0] & 0x3F);
        return CellXF(xf);
    }
    const uint32_t key = uint32_t(attributes[0] & 0xC0) | uint32_t(attributes[1]) << 8 | uint32_t(attributes[2]) << 16;
    if (auto found = attributeFormats_.find(key); found != attributeFormats_.end()) return found->second;
    const uint8_t xf[4] = {uint8_t(attributes[1] >> 6), 0, uint8_t((attributes[1] & 0x3F) | (attributes[0] & 0xC0)),
                           attributes[2]};
    TCellFormats& formats = owner_.CellFormats();
    const uint16_t index = uint16_t(formats.ReadXF(xvExcel21, xf, sizeof xf)->Index);
    formats.SetDefaultCount();
    attributeFormats_[key] = index;
    return index;
}

// The column of a BIFF2 COLWIDTH or COLUMNDEFAULT record: the one made by the other
// record for it, or a new one with the default format and the sheet's standard width.
TXLSColumn* TTabrixRead::PlainColumn(TSheet& sheet, int column) {
    if (TXLSColumn* found = sheet.Columns().GetItem(column)) return found;
    EnsureCellFormats();
    uint8_t colinfo[12] = {};
    SetU16(colinfo, uint16_t(column));
    SetU16(colinfo + 2, uint16_t(column));
    SetU16(colinfo + 4, uint16_t(sheet.GetDefaultColWidth() * 256));
    SetU16(colinfo + 6, CellXF(kDefaultCellFormat));
    sheet.Columns().SetRecCOLINFO(colinfo, sizeof colinfo);
    return sheet.Columns().GetItem(column);
}

bool TTabrixRead::ReadPlainRecord() {
    const uint16_t id = header_.Id;
    TSheet* sheet = inWorksheet_ ? CurrentSheet() : nullptr;
    const uint8_t* d = Data();
    TRecordReader r(d, Length());
    switch (id) {
        case BIFFRECID_XF_BIFF2:
        case BIFFRECID_XF_BIFF3:
        case BIFFRECID_XF_BIFF4:
            keep_ = false;
            owner_.CellFormats().ReadXF(version_, d, Length());
            // Formats read count as defaults from the start: a cell replaced while the file
            // is read must not free the format that other cells still use.
            owner_.CellFormats().SetDefaultCount();
            ++fileXFs_;
            return true;
        case BIFFRECID_FORMAT_BIFF2:  // FORMAT of BIFF2 and BIFF3: the XF records name it by its place
            keep_ = false;
            owner_.CellFormats().NumberFormats().ReadFORMAT(version_, id, d, Length());
            return true;
        case BIFFRECID_IXFE:  // the XF of the next BIFF2 cell record that names 63
            keep_ = false;
            ixfe_ = r.U16At(0);
            return true;
        case BIFFRECID_FONTCOLOR:  // the colour of the BIFF2 font before it
            keep_ = false;
            if (const uint16_t colour = r.U16At(0); owner_.Fonts().Count() > 0) {
                owner_.Fonts().GetItem(owner_.Fonts().Count() - 1)->Color = colour > 255 ? xc0 : TExcelColor(colour);
            }
            return true;
        case BIFFRECID_STYLE:
            // Styles, built-in ones and the user's own, go to the model, which writes them in
            // any version; a record that holds no whole style stays raw.
            if (owner_.Styles().ReadSTYLE(d, Length(), textCodePage_)) keep_ = false;
            return true;
        case BIFFRECID_COLWIDTH: {  // first and last column, width
            if (!sheet) return true;
            keep_ = false;
            const uint16_t width = r.U16At(2);
            for (int c = r.U8At(0), last = r.U8At(1); c <= last; ++c) {
                TXLSColumn* column = PlainColumn(*sheet, c);
                column->Width = width;
                column->CustomWidth = true;
            }
            return true;
        }
        case BIFFRECID_COLUMNDEFAULT: {  // first column, the one past the last, cell attributes
            if (!sheet) return true;
            keep_ = false;
            const int first = r.U16At(0);
            // As many columns as the record holds attributes for.
            const int last = std::min<int>({r.U16At(2), 256, first + int(r.Left() - 4) / 3});
            for (int c = first; c < last; ++c) {
                const uint16_t xf = PlainCellXF(r.At(4 + 3 * size_t(c - first), 3));
                // The default format alone makes no column: one would need a width, which
                // this record does not give.
                if (xf == owner_.CellFormats().DefaultIndex() && !sheet->Columns().GetItem(c)) continue;
                PlainColumn(*sheet, c)->SetFormatIndex(xf);
            }
            return true;
        }
        case BIFFRECID_COLINFO: {
            if (!sheet) return true;
            keep_ = false;
            r.Need(10);
            const uint16_t xf = r.U16At(6);
            std::vector<uint8_t> colinfo(d, d + Length());
            EnsureCellFormats();
            SetU16(colinfo.data() + 6, CellXF(xf));
            Place(INTERNAL_COLINFO);
            sheet->Columns().SetRecCOLINFO(colinfo.data(), colinfo.size());
            return true;
        }
        case BIFFRECID_ROW_BIFF2: {
            if (!sheet) return true;
            keep_ = false;
            r.Need(13);
            uint8_t row[16] = {};
            std::memcpy(row, r.At(0, 6), 6);
            // Bit 15, the default height, means the same in the later versions' ROW: kept.
            const uint16_t height = r.U16At(6);
            SetU16(row + 6, height);
            uint16_t options = 0x0100;
            if (!(height & 0x8000)) options |= 0x0040;  // a height of its own
            uint16_t xf = kDefaultCellFormat;
            if (r.U8At(10) && Length() >= 16) {
                xf = PlainCellXF(r.At(13, 3));
                options |= 0x0080;
            }
            SetU16(row + 12, options);
            SetU16(row + 14, xf);
            sheet->Rows().SetRecROW(row, sizeof row, xf);
            return true;
        }
        case BIFFRECID_DEFAULTROWHEIGHT_BIFF2: {  // the height alone
            defRowHeightRead_ = inWorksheet_;
            const uint8_t height[4] = {0, 0, r.U8At(0), uint8_t(r.U8At(1) & 0x7F)};
            StoreDefault(BIFFRECID_DEFAULTROWHEIGHT, height, sizeof height);
            keep_ = false;
            return true;
        }
        case BIFFRECID_WINDOW1: {  // position, size and a hidden flag
            keep_ = false;
            if (window1Read_ || Length() < 8) return true;
            window1Read_ = true;
            uint8_t window[18] = {};
            std::memcpy(window, r.At(0, 8), 8);
            SetU16(window + 8, uint16_t((Length() > 8 && r.U8At(8) ? 0x01 : 0) | 0x38));
            SetU16(window + 14, 1);
            SetU16(window + 16, 600);
            StoreDefault(BIFFRECID_WINDOW1, window, sizeof window);
            return true;
        }
        case BIFFRECID_WINDOW2_BIFF2: {  // one byte for each flag, position, grid colour
            keep_ = false;
            if (!sheet || window2Read_) return true;
            r.Need(10);
            window2Read_ = true;
            uint16_t options = 0x0600;  // selected and shown
            for (int i = 0; i < 5; ++i)
                if (r.U8At(size_t(i))) options = uint16_t(options | 1u << i);
            if (r.U8At(9)) options |= 0x0020;  // the default grid colour
            options |= 0x0080;            // outline symbols
            uint8_t window[18] = {};
            SetU16(window, options);
            std::memcpy(window + 2, r.At(5, 4), 4);
            SetU16(window + 6, 0x40);
            StoreDefault(BIFFRECID_WINDOW2, window, sizeof window);
            return true;
        }
        case BIFFRECID_WINDOW2:
            keep_ = false;
            if (!sheet || window2Read_) return true;
            window2Read_ = true;
            ReadWidened(BIFFRECID_WINDOW2, 18, 10);
            return true;
        case BIFFRECID_SELECTION:
            StoreDefault();
            if (sheet) sheet->SelectedAreas().AddFromSelection(d, Length());
            return true;
        case BIFFRECID_HEADER:
        case BIFFRECID_FOOTER:
            if (!sheet) return true;
            Place(INTERNAL_HEADERFOOTER);
            sheet->PrintSettings().ReadHeaderFooter(id, d, Length(), false, textCodePage_);
            return true;
        case BIFFRECID_LEFTMARGIN:
        case BIFFRECID_RIGHTMARGIN:
        case BIFFRECID_TOPMARGIN:
        case BIFFRECID_BOTTOMMARGIN:
            if (!sheet) return true;
            Place(INTERNAL_MARGINS);
            sheet->PrintSettings().ReadMargin(id, d, Length());
            return true;
        // Settings whose later form is theirs: into the sheet's or the workbook's defaults.
        case BIFFRECID_DEFCOLWIDTH:
        case BIFFRECID_DEFAULTROWHEIGHT:
            (id == BIFFRECID_DEFCOLWIDTH ? defColWidthRead_ : defRowHeightRead_) = inWorksheet_;
            StoreDefault();
            return true;
        case BIFFRECID_WSBOOL:
            StoreDefault();
            return true;
        default:
            if (!IsSettingRecord(id)) return false;
            StoreDefault();
            return true;
    }
}

// After the record loop: a plain file without XF records or cells still gets the formats
// and fonts of a new workbook, with their six built-in styles.
void TTabrixRead::FinishPlainFile() {
    EnsureCellFormats();
    if (defaultFormatsAdded_ && owner_.Styles().Count() == 0)
        for (const auto& s : TStyles::BuiltInStyles()) owner_.Styles().Add(s);
}

}  // namespace xls
