// The plain worksheet file of Excel 4.0: one sheet, no compound file, every record in its
// BIFF4 form, generated from the model.
#include <algorithm>
#include <map>

#include "engine/biff/record_bytes.h"
#include "engine/biff/record_storage.h"
#include "engine/drawing/charts.h"
#include "engine/drawing/escher_drawing.h"
#include "engine/model/palette.h"
#include "engine/workbook/cell_records.h"
#include "engine/workbook/cell_writer.h"
#include "engine/workbook/tabrix.h"
#include "engine/workbook/tabrix_write.h"
#include "engine/workbook/workbook_io.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/format.h"

namespace xls {

namespace {

// Sheet settings records whose BIFF8 form is also their BIFF4 form, in writing order.
constexpr uint16_t kSheetSettings[] = {
    BIFFRECID_CALCMODE, BIFFRECID_CALCCOUNT, BIFFRECID_REFMODE, BIFFRECID_ITERATION,
    BIFFRECID_DELTA, BIFFRECID_SAVERECALC, BIFFRECID_PRINTHEADERS, BIFFRECID_PRINTGRIDLINES,
    BIFFRECID_GRIDSET, BIFFRECID_GUTS, BIFFRECID_DEFAULTROWHEIGHT, BIFFRECID_WSBOOL};
constexpr uint16_t kPrintSettings[] = {BIFFRECID_HCENTER, BIFFRECID_VCENTER, BIFFRECID_SETUP};

// A 5-bit colour index of BIFF3/4: the system colours 64 and 65 take their old numbers.
uint32_t OldColour(uint32_t index, uint32_t systemColour) {
    if (index >= 64) return systemColour;
    return index < 32 ? index : 0x18;
}

uint32_t Field(const uint8_t* p, int bytes, int shift, int width) {
    uint32_t v = bytes == 2 ? GetU16(p) : GetU32(p);
    return (v >> shift) & ((1u << width) - 1);
}

uint32_t OldBorder(uint32_t style) { return style <= 7 ? style : 1; }

// The BIFF4 XF of a BIFF8 XF body: 8-bit font and format indexes (the format is numbered by
// its place among the FORMAT records), 3-bit border styles and 5-bit colours.
std::vector<uint8_t> XFRecordBIFF4(const std::vector<uint8_t>& x, uint8_t formatIndex) {
    if (x.size() < 20) throw Exception(kRecordTooShort);
    std::vector<uint8_t> out;
    const uint16_t font = GetU16(x.data());
    PutU8(out, uint8_t(font <= 255 ? font : 0));
    PutU8(out, formatIndex);
    PutU16(out, GetU16(x.data() + 4));  // protection, style flag and parent
    const uint8_t rotation = x[7];
    const uint32_t orientation = rotation == 255 ? 1 : rotation > 135 ? 3 : rotation > 45 ? 2 : 0;
    const uint32_t horiz = x[6] & 7, vert = std::min<uint32_t>((x[6] >> 4) & 7, 3);
    PutU8(out, uint8_t((horiz == 7 ? 0 : horiz) | (x[6] & 0x08) | vert << 4 | orientation << 6));
    PutU8(out, uint8_t(x[9] & 0xFC));
    const uint8_t* b1 = x.data() + 10;
    const uint8_t* b2 = x.data() + 14;
    const uint8_t* b3 = x.data() + 18;
    const uint32_t pattern = std::min<uint32_t>(Field(b2, 4, 26, 6), 18);
    PutU16(out, uint16_t(pattern | OldColour(Field(b3, 2, 0, 7), 0x18) << 6 | OldColour(Field(b3, 2, 7, 7), 0x19) << 11));
    const uint32_t border = OldBorder(Field(b1, 4, 8, 4)) | OldColour(Field(b2, 4, 0, 7), 0x18) << 3 |
                            OldBorder(Field(b1, 4, 0, 4)) << 8 | OldColour(Field(b1, 4, 16, 7), 0x18) << 11 |
                            OldBorder(Field(b1, 4, 12, 4)) << 16 | OldColour(Field(b2, 4, 7, 7), 0x18) << 19 |
                            OldBorder(Field(b1, 4, 4, 4)) << 24 | OldColour(Field(b1, 4, 23, 7), 0x18) << 27;
    PutU32(out, border);
    return out;
}

// FONT of BIFF3/4: height, attributes, colour, 8-bit name.
std::vector<uint8_t> FontRecordBIFF4(const TXFont& font, int codePage) {
    std::vector<uint8_t> out;
    PutU16(out, uint16_t(font.Size20));
    uint16_t options = 0;
    if (font.Style & StyleBit(xfsBold)) options |= 0x0001;
    if (font.Style & StyleBit(xfsItalic)) options |= 0x0002;
    if (font.Underline != xulNone) options |= 0x0004;
    if (font.Style & StyleBit(xfsStrikeOut)) options |= 0x0008;
    PutU16(out, options);
    PutU16(out, font.Color == 0 ? 0x7FFF : uint16_t(font.Color));
    const std::string name = WideToAnsi(font.Name, codePage).substr(0, 255);
    PutU8(out, uint8_t(name.size()));
    PutBytes(out, name.data(), name.size());
    return out;
}

}  // namespace

void CheckPlainWorkbook(TTabrix2& book) {
    const int sheetCount = book.Sheets().Count() + book.SheetCharts().Count();
    if (sheetCount != 1)
        throw Exception(Format("An Excel 4.0 file holds one sheet; this workbook has %d", sheetCount));
    if (!book.WritePassword.empty()) throw Exception("Saving with a password is possible in Excel 97 files only");
}

void TTabrixWrite::WriteBiff4(TStream* target) {
    CheckPlainWorkbook(owner_);
    TSheet& sheet = *owner_.Sheets().GetItem(0);
    sheet.StoreProtection();
    sheet.UpdateDimensions();
    if (!sheet.LoadedFromFile) {
        sheet.RecordStorage().FillFromDefaults();
        sheet.LoadedFromFile = 1;
    }
    TRecordStorageGlobals& globalStorage = owner_.GlobalStorage();
    if (globalStorage.Count() == 0) globalStorage.FillFromDefaults();
    // Read only: shared default records stay shared.
    const TRecordStorageGlobals& globals = globalStorage;
    const TRecordStorageSheet& storage = sheet.RecordStorage();
    int codePage = WorkbookCodePage(owner_);
    if (codePage == 0) codePage = AnsiCodePage();
    sheetIndex_ = 0;
    stream_.SetTargetStream(target);
    try {
        stream_.OpenWrite(target ? std::string() : WideFileNameToPath(owner_.Filename), xvExcel40);
        const uint8_t bof[6] = {0x00, 0x00, 0x10, 0x00, 0xAF, 0x18};
        WriteRecordData(BIFFRECID_BOF_BIFF4, bof, sizeof bof);

        const TRecordBlock* user = globals.GetDefault(BIFFRECID_WRITEACCESS);
        const std::vector<uint8_t> access = WriteAccessBeforeBiff8(user ? user->Data : std::vector<uint8_t>{}, codePage);
        WriteRecordData(BIFFRECID_WRITEACCESS, access.data(), access.size());
        uint8_t cp[2];
        SetU16(cp, uint16_t(codePage));
        WriteRecordData(BIFFRECID_CODEPAGE, cp, 2);

        auto writeDefault = [&](const TRecordBlock* b) {
            if (b) WriteRecordData(b->Id, b->Data.data(), b->Data.size());
        };
        // A sheet setting the file read did not hold stays unwritten, as in the later versions.
        for (uint16_t id : kSheetSettings)
            if (const TRecordBlock* b = storage.GetDefault(id); b && storage.Writes(*b)) writeDefault(b);
        for (uint16_t id : {BIFFRECID_PRECISION, BIFFRECID_DATEMODE, BIFFRECID_HIDEOBJ}) writeDefault(globals.GetDefault(id));

        for (int i = 0; i < owner_.Fonts().Count(); ++i) {
            if (i == 4) continue;  // font 4 is never stored
            const std::vector<uint8_t> d = FontRecordBIFF4(*owner_.Fonts().GetItem(i), codePage);
            WriteRecordData(BIFFRECID_FONT_BIFF3, d.data(), d.size());
        }
        for (const TRecordBlock& b : sheet.PrintSettings().HeaderFooterRecords(false, codePage)) writeDefault(&b);
        for (const TRecordBlock& b : sheet.PrintSettings().MarginRecords()) writeDefault(&b);
        for (const TRecordBlock& b : sheet.PrintSettings().PagebreakRecords(false)) writeDefault(&b);
        for (uint16_t id : kPrintSettings) writeDefault(storage.GetDefault(id));
        writeDefault(globals.GetDefault(BIFFRECID_BACKUP));

        // Number formats are numbered by their place among the FORMAT records.
        const TNumberFormats& formats = owner_.CellFormats().NumberFormats();
        std::map<int, uint8_t> place;
        for (int i = 0; i < formats.Count(); ++i) {
            const TNumberFormat& f = *formats.GetItem(i);
            if (f.Text.empty() && f.Id != 0) continue;
            if (place.size() == 256) throw Exception("An Excel 4.0 file holds at most 256 number formats");
            const std::string text = WideToAnsi(f.Id == 0 && f.Text.empty() ? u"General" : f.Text, codePage).substr(0, 255);
            std::vector<uint8_t> d = {0, 0, uint8_t(text.size())};
            PutBytes(d, text.data(), text.size());
            place[f.Id] = uint8_t(place.size());
            WriteRecordData(BIFFRECID_FORMAT, d.data(), d.size());
        }
        // The names of a BIFF3 or BIFF4 file, kept as read: their tokens are BIFF4's.
        for (int i = 0; i < storage.Count(); ++i)
            if (const TRecordBlock* b = storage.GetRecord(i); b && b->Id == BIFFRECID_NAME_BIFF3) writeDefault(b);
        writeDefault(globals.GetDefault(BIFFRECID_WINDOWPROTECT));
        writeDefault(storage.GetDefault(BIFFRECID_PROTECT));
        const TCellFormats& xfs = owner_.CellFormats();
        for (int i = 0; i < xfs.Count(); ++i) {
            const TCellFormat& xf = *xfs.GetItem(i);
            auto found = place.find(xf.GetNumberFormatId());
            const std::vector<uint8_t> d = XFRecordBIFF4(xf.WriteBIFF8(), found == place.end() ? 0 : found->second);
            WriteRecordData(BIFFRECID_XF_BIFF4, d.data(), d.size());
        }
        if (owner_.XFShift) {
            for (const auto& s : TStyles::BuiltInStyles()) WriteRecordData(BIFFRECID_STYLE, s.data(), s.size());
        } else {
            WriteRecords(owner_.Styles().WriteSTYLEs(xvExcel40, codePage), BIFFRECID_STYLE);
        }
        if (const TRecordBlock* b = storage.GetDefault(BIFFRECID_DEFCOLWIDTH); b && storage.Writes(*b)) writeDefault(b);
        sheet.Columns().SaveToStream(stream_);

        std::vector<uint8_t> dim;
        if (const TRecordBlock* d = storage.GetDimensions(); d && d->Length() >= 12) {
            PutU16(dim, uint16_t(std::min<uint32_t>(GetU32(d->Data.data()), 0xFFFF)));
            PutU16(dim, uint16_t(std::min<uint32_t>(GetU32(d->Data.data() + 4), 0xFFFF)));
            PutU16(dim, GetU16(d->Data.data() + 8));
            PutU16(dim, GetU16(d->Data.data() + 10));
        } else {
            dim.assign(8, 0);
        }
        PutU16(dim, 0);
        WriteRecordData(BIFFRECID_DIMENSIONS, dim.data(), dim.size());
        TXLSRows& rows = sheet.Rows();
        for (int r = 0; r < rows.Count(); ++r) {
            const std::vector<uint8_t> rec = rows.GetRecROW(r);
            WriteRecordData(BIFFRECID_ROW, rec.data(), rec.size());
        }
        WriteCells(owner_, sheet, xvExcel40, stream_);

        // WINDOW1 of BIFF2-4: position, size and a hidden flag.
        TWorkbookData& book = owner_.Workbook();
        std::vector<uint8_t> w1;
        for (uint16_t v : {book.GetLeft(), book.GetTop(), book.GetWidth(), book.GetHeight()}) PutU16(w1, v);
        PutU8(w1, (book.GetOptions() & (1u << woHidden)) ? 1 : 0);
        WriteRecordData(BIFFRECID_WINDOW1, w1.data(), w1.size());
        // WINDOW2 of BIFF3-5: flags, first row and column, the grid colour (the default one).
        std::vector<uint8_t> w2;
        const TRecordBlock* window2 = storage.GetWindow2();
        PutU16(w2, uint16_t((window2 && window2->Length() >= 6 ? window2->GetWord(0) : 0x06B6) | 0x0020));
        PutU16(w2, window2 && window2->Length() >= 6 ? window2->GetWord(2) : 0);
        PutU16(w2, window2 && window2->Length() >= 6 ? window2->GetWord(4) : 0);
        PutU32(w2, 0);
        WriteRecordData(BIFFRECID_WINDOW2, w2.data(), w2.size());
        for (const TRecordBlock& b : sheet.Pane().PaneRecords()) writeDefault(&b);
        if (!sheet.Pane().HasSplit()) writeDefault(storage.GetSelection());
        WriteRecordData(BIFFRECID_EOF, nullptr, 0);
        stream_.Close();
    } catch (...) {
        stream_.Abandon();
        throw;
    }
}

}  // namespace xls
