// Cell records as the reader takes them: every offset, length and count is checked
// against the record, and a cell outside columns 0..255 is refused rather than folded
// into another cell.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/workbook/cell_records.h"
#include "engine/workbook/tabrix_read.h"
#include "engine/formula/token_walkers.h"
#include "engine/biff/record_bytes.h"
#include "engine/biff/biff_records.h"
#include "engine/biff/record_storage.h"
#include "engine/workbook/tabrix.h"
#include "engine/biff/xls_utils.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/le_bytes.h"

namespace xls {

namespace {

[[noreturn]] void RefuseColumn(int col) { throw Exception(Format("Invalid column %d in cell record", col)); }

inline int CheckedColumn(int col) {
    if (col > 255) RefuseColumn(col);
    return col;
}

bool IsSpecialResult(const uint8_t* result) { return result[6] == 0xFF && result[7] == 0xFF; }

// BIFF8 8-bit text is Latin-1 (codePage -1); older text is in the file's code page.
std::u16string Bytes8ToWide(const uint8_t* p, size_t n, int codePage) {
    std::string_view bytes(reinterpret_cast<const char*>(p), n);
    return codePage < 0 ? Latin1ToWide(bytes) : AnsiToWide(bytes, codePage);
}

std::u16string Utf16ToWide(const uint8_t* p, size_t n) {
    std::u16string s(n, u'\0');
    for (size_t i = 0; i < n; ++i) s[i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
    return s;
}

// The n characters after a BIFF8 option byte: UTF-16LE with bit 0 set, else 8-bit.
std::u16string Biff8Chars(TRecordReader& r, size_t n, uint8_t option) {
    r.Need(option & 1 ? 2 * n : n);
    return option & 1 ? Utf16ToWide(r.Current(), n) : Bytes8ToWide(r.Current(), n, -1);
}

// A row's cells come in order: a value read goes to the end of the row placed into last
// where it can, with one look at the row, else the sheet places it.
inline void PlaceNumber(TSheet& sheet, int col, int row, double value, uint16_t xf) {
    TCellValue v = TCellValue::Of(ckFloat);
    v.Float = value;
    if (!sheet.Cells().AppendValue(PackCellKey(col, row), v, xf)) sheet.SetFloatCell(col, row, value, xf);
}

void PlaceBlank(TSheet& sheet, int col, int row, uint16_t xf) {
    if (!sheet.Cells().AppendValue(PackCellKey(col, row), TCellValue::Of(ckBlank), xf)) sheet.SetBlankCell(col, row, xf);
}

void PlaceReadString(TSheet& sheet, int col, int row, TSSTEntry* entry, int index, uint16_t xf) {
    TCellValue v = TCellValue::Of(ckString);
    v.Entry = entry;
    if (sheet.Cells().AppendValue(PackCellKey(col, row), v, xf)) ++entry->RefCount;  // the cell's reference
    else sheet.SetSSTCell(col, row, index, xf);
}

// The format index a cell record names, in a table of count formats: the default format
// for one the table does not have.
inline uint16_t FormatIndexIn(uint16_t xf, int count) {
    if (xf < count) return xf;
    return count > 15 ? 15 : 0;
}

}  // namespace

// A LABELSST's cell takes the string the file reads at index; an index that names none
// fails with the position after the record.
inline void TTabrixRead::PlaceSSTCell(TSheet& sheet, int col, int row, uint16_t xf, int index) {
    TSSTEntry* entry = owner_.Sheets().SST().FindReadEntry(index);
    if (!entry) RefuseSSTIndex();
    PlaceReadString(sheet, col, row, entry, index, xf);
}

void TTabrixRead::RefuseSSTIndex() const {
    throw Exception(Format("Read error at %.8d", int(recordStart_ + 4 + Length())));
}

// A NUMBER, RK or LABELSST record whole and within the sheet's columns, placed where it
// lies with no pass through the record reader; false, with nothing done, for every other
// record.
inline bool TTabrixRead::PlaceCellInPlace(TSheet& sheet, uint16_t id, const uint8_t* d, uint16_t length,
                                          int formatCount) {
    if (length < 10 || GetU16(d + 2) > 255) return false;
    const int col = GetU16(d + 2);
    const uint16_t xf = FormatIndexIn(GetU16(d + 4), formatCount);
    switch (id) {
        case BIFFRECID_NUMBER:
            if (length < 14) return false;
            PlaceNumber(sheet, col, GetU16(d), GetF64(d + 6), xf);
            return true;
        case BIFFRECID_RK:
            PlaceNumber(sheet, col, GetU16(d), DecodeRK(GetU32(d + 6)), xf);
            return true;
        case BIFFRECID_LABELSST:
            PlaceSSTCell(sheet, col, GetU16(d), xf, int(GetU32(d + 6)));
            return true;
        default:
            return false;
    }
}

// A MULRK or MULBLANK record whole and within the sheet's columns, placed the same way
// (the record loop's reading of one refuses a record cut short or past the columns first).
bool TTabrixRead::PlaceRun(TSheet& sheet, uint16_t id, const uint8_t* d, uint16_t length, int formatCount) {
    if (length < 6) return false;
    const int col = GetU16(d + 2);
    const int row = GetU16(d);
    if (id == BIFFRECID_MULRK) {
        // Each cell is its format and its number, six bytes; the last column follows.
        const int n = (length - 6) / 6;
        if (n > 0 && col + n - 1 > 255) return false;
        for (int i = 0; i < n; ++i)
            PlaceNumber(sheet, col + i, row, DecodeRK(GetU32(d + 6 + 6 * i)), FormatIndexIn(GetU16(d + 4 + 6 * i), formatCount));
        return true;
    }
    if (id == BIFFRECID_MULBLANK) {
        const int n = (length - 6) / 2;
        if (n > 0 && col + n - 1 > 255) return false;
        for (int i = 0; i < n; ++i) PlaceBlank(sheet, col + i, row, FormatIndexIn(GetU16(d + 4 + 2 * i), formatCount));
        return true;
    }
    return false;
}

// 8-bit text of BIFF8 records is Latin-1; older files hold the text in the system code
// page, which is also what the writer puts back.
// A cell whose format the file does not have takes the default format.
int TTabrixRead::CellFormatCount() {
    if (!Biff5Up()) EnsureCellFormats();
    return owner_.CellFormats().Count();
}

uint16_t TTabrixRead::CellXF(uint16_t xf) { return FormatIndexIn(xf, CellFormatCount()); }

// ARRAY and TABLE under their BIFF2 ids hold the layout of their BIFF5/BIFF8 substream,
// as other writers put them there.
uint16_t TTabrixRead::SubstreamRecordId(uint16_t id) const {
    if (!Biff5Up()) return id;
    if (id == BIFFRECID_ARRAY_BIFF2) return BIFFRECID_ARRAY;
    if (id == BIFFRECID_TABLE_BIFF2) return BIFFRECID_TABLE;
    return id;
}

// Some writers give a cell or ROW record of a BIFF5/BIFF8 substream the id of its BIFF2
// form; the length tells which layout it holds, and the record is read as the one it is.
uint16_t TTabrixRead::CellRecordId() const {
    const uint16_t id = header_.Id;
    if (!Biff5Up()) return id;
    switch (id) {
        case BIFFRECID_ROW_BIFF2:
            return Length() == 16 ? BIFFRECID_ROW : id;
        case BIFFRECID_BLANK_BIFF2:
            return Length() == 6 ? BIFFRECID_BLANK : id;
        case BIFFRECID_NUMBER_BIFF2:
            return Length() == 14 ? BIFFRECID_NUMBER : id;
        case BIFFRECID_BOOLERR_BIFF2:
            return Length() == 8 ? BIFFRECID_BOOLERR : id;
        case BIFFRECID_LABEL_BIFF2:
            return Length() >= 8 && Length() == 8 + Data()[7] ? id : BIFFRECID_LABEL;
        default:
            return SubstreamRecordId(id);
    }
}

void TTabrixRead::ReadCellsInPlace(int& count) {
    TSheet* sheet = CurrentSheet();
    size_t available;
    int64_t at;
    const uint8_t* const bytes = sheet ? stream_.BytesInPlace(available, at) : nullptr;
    if (!bytes) return;
    const int64_t streamSize = stream_.StreamSize();
    const bool progress = owner_.OnProgress && streamSize > 0;
    const int formatCount = owner_.CellFormats().Count();  // the records read here add none
    size_t used = 0;
    while (available - used >= 4) {
        const uint8_t* p = bytes + used;
        const uint16_t id = GetU16(p);
        const uint16_t length = GetU16(p + 2);
        if (!IsInPlaceRecord(id) || length > available - used - 4) break;
        if (!cellsMet_) CellsHere();
        header_.Id = id;
        header_.Length = length;
        recordStart_ = at + int64_t(used);
        inPlace_ = p + 4;
        used += 4 + size_t(length);
        afterName_ = false;
        try {
            if (progress && count % 100 == 0 && count > 0)
                Progress(int(std::lround(double(at + int64_t(used)) / double(streamSize) * 100.0)));
            if (!PlaceCellInPlace(*sheet, id, inPlace_, length, formatCount) &&
                !PlaceRun(*sheet, id, inPlace_, length, formatCount)) {
                if (id == BIFFRECID_ROW) ReadRow(*sheet);
                else if (id != BIFFRECID_DBCELL) ReadCell(*sheet, id);
            }
        } catch (const Exception& e) {
            inPlace_ = nullptr;
            stream_.SkipInPlace(used, recordStart_, length);
            throw RecordFailure(count, e);
        }
        ++count;
    }
    inPlace_ = nullptr;
    if (used > 0) stream_.SkipInPlace(used, recordStart_, header_.Length);
}

void TTabrixRead::ReadRow(TSheet& sheet) {
    keep_ = false;
    const uint8_t* p = TRecordReader(Data(), Length()).At(0, 16);
    const uint16_t xf = (GetU16(p + 12) & 0x80) ? uint16_t(GetU16(p + 14) & 0x0FFF) : 15;
    sheet.Rows().SetRecROW(p, 16, xf);
}

void TTabrixRead::ReadCell(TSheet& sheet, uint16_t id) {
    keep_ = false;
    TRecordReader r(Data(), Length());
    const int row = r.U16();
    const int col = r.U16();
    switch (id) {
        case BIFFRECID_BLANK:
            r.Need(2);
            PlaceBlank(sheet, CheckedColumn(col), row, CellXF(r.U16At(0)));
            return;
        case BIFFRECID_MULBLANK:
        case BIFFRECID_MULRK: {
            // Each cell is its format (and a MULRK's number); the last column follows.
            r.Need(2);
            const int n = (Length() - 6) / (id == BIFFRECID_MULRK ? 6 : 2);
            if (n > 0) CheckedColumn(col + n - 1);
            PlaceRun(sheet, id, Data(), Length(), CellFormatCount());
            return;
        }
        case BIFFRECID_BLANK_BIFF2:  // BLANK of BIFF2
            r.Need(3);
            sheet.SetBlankCell(CheckedColumn(col), row, PlainCellXF(r.At(0, 3)));
            return;
        case BIFFRECID_INTEGER_BIFF2:
            r.Need(5);
            sheet.SetFloatCell(CheckedColumn(col), row, double(r.U16At(3)), PlainCellXF(r.At(0, 3)));
            return;
        case BIFFRECID_NUMBER_BIFF2:
            r.Need(11);
            sheet.SetFloatCell(CheckedColumn(col), row, r.F64At(3), PlainCellXF(r.At(0, 3)));
            return;
        case BIFFRECID_NUMBER:
            r.Need(10);
            PlaceNumber(sheet, CheckedColumn(col), row, r.F64At(2), CellXF(r.U16At(0)));
            return;
        case BIFFRECID_RK:
        case BIFFRECID_RK_BIFF2:
            r.Need(6);
            PlaceNumber(sheet, CheckedColumn(col), row, DecodeRK(r.U32At(2)), CellXF(r.U16At(0)));
            return;
        case BIFFRECID_LABEL_BIFF2:
        case BIFFRECID_LABEL:
        case BIFFRECID_RSTRING:
            ReadTextCell(sheet, id, r, row, col);
            return;
        case BIFFRECID_LABELSST:
            r.Need(6);
            CheckedColumn(col);
            PlaceSSTCell(sheet, col, row, CellXF(r.U16At(0)), int(r.U32At(2)));
            return;
        case BIFFRECID_BOOLERR_BIFF2:
            // Three bytes of cell attributes, then the value and the error flag.
            r.Need(5);
            if (r.U8At(4) == 0)
                sheet.SetBooleanCell(CheckedColumn(col), row, r.U8At(3), PlainCellXF(r.At(0, 3)));
            else
                sheet.SetErrorCell(CheckedColumn(col), row, r.U8At(3), PlainCellXF(r.At(0, 3)));
            return;
        case BIFFRECID_BOOLERR:
            r.Need(4);
            if (r.U8At(3) == 0)
                sheet.SetBooleanCell(CheckedColumn(col), row, r.U8At(2), CellXF(r.U16At(0)));
            else
                sheet.SetErrorCell(CheckedColumn(col), row, r.U8At(2), CellXF(r.U16At(0)));
            return;
        default:
            return;
    }
}

// The text cells: LABEL of every version (BIFF2's with its cell attributes) and RSTRING.
void TTabrixRead::ReadTextCell(TSheet& sheet, uint16_t id, TRecordReader& r, int row, int col) {
    if (id == BIFFRECID_LABEL_BIFF2) {
        const uint8_t* attributes = r.At(0, 3);
        r.Skip(3);
        const size_t n = r.U8();
        r.Need(n);
        sheet.SetStringCell(CheckedColumn(col), row, Bytes8ToWide(r.Current(), n, textCodePage_), PlainCellXF(attributes));
        return;
    }
    const uint16_t xf = CellXF(r.U16());
    const size_t n = r.U16();
    std::u16string text;
    if (Biff8()) {
        const uint8_t option = r.U8();
        text = Biff8Chars(r, n, option);
        r.Skip(option & 1 ? 2 * n : n);
    } else {
        // Files this library wrote before put an option byte 0 in front of the
        // characters; such a record is one byte longer than its text.
        if (id == BIFFRECID_LABEL && r.Left() == n + 1 && r.Current()[0] == 0) r.Skip(1);
        r.Need(n);
        text = Bytes8ToWide(r.Current(), n, textCodePage_);
        r.Skip(n);
    }
    std::vector<TSSTRun> runs;
    if (id == BIFFRECID_RSTRING) runs = RichTextRuns(r, text.size());
    sheet.SetStringCell(CheckedColumn(col), row, text, xf, runs);
}

// The formatting runs after the text of an RSTRING: a count and (character, font) pairs,
// 8-bit before BIFF8 and 16-bit in BIFF8. A run that names no font or no character of the
// text, or that does not follow the one before it, is left out; the text reads anyway.
std::vector<TSSTRun> TTabrixRead::RichTextRuns(TRecordReader& r, size_t textLength) const {
    std::vector<TSSTRun> runs;
    const size_t width = Biff8() ? 2 : 1;
    if (r.Left() < width) return runs;
    const size_t count = width == 2 ? r.U16() : r.U8();
    TXFonts& fonts = owner_.Fonts();
    for (size_t i = 0; i < count && r.Left() >= 2 * width; ++i) {
        const size_t position = width == 2 ? r.U16() : r.U8();
        const int font = width == 2 ? r.U16() : r.U8();
        if (position >= textLength || font >= fonts.Count()) continue;
        if (!runs.empty() && position <= runs.back().Position) continue;
        TSSTRun run;
        run.Position = uint32_t(position);
        run.Font = fonts.GetItem(font);
        runs.push_back(run);
    }
    return runs;
}

std::vector<uint8_t> TTabrixRead::ReadWholeRecord(uint16_t& id) {
    TRecordHeader h;
    if (stream_.ReadHeader(h) < 4) throw Exception(kRecordTooShort);
    if (h.Length > buffer_.size()) throw Exception(kRecordTooShort);
    std::vector<uint8_t> data(h.Length);
    if (h.Length && stream_.Read(data.data(), h.Length) < h.Length) throw Exception(kRecordTooShort);
    id = h.Id;
    return data;
}

void TTabrixRead::ReadSharedFormula() {
    uint16_t id;
    std::vector<uint8_t> d = ReadWholeRecord(id);
    TRecordReader r(d.data(), d.size());
    TSharedFormula f;
    f.Row1 = r.U16();
    f.Row2 = r.U16();
    f.Col1 = r.U8();
    f.Col2 = r.U8();
    r.Skip(2);
    const size_t n = r.U16();
    r.Need(n);
    f.Tokens.assign(r.Current(), r.Current() + n);
    sharedFormulas_.push_back(std::move(f));
}

// An array cell with a text result is followed by its STRING record.
void TTabrixRead::ReadArrayText(int col, int row, const uint8_t* result) {
    if (!IsSpecialResult(result) || result[0] != 0) return;
    const uint16_t next = stream_.PeekRecordId();
    if (next != BIFFRECID_STRING && next != BIFFRECID_STRING_BIFF2) return;
    std::u16string text;
    ReadStringRecord(text);
    if (auto* cell = dynamic_cast<TArrayFormulaCell*>(CurrentSheet()->GetCell(col, row))) cell->ResultText = text;
}

// The cell's ptgExp names the first cell of its shared formula; ranges of several shared
// formulas may overlap, so that anchor picks the record. A cell whose anchor matches no
// record takes the first one whose range holds it.
bool TTabrixRead::ApplySharedFormula(int col, int row, const std::vector<uint8_t>& cellTokens,
                                     std::vector<uint8_t>& tokens) {
    const TSharedFormula* chosen = nullptr;
    if (cellTokens.size() >= 5) {
        // The ptgExp token: the row and column of the formula's first cell.
        const TRecordReader exp(cellTokens.data(), cellTokens.size());
        const int anchorRow = exp.U16At(1);
        const int anchorCol = exp.U16At(3);
        for (const TSharedFormula& f : sharedFormulas_) {
            if (f.Row1 == anchorRow && f.Col1 == anchorCol && row >= f.Row1 && row <= f.Row2 && col >= f.Col1 &&
                col <= f.Col2) {
                chosen = &f;
                break;
            }
        }
    }
    for (size_t i = 0; !chosen && i < sharedFormulas_.size(); ++i) {
        const TSharedFormula& f = sharedFormulas_[i];
        if (row >= f.Row1 && row <= f.Row2 && col >= f.Col1 && col <= f.Col2) chosen = &f;
    }
    if (!chosen) return false;
    tokens = chosen->Tokens;
    if (!tokens.empty()) ConvertSharedFormula(version_, tokens.data(), int(tokens.size()), row, col);
    return true;
}

void TTabrixRead::ReadFormula() {
    keep_ = false;
    if (version_ <= xvExcel21) {
        TRecordReader r(Data(), Length());
        r.Need(17);
        const int col = CheckedColumn(r.U16At(2));
        const int row = r.U16At(0);
        const int formulaLength = r.U8At(16);
        const int blockSize = Length() - 17;
        if (formulaLength > blockSize) throw Exception("Formula length exceeds its record");
        const uint16_t xf = PlainCellXF(r.At(4, 3));
        const uint8_t* result = r.At(7, 8);
        const uint8_t* tokens = r.At(17, size_t(blockSize));
        if (IsSpecialResult(result))
            ReadFormulaResult(result[0], result[2], tokens, formulaLength, blockSize, xf, col, row);
        else
            CurrentSheet()->SetNumberFormulaCell(col, row, GetF64(result), formulaLength, blockSize, tokens, xf);
        return;
    }
    ReadFormulaBody(kFormulaRecordHeaderSize, 20, true);
}

void TTabrixRead::ReadFormulaBIFF3() {
    keep_ = false;
    if (lowestBiffVersion_ == 6) {
        ReadFormulaBody(kFormulaRecordHeaderSize, 20, true);
        return;
    }
    ReadFormulaBody(kFormulaRecordHeaderSizeBIFF4, 16, false);
}

// The FORMULA layouts of BIFF5/BIFF8 (tokens from 22) and BIFF3/BIFF4 (tokens from 18).
void TTabrixRead::ReadFormulaBody(int tokenStart, int formulaLengthOffset, bool biff8Layout) {
    TRecordReader r(Data(), Length());
    r.Need(size_t(tokenStart));
    const int row = r.U16At(0);
    const int col = CheckedColumn(r.U16At(2));
    const uint16_t xf = CellXF(r.U16At(4));
    const uint8_t* result = r.At(6, 8);
    int formulaLength = r.U16At(size_t(formulaLengthOffset));
    int blockSize = Length() - tokenStart;
    if (formulaLength > blockSize) throw Exception("Formula length exceeds its record");
    const uint8_t* tokenData = r.At(size_t(tokenStart), size_t(blockSize));
    std::vector<uint8_t> tokens(tokenData, tokenData + blockSize);
    TSheet* sheet = CurrentSheet();
    // The first cell of a data table (ptgTbl) brings the table's TABLE record; the cell
    // keeps it, so that it is written back right after the cell.
    std::vector<uint8_t> table;
    if (blockSize > 0 && tokens[0] == 0x02 && SubstreamRecordId(stream_.PeekRecordId()) == BIFFRECID_TABLE) {
        uint16_t id;
        table = ReadWholeRecord(id);
    }
    const bool made = MakeFormulaCell(col, row, xf, result, tokens, formulaLength, blockSize, biff8Layout);
    if (table.empty()) return;
    auto* cell = made ? dynamic_cast<TFormulaCell*>(sheet->GetCell(col, row)) : nullptr;
    if (cell) cell->TableRecord = std::move(table);
    else storage_->AddRecord(BIFFRECID_TABLE, table.data(), uint16_t(table.size()));
}

// Makes the cell of a FORMULA record (and reads the records that belong to it); false
// when the record makes no cell.
bool TTabrixRead::MakeFormulaCell(int col, int row, uint16_t xf, const uint8_t* result, std::vector<uint8_t>& tokens,
                                  int formulaLength, int blockSize, bool biff8Layout) {
    TSheet* sheet = CurrentSheet();
    if (!biff8Layout) {
        // A cell of an array formula: the ARRAY record after its first cell lacks the 4-byte
        // field before the token length that BIFF5 added, which the array's block takes.
        if (blockSize > 0 && tokens[0] == 0x01) {
            int member = 1;
            if (stream_.PeekRecordId() == BIFFRECID_ARRAY) {
                uint16_t id;
                const std::vector<uint8_t> record = ReadWholeRecord(id);
                if (record.size() < 10) throw Exception(kRecordTooShort);
                std::vector<uint8_t> block(record.begin(), record.begin() + 8);
                block.insert(block.end(), 4, 0);
                block.insert(block.end(), record.begin() + 8, record.end());
                arrayBlocks_.push_back(std::move(block));
                member = 0;
            }
            for (size_t i = arrayBlocks_.size(); i-- > 0;) {
                const std::vector<uint8_t>& a = arrayBlocks_[i];
                if (row < GetU16(a.data()) || row > GetU16(a.data() + 2) || col < a[4] || col > a[5]) continue;
                const uint8_t kind = member == 0 && i + 1 == arrayBlocks_.size() ? 0 : 1;
                sheet->SetArrayFormulaCell(col, row, kind, int(a.size()), a.data(), result, formulaLength, blockSize,
                                           tokens.data(), xf);
                ReadArrayText(col, row, result);
                return true;
            }
        }
        // A result that is no number makes its own cell; the number cell stands otherwise.
        if (IsSpecialResult(result) &&
            ReadFormulaResult(result[0], result[2], tokens.data(), formulaLength, formulaLength, xf, col, row))
            return true;
        sheet->SetNumberFormulaCell(col, row, GetF64(result), formulaLength, blockSize, tokens.data(), xf);
        return true;
    }

    // A cell of an array formula or of a shared formula: its tokens only point at the
    // first cell, whose ARRAY or SHRFMLA record follows that cell's FORMULA.
    if (blockSize > 0 && tokens[0] == 0x01) {
        const uint16_t next = SubstreamRecordId(stream_.PeekRecordId());
        if (next == BIFFRECID_ARRAY) {
            uint16_t id;
            std::vector<uint8_t> block = ReadWholeRecord(id);
            if (block.size() < 6) throw Exception(kRecordTooShort);
            sheet->SetArrayFormulaCell(col, row, 0, int(block.size()), block.data(), result, formulaLength,
                                       blockSize, tokens.data(), xf);
            arrayBlocks_.push_back(std::move(block));
            ReadArrayText(col, row, result);
            return true;
        }
        if (next == BIFFRECID_SHRFMLA || next == BIFFRECID_SHRFMLA_OLD) ReadSharedFormula();
        // Other arrays may stand between an array's first cell and the rest of its cells.
        for (const std::vector<uint8_t>& a : arrayBlocks_) {
            if (row >= GetU16(a.data()) && row <= GetU16(a.data() + 2) && col >= a[4] && col <= a[5]) {
                sheet->SetArrayFormulaCell(col, row, 1, int(a.size()), a.data(), result, formulaLength, blockSize,
                                           tokens.data(), xf);
                ReadArrayText(col, row, result);
                return true;
            }
        }
        std::vector<uint8_t> shared;
        if (ApplySharedFormula(col, row, tokens, shared)) {
            // The cell's own FORMULA record must hold them, or no save could write it.
            if (kFormulaRecordHeaderSize + shared.size() > size_t(kMaxRecordLength))
                throw Exception(Format("Formula of cell %d:%d is too long", row, col));
            tokens = std::move(shared);
            formulaLength = blockSize = int(tokens.size());
        }
    }
    if (result[0] < 4 && IsSpecialResult(result))
        return ReadFormulaResult(result[0], result[2], tokens.data(), formulaLength, blockSize, xf, col, row);
    if (formulaLength == 0) return false;
    sheet->SetNumberFormulaCell(col, row, GetF64(result), formulaLength, blockSize, tokens.data(), xf);
    return true;
}

// The text of the STRING record that follows a formula with a text result. A long text
// goes on in CONTINUE records; in BIFF8 each of them starts with its own option byte.
void TTabrixRead::ReadStringRecord(std::u16string& text) {
    uint16_t id;
    std::vector<uint8_t> d = ReadWholeRecord(id);
    TRecordReader r(d.data(), d.size());
    text.clear();
    size_t n;
    // The layout is the substream's: a later writer may use the BIFF2 id.
    const bool biff2 = id == BIFFRECID_STRING_BIFF2 && !Biff5Up();
    if (biff2) {
        n = r.U8();
    } else {
        n = r.U16();
    }
    const bool biff8 = Biff8();
    uint8_t option = biff8 && (n > 0 || r.Left() > 0) ? r.U8() : 0;
    for (;;) {
        const size_t width = biff8 && (option & 1) ? 2 : 1;
        const size_t here = std::min(n - text.size(), r.Left() / width);
        if (width == 2) text += Utf16ToWide(r.Current(), here);
        else text += Bytes8ToWide(r.Current(), here, biff8 ? -1 : textCodePage_);
        r.Skip(here * width);
        if (text.size() == n) return;
        if (stream_.PeekRecordId() != BIFFRECID_CONTINUE) throw Exception(kRecordTooShort);
        d = ReadWholeRecord(id);
        r = TRecordReader(d.data(), d.size());
        if (biff8) option = r.U8();
    }
}

bool TTabrixRead::ReadFormulaResult(uint8_t type, uint8_t value, const uint8_t* tokens, int formulaLength,
                                    int blockSize, uint16_t xf, int col, int row) {
    std::vector<uint8_t> copy(tokens, tokens + blockSize);
    TSheet* sheet = CurrentSheet();
    switch (type) {
        case 0: {
            const uint16_t next = stream_.PeekRecordId();
            if (next == BIFFRECID_SHRFMLA || next == BIFFRECID_SHRFMLA_OLD) throw Exception("Unxepected SHRFMLA");
            if (next != BIFFRECID_STRING && next != BIFFRECID_STRING_BIFF2) return false;
            std::u16string text;
            ReadStringRecord(text);
            sheet->SetStringFormulaCell(col, row, text, formulaLength, blockSize, copy.data(), xf);
            return true;
        }
        case 1:
            sheet->SetBooleanFormulaCell(col, row, value, formulaLength, blockSize, copy.data(), xf);
            return true;
        case 2:
            sheet->SetErrorFormulaCell(col, row, value, formulaLength, blockSize, copy.data(), xf);
            return true;
        case 3:
            sheet->SetStringFormulaCell(col, row, std::u16string(), formulaLength, blockSize, copy.data(), xf);
            return true;
        default:
            return false;
    }
}

}  // namespace xls
