#include "engine/workbook/cell_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include "engine/workbook/cell_records.h"
#include "engine/biff/biff_records.h"
#include "engine/biff/xls_stream.h"
#include "engine/biff/biff_strings.h"
#include "engine/biff/record_bytes.h"
#include "engine/workbook/tabrix.h"
#include "engine/biff/xls_utils.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

int WorkbookCodePage(TTabrix2& book) {
    const TRecordBlock* block = book.GlobalStorage().GetDefault(BIFFRECID_CODEPAGE);
    return block ? TextCodePage(block->GetWord(0)) : 0;
}

namespace {

class TCellRecordWriter {
public:
    TCellRecordWriter(TTabrix2& book, TSheet& sheet, TExcelVersion version, TXLSStream& stream)
        : book_(book), sheet_(sheet), version_(version), stream_(stream), maxData_(MaxRecordDataSize(version)), codePage_(WorkbookCodePage(book)) {}

    void Run();

private:
    TTabrix2& book_;
    TSheet& sheet_;
    TExcelVersion version_;
    TXLSStream& stream_;
    int maxData_;
    int codePage_;
    TRKRun run_;
    int cells_ = 0;
    uint8_t rec_[32];
    std::vector<uint8_t> body_;
    // The records go to the stream in pieces of about 64 KiB, not one call each: they are
    // written straight into out_, whose first used_ bytes are taken; an open run of RK
    // numbers lies just past them until it is flushed.
    std::vector<uint8_t> out_;
    size_t used_ = 0;

    // Every version's file gets the model's XF table as it stands, a new workbook's too.
    uint16_t XF(const TCell& cell) const { return cell.GetFormatIndex(); }
    uint16_t XF(const TCellView& cell) const { return cell.FormatIndex(); }
    // Room for count more bytes past those taken (none of a run may be open).
    uint8_t* Room(size_t count) {
        if (used_ + count > out_.size()) {
            Send();
            if (count > out_.size()) out_.resize(count);
        }
        return out_.data() + used_;
    }
    void Record(uint16_t id, const uint8_t* data, size_t size) {
        uint8_t* p = Room(4 + size);
        SetU16(p, id);
        SetU16(p + 2, uint16_t(size));
        if (size > 0) std::memcpy(p + 4, data, size);
        Taken(4 + size);
    }
    void Taken(size_t count) {
        used_ += count;
        if (used_ >= kOutPiece) Send();
    }
    void FlushRun() {
        if (!run_.Empty()) Taken(run_.Flush());
    }
    void Send() {
        if (used_ > 0) stream_.Write(out_.data(), used_);
        used_ = 0;
    }
    static constexpr size_t kOutPiece = 65536;
    // Row, column and XF: the first 6 bytes of most cell records.
    void Head(int row, int col, uint16_t xf) {
        SetU16(rec_, uint16_t(row));
        SetU16(rec_ + 2, uint16_t(col));
        SetU16(rec_ + 4, xf);
    }
    static bool IsNumber(const TCellView& cell) {
        const uint8_t kind = uint8_t(cell.Kind() & 0x7F);
        return kind == ckInteger || kind == ckFloat;
    }
    // The cell of slots[i] other than a number, and the cells after it that go in the same
    // record (a run of blanks); returns the index of the last one taken.
    size_t WriteCell(std::span<const TCellSlot> slots, size_t i, int row);
    // The numbers from slots[i] on, up to the next other cell; returns the index of the last.
    size_t WriteNumbers(std::span<const TCellSlot> slots, size_t i, int row);
    size_t WriteBlanks(std::span<const TCellSlot> slots, size_t first, int row);
    // A number that an RK holds joins the row's run (a run starts with room for its
    // longest record); the others, and one after a gap in the run, are NUMBER records.
    void WriteNumber(double value, uint16_t xf, int row, int col) {
        uint32_t rk;
        if (EncodeRK(value, rk)) {
            uint8_t* place = run_.Empty() ? Room(TRKRun::kMaxBytes) : nullptr;
            if (run_.Add(place, row, col, xf, rk)) {
                if (version_ < xvExcel50) FlushRun();  // no MULRK before BIFF5
                return;
            }
        }
        FlushRun();
        uint8_t* p = Room(18);
        SetU16(p, BIFFRECID_NUMBER);
        SetU16(p + 2, 14);
        SetU16(p + 4, uint16_t(row));
        SetU16(p + 6, uint16_t(col));
        SetU16(p + 8, xf);
        std::memcpy(p + 10, &value, 8);
        Taken(18);
    }
    void WriteString(const TCellView& cell, int row, int col);
    void WriteFormula(const TFormulaCell& cell, uint8_t kind, int row, int col);
    // The characters of a STRING record: BIFF8 UTF-16LE, else 8-bit text of the
    // workbook's code page; at most what its 16-bit count can name.
    std::string StringRecordText(const std::u16string& text) const {
        if (version_ == xvExcel97) return WideToBIFFStr(text.substr(0, kMaxStringChars)).substr(1);
        return WideToAnsi(text, codePage_).substr(0, kMaxStringChars);
    }
    static constexpr size_t kMaxStringChars = 0xFFFF;
    void WriteStringRecord(const std::string& chars);
};

void TCellRecordWriter::Run() {
    const TCellStorage& cells = sheet_.Cells();
    const bool progress = bool(book_.OnProgress);
    int steps = 0;
    out_.resize(kOutPiece + 8224 + 8);  // a piece and one more record
    try {
        // Row by row, each row's cells taken from its slots in column order.
        for (int row = cells.NextRowWithCells(-1); row >= 0; row = cells.NextRowWithCells(row)) {
            std::span<const TCellSlot> slots = cells.RowCells(row);
            for (size_t i = 0; i < slots.size(); ++i) {
                const int before = cells_;
                // Numbers, the most common cells, go on a run at a time.
                if (IsNumber(cells.ViewOf(slots[i]))) {
                    i = WriteNumbers(slots, i, row);
                } else {
                    ++cells_;
                    i = WriteCell(slots, i, row);
                }
                if (progress && (steps += cells_ - before) >= 100) {
                    for (; steps >= 100; steps -= 100) book_.StepProgress();
                    slots = cells.RowCells(row);  // the handler may have changed the cells
                }
            }
            FlushRun();
        }
        Send();
    } catch (const Exception& e) {
        throw WithCause(Format("Error on writing record # %d", cells_), e);
    }
}

size_t TCellRecordWriter::WriteNumbers(std::span<const TCellSlot> slots, size_t i, int row) {
    const TCellStorage& cells = sheet_.Cells();
    for (;; ++i) {
        ++cells_;
        const TCellSlot& slot = slots[i];
        const TCellView cell = cells.ViewOf(slot);
        // Most are floats held as values.
        const double value = slot.Kind == ckFloat ? slot.Float
                             : (cell.Kind() & 0x7F) == ckInteger ? double(cell.Integer())
                                                                 : cell.Float();
        WriteNumber(value, XF(cell), row, slot.Col);
        if (i + 1 == slots.size()) return i;
        if (slots[i + 1].Kind != ckFloat && !IsNumber(cells.ViewOf(slots[i + 1]))) return i;
    }
}

size_t TCellRecordWriter::WriteCell(std::span<const TCellSlot> slots, size_t i, int row) {
    const TCellView cell = sheet_.Cells().ViewOf(slots[i]);
    const int col = cell.Col();
    const uint8_t kind = uint8_t(cell.Kind() & 0x7F);
    FlushRun();
    switch (kind) {
        case ckBlank:
            return WriteBlanks(slots, i, row);
        case ckString:
            WriteString(cell, row, col);
            break;
        case ckBoolean:
            Head(row, col, XF(cell));
            rec_[6] = cell.Boolean();
            rec_[7] = 0;
            Record(BIFFRECID_BOOLERR, rec_, 8);
            break;
        case ckError:
            // The code as read: one of no known error (a damaged file's) goes back as it came.
            Head(row, col, XF(cell));
            rec_[6] = cell.ErrorCode();
            rec_[7] = 1;
            Record(BIFFRECID_BOOLERR, rec_, 8);
            break;
        case ckNumberFormula:
        case ckStringFormula:
        case ckBooleanFormula:
        case ckErrorFormula:
        case ckArrayFormula:
            WriteFormula(*static_cast<const TFormulaCell*>(cell.Object()), kind, row, col);
            break;
        default:
            break;
    }
    return i;
}

size_t TCellRecordWriter::WriteBlanks(std::span<const TCellSlot> slots, size_t first, int row) {
    const TCellStorage& cells = sheet_.Cells();
    // The run: the blank cells in the columns right after the first.
    size_t last = first;
    while (last + 1 < slots.size() && slots[last + 1].Col == slots[last].Col + 1 &&
           cells.ViewOf(slots[last + 1]).Kind() == ckBlank)
        ++last;
    // Files before BIFF5 know no MULBLANK: each blank cell is its own record.
    if (version_ < xvExcel50 || last == first) {
        for (size_t i = first; i <= last; ++i) {
            Head(row, slots[i].Col, XF(cells.ViewOf(slots[i])));
            Record(BIFFRECID_BLANK, rec_, 6);
        }
        return last;
    }
    body_.clear();
    PutU16(body_, uint16_t(row));
    PutU16(body_, uint16_t(slots[first].Col));
    for (size_t i = first; i <= last; ++i) PutU16(body_, XF(cells.ViewOf(slots[i])));
    PutU16(body_, uint16_t(slots[last].Col));
    Record(BIFFRECID_MULBLANK, body_.data(), body_.size());
    return last;
}

void TCellRecordWriter::WriteString(const TCellView& cell, int row, int col) {
    if (version_ == xvExcel97) {
        uint8_t* p = Room(14);
        SetU16(p, BIFFRECID_LABELSST);
        SetU16(p + 2, 10);
        SetU16(p + 4, uint16_t(row));
        SetU16(p + 6, uint16_t(col));
        SetU16(p + 8, XF(cell));
        SetU32(p + 10, cell.Entry()->SSTIndex);
        Taken(14);
        return;
    }
    // Older versions: count and 8-bit characters of the system code page, no option byte.
    const std::string text = WideToAnsi(TSST2::GetText(cell.Entry()), codePage_);
    if (text.size() > size_t(maxData_ - 8))
        throw Exception(Format("Text of cell %d:%d is too long for this file version", row, col));
    body_.clear();
    PutU16(body_, uint16_t(row));
    PutU16(body_, uint16_t(col));
    PutU16(body_, XF(cell));
    PutU16(body_, uint16_t(text.size()));
    PutBytes(body_, text.data(), text.size());
    // A BIFF5 text with formatting runs is an RSTRING: the runs follow the characters
    // as (character, font) byte pairs, which bounds them to the first 256 of each.
    const TSSTEntry* entry = cell.Entry();
    if (version_ == xvExcel50 && entry->HasRuns() && !entry->Runs().empty()) {
        std::vector<uint8_t> runs;
        for (const TSSTRun& run : entry->Runs()) {
            if (!run.Font || run.Position >= text.size() || run.Position > 255 || run.Font->Index > 255) continue;
            PutU8(runs, uint8_t(run.Position));
            PutU8(runs, uint8_t(run.Font->Index));
        }
        const size_t count = runs.size() / 2;
        if (count > 0 && count <= 255 && body_.size() + 1 + runs.size() <= size_t(maxData_)) {
            PutU8(body_, uint8_t(count));
            PutBytes(body_, runs.data(), runs.size());
            Record(BIFFRECID_RSTRING, body_.data(), body_.size());
            return;
        }
    }
    Record(BIFFRECID_LABEL, body_.data(), body_.size());
}

void TCellRecordWriter::WriteFormula(const TFormulaCell& cell, uint8_t kind, int row, int col) {
    const int blockSize = cell.TokenBlockSize();
    // BIFF3 and BIFF4 have their own FORMULA id and no 4-byte field before the tokens.
    const bool old = version_ < xvExcel50;
    // The encoder makes no tokens longer than a record of the version holds; a record read
    // longer (a writer's padding after the tokens, which other readers read) is written back
    // as long as it came. Only what no record header can say is refused.
    if ((old ? kFormulaRecordHeaderSizeBIFF4 : kFormulaRecordHeaderSize) + blockSize > kMaxRecordLength)
        throw Exception(Format("Formula of cell %d:%d is too long", row, col));
    uint8_t result[8] = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    std::string stringResult;
    bool writeString = false;
    switch (kind) {
        case ckNumberFormula: {
            double v = static_cast<const TNumberFormulaCell&>(cell).Result;
            std::memcpy(result, &v, 8);
            break;
        }
        case ckStringFormula: {
            const std::u16string& text = static_cast<const TStringFormulaCell&>(cell).Result;
            result[0] = text.empty() ? 3 : 0;
            writeString = version_ != xvExcel97 || !text.empty();
            stringResult = StringRecordText(text);
            break;
        }
        case ckBooleanFormula:
            result[0] = 1;
            result[2] = static_cast<const TBooleanFormulaCell&>(cell).Result;
            break;
        case ckErrorFormula:
            result[0] = 2;
            result[2] = static_cast<const TErrorFormulaCell&>(cell).ResultCode;
            break;
        case ckArrayFormula: {
            const auto& array = static_cast<const TArrayFormulaCell&>(cell);
            std::memcpy(result, array.Result, 8);
            if (result[6] == 0xFF && result[7] == 0xFF && result[0] == 0) {
                // A text result: its STRING record follows (an empty text needs none).
                if (array.ResultText.empty()) {
                    result[0] = 3;
                } else {
                    writeString = true;
                    stringResult = StringRecordText(array.ResultText);
                }
            }
            break;
        }
        default:
            break;
    }
    // A number that is not finite is no result other readers take (the bytes of a NaN may
    // even read as a special result of no known type, and they refuse the file), nor is a
    // special result of such a type: the cell holds #NUM!, for readers to compute. The
    // special results (text, boolean, error, empty text) name their type in the first byte.
    double number;
    std::memcpy(&number, result, 8);
    const bool special = kind != ckNumberFormula && result[6] == 0xFF && result[7] == 0xFF;
    const bool unreadable = special ? result[0] > 3 : !std::isfinite(number);
    if (unreadable) {
        const uint8_t num[8] = {2, 0, kErrNum, 0, 0, 0, 0xFF, 0xFF};
        std::memcpy(result, num, 8);
        writeString = false;
    }
    body_.clear();
    PutU16(body_, uint16_t(row));
    PutU16(body_, uint16_t(col));
    PutU16(body_, XF(cell));
    PutBytes(body_, result, 8);
    // Options: compute whenever the file is opened (a result not computed here), compute
    // on opening (the sheet asks for all its formulas).
    constexpr uint16_t kAlwaysCalc = 0x0001, kCalcOnLoad = 0x0002;
    PutU16(body_, uint16_t((cell.AlwaysCalc || unreadable ? kAlwaysCalc : 0) | (sheet_.RecalcFormulas ? kCalcOnLoad : 0)));
    if (!old) PutU32(body_, 0);
    PutU16(body_, uint16_t(cell.FormulaLength()));
    PutBytes(body_, cell.TokenData(), size_t(blockSize));
    Record(old ? BIFFRECID_FORMULA_BIFF4 : BIFFRECID_FORMULA, body_.data(), body_.size());
    // The ARRAY record comes right after the FORMULA of its first cell, before the
    // STRING of the result, where readers look for it.
    // BIFF3 and BIFF4 ARRAY records lack the same 4-byte field before the token length.
    if (kind == ckArrayFormula) {
        const auto& array = static_cast<const TArrayFormulaCell&>(cell);
        const std::vector<uint8_t>& block = array.ArrayBlock();
        if (array.Member == 0 && old && block.size() >= 12) {
            body_.assign(block.begin(), block.begin() + 8);
            body_.insert(body_.end(), block.begin() + 12, block.end());
            Record(BIFFRECID_ARRAY, body_.data(), body_.size());
        } else if (array.Member == 0) {
            Record(BIFFRECID_ARRAY, block.data(), block.size());
        }
    }
    // So does the TABLE record of a data table's first cell.
    if (!cell.TableRecord.empty()) Record(BIFFRECID_TABLE, cell.TableRecord.data(), cell.TableRecord.size());
    if (writeString) WriteStringRecord(stringResult);
}

// A text result longer than one record goes on in CONTINUE records. In BIFF8 the
// characters are UTF-16LE and every piece starts with its option byte (1), a character
// never split; before BIFF8 the 8-bit characters simply go on.
void TCellRecordWriter::WriteStringRecord(const std::string& chars) {
    const bool biff8 = version_ == xvExcel97;
    const size_t width = biff8 ? 2 : 1;
    body_.clear();
    PutU16(body_, uint16_t(chars.size() / width));
    uint16_t id = BIFFRECID_STRING;
    size_t done = 0;
    do {
        if (biff8) PutU8(body_, 1);
        const size_t room = (size_t(maxData_) - body_.size()) / width * width;
        const size_t here = std::min(room, chars.size() - done);
        PutBytes(body_, chars.data() + done, here);
        done += here;
        Record(id, body_.data(), body_.size());
        body_.clear();
        id = BIFFRECID_CONTINUE;
    } while (done < chars.size());
}

}  // namespace

void WriteCells(TTabrix2& book, TSheet& sheet, TExcelVersion version, TXLSStream& stream) {
    TCellRecordWriter(book, sheet, version, stream).Run();
}

}  // namespace xls
