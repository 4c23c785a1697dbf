#pragma once
// The workbook reader: walks every record of the workbook stream once, in file order,
// hands each record to the part of the model that owns it, and keeps every record that
// no owner takes raw in the record storage of its substream, so that the writer puts it
// back where it stood.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/biff/biff_records.h"
#include "engine/biff/xls_stream.h"
#include "engine/biff/xls_types.h"

namespace xls {

class Exception;
class TTabrix2;
class TSheet;
class TXLSColumn;
class TRecordStorage;
class TStream;
class TRecordReader;
struct TSSTRun;
struct TSSTEntry;

// The settings records whose later form every version shares: each is taken as it stands
// into the default records of the workbook or of its sheet.
bool IsSettingRecord(uint16_t id);

class TTabrixRead {
public:
    explicit TTabrixRead(TTabrix2& owner);
    ~TTabrixRead();
    TTabrixRead(const TTabrixRead&) = delete;
    TTabrixRead& operator=(const TTabrixRead&) = delete;

    // Reads the file named by the component's Filename, or the given stream.
    void Read(TStream* source = nullptr);
    void Reset();

private:
    struct TBoundsheetEntry {
        std::string RawName;  // BIFF8: option byte first
        uint8_t Hidden = 0;
        uint8_t Type = 0;       // the sheet type: 0 worksheet, 1 macro sheet, 2 chart, 6 VB module
        uint32_t Position = 0;  // of the sheet's BOF in the workbook stream
        // The position holds a sheet's BOF record, which no earlier entry names.
        bool Named = false;
    };
    struct TSharedFormula {
        uint16_t Row1 = 0, Row2 = 0;
        uint8_t Col1 = 0, Col2 = 0;
        std::vector<uint8_t> Tokens;
    };

    TTabrix2& owner_;
    std::vector<uint8_t> buffer_;
    // The data of the current record where it is read in place in the stream, or nil.
    const uint8_t* inPlace_ = nullptr;
    int sheetIndex_ = -1;
    TXLSStream stream_;
    std::vector<TBoundsheetEntry> boundsheets_;
    int cursor_ = -1;
    TRecordHeader header_;
    std::vector<TSharedFormula> sharedFormulas_;
    std::vector<std::vector<uint8_t>> arrayBlocks_;  // the ARRAY records of the sheet so far
    uint32_t lowestBiffVersion_ = 0;
    TRecordStorage* storage_ = nullptr;
    bool keep_ = false;
    bool afterName_ = false;  // the last record was a NAME the formula handler took
    // A BIFF2 file's names in BIFF4 layout, kept at its end when every one of them could be.
    std::vector<std::vector<uint8_t>> biff2Names_;
    bool biff2NameLost_ = false;

    TExcelVersion version_ = xvNone;
    bool inWorksheet_ = false;  // between a worksheet's BOF and its EOF
    bool done_ = false;
    bool globalsEnded_ = false;  // the EOF of the workbook globals was read
    // Every BOUNDSHEET names a substream of its own: each sheet is read from where its
    // offset says, in the order of the BOUNDSHEET records (the tab order).
    bool followOffsets_ = false;
    bool inUserView_ = false;
    bool window1Read_ = false;  // the globals' first WINDOW1 was read
    bool window2Read_ = false;  // the sheet's first WINDOW2 was read
    bool extraWindow_ = false;  // a further WINDOW2 of the sheet was read
    bool rawDrawing_ = false;   // the sheet's drawing could not be read: it stays raw
    bool defColWidthRead_ = false, defRowHeightRead_ = false;  // of the sheet being read
    // The records the model holds once (default records, margins) that the substream being
    // read brought so far: one met again stays raw in its place.
    std::vector<uint16_t> heldOnce_;
    bool FirstInSubstream(uint16_t id);
    bool HeldInSubstream(uint16_t id) const {
        return std::find(heldOnce_.begin(), heldOnce_.end(), id) != heldOnce_.end();
    }
    // Whether the worksheet being read met its first row or cell record.
    bool cellsMet_ = false;
    void CellsHere();
    // Places a worksheet's place-holder where the first record it stands for is read.
    void PlaceHere(uint16_t placeHolder);
    int64_t recordStart_ = 0;
    int textCodePage_ = 0;
    int fileXFs_ = 0;                  // XF records read from a plain file
    uint16_t ixfe_ = 0;                // the XF of the last IXFE record (BIFF2)
    bool defaultFormatsAdded_ = false; // a plain file without XF records got the new workbook's
    std::map<uint32_t, uint16_t> attributeFormats_;  // BIFF2 cell attributes -> cell format  // of 8-bit text below BIFF8 (0: the system code page)
    std::u16string password_;  // that opened a protected workbook

    void RecordLoop();
    // The failure of the count-th record, the current one, as the read reports it.
    Exception RecordFailure(int count, const Exception& e) const;
    // The records whose reading reads nothing further from the stream, so that their data
    // may stay in place there: the cells and rows of the later versions, most of a workbook.
    static bool IsInPlaceRecord(uint16_t id) {
        switch (id) {
            case BIFFRECID_NUMBER:
            case BIFFRECID_RK:
            case BIFFRECID_MULRK:
            case BIFFRECID_LABELSST:
            case BIFFRECID_BLANK:
            case BIFFRECID_MULBLANK:
            case BIFFRECID_BOOLERR:
            case BIFFRECID_ROW:
            case BIFFRECID_DBCELL:
                return true;
            default:
                return false;
        }
    }
    bool ReadsInPlace(uint16_t id) const;
    void Dispatch();
    void Progress(int value);
    bool Biff5Up() const { return version_ >= xvExcel50; }
    bool Biff8() const { return version_ == xvExcel97; }
    const uint8_t* Data() const { return inPlace_ ? inPlace_ : buffer_.data(); }
    uint16_t Length() const { return header_.Length; }
    TSheet* CurrentSheet() const;
    std::u16string SheetName(int entry) const;
    void StoreDefault() { StoreDefault(header_.Id, Data(), Length()); }
    void StoreDefault(uint16_t id, const uint8_t* data, uint16_t length);
    void Place(uint16_t placeHolder);

    // Substreams and workbook records.
    void ReadBOF();
    void ReadEOF();
    void ReadBoundsheet();
    void ReadFilePass();
    void ReadSST();
    void ReadNameRecord();
    void ReadXCT();
    void ReadNameFollower();
    // The current record and the CONTINUE records after it are dropped.
    void SkipRecordWithContinues();
    void ReadNext(TRecordHeader& h);
    std::vector<uint8_t> ReadContinued(std::vector<size_t>& pieceStarts);
    void ReadMsoDrawingGroup();
    void ReadMsoDrawing();
    void ReadNote();
    void ReadPane();
    void ReadFeatHeadr();
    // Merged cells, conditional formats, validations and hyperlinks, with the records
    // that follow them (tabrix_read_objects.cpp).
    void ReadSheetObject();
    void KeepConditionalFormatRaw(TSheet& sheet, int count);
    // Keeps the records from the current MSODRAWING up to end raw, after the drawing
    // failed to read them.
    void KeepDrawingRaw(TSheet& sheet, int64_t end, const std::string& failure);
    void KeepSubstreamRaw();
    // A sheet substream of a type the reader does not know, kept whole as a sheet of its own.
    void KeepUnknownSubstream();
    void CheckComplete();
    void CheckAllSheetsRead();
    // Sheets and their substreams: where the BOUNDSHEET offsets lead, or in the stream's
    // order where an offset names no BOF record (tabrix_read.cpp).
    // The globals end here: the sheets are read from their offsets where all name one.
    void GlobalsEnded();
    void CheckOffsets();
    bool NamesSubstream(uint32_t position, int64_t globalsEnd);
    bool BoundsheetAhead(int64_t from, int64_t end, bool throughSubstream);
    void SubstreamEnded();
    void CheckSheetInOrder() const;
    [[noreturn]] void RefuseOffset(int entry) const;
    void ReadWidened(uint16_t id, size_t widenedLength, size_t copyLength, bool asDefault = true);
    void ReadWriteAccess();

    // Cell records.
    uint16_t CellXF(uint16_t xf);
    // The number of cell formats a cell record may name (made first for the older versions).
    int CellFormatCount();

    // Plain BIFF2-4 files (tabrix_read_plain.cpp).
    bool ReadPlainRecord();
    void FinishPlainFile();
    void EnsureCellFormats();
    uint16_t PlainCellXF(const uint8_t* attributes);
    TXLSColumn* PlainColumn(TSheet& sheet, int column);
    bool PlaceCellInPlace(TSheet& sheet, uint16_t id, const uint8_t* data, uint16_t length, int formatCount);
    bool PlaceRun(TSheet& sheet, uint16_t id, const uint8_t* data, uint16_t length, int formatCount);
    void PlaceSSTCell(TSheet& sheet, int col, int row, uint16_t xf, int index);
    [[noreturn]] void RefuseSSTIndex() const;
    std::vector<TSSTRun> RichTextRuns(TRecordReader& r, size_t textLength) const;
    uint16_t SubstreamRecordId(uint16_t id) const;
    uint16_t CellRecordId() const;
    // A cell record of the sheet, its id as CellRecordId gives it.
    void ReadCell(TSheet& sheet, uint16_t id);
    void ReadTextCell(TSheet& sheet, uint16_t id, TRecordReader& r, int row, int col);
    void ReadRow(TSheet& sheet);
    // The cells and rows of the worksheet being read that follow one another whole in the
    // stream's memory, each read where it lies, with no call to the stream between them;
    // stops before any other record, which the record loop reads (count: records read).
    void ReadCellsInPlace(int& count);
    void ReadFormula();
    void ReadFormulaBIFF3();
    void ReadFormulaBody(int tokenStart, int formulaLengthOffset, bool biff8Layout);
    bool MakeFormulaCell(int col, int row, uint16_t xf, const uint8_t* result, std::vector<uint8_t>& tokens,
                         int formulaLength, int blockSize, bool biff8Layout);
    void ReadStringRecord(std::u16string& text);
    void ReadArrayText(int col, int row, const uint8_t* result);
    bool ReadFormulaResult(uint8_t type, uint8_t value, const uint8_t* tokens, int formulaLength,
                           int blockSize, uint16_t xf, int col, int row);
    void ReadSharedFormula();
    bool ApplySharedFormula(int col, int row, const std::vector<uint8_t>& cellTokens, std::vector<uint8_t>& tokens);
    void FreeSharedFormulas() { sharedFormulas_.clear(); }
    std::vector<uint8_t> ReadWholeRecord(uint16_t& id);
};

}  // namespace xls
