#pragma once
// External references of a BIFF8 workbook: the EXTERNSHEET entries that 3-D reference and
// external-name tokens carry, and the SUPBOOKs (this workbook, add-in functions, other
// files) with their sheet names, cached cell values (XCT/CRN) and external names.
// Entries and SUPBOOKs are only ever appended while a workbook is open, so the indexes
// that tokens hold stay valid.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/biff/biff_records.h"
#include "engine/model/formula_value.h"
#include "engine/biff/xls_types.h"

namespace xls {

// Where the name lists write their records: one call per record, the data whole (the
// record stream splits data beyond the record limit into CONTINUE records).
using TRecordWriter = std::function<void(uint16_t id, const std::vector<uint8_t>& data)>;

constexpr uint16_t kSupBookOwn = 0x0401;     // the workbook itself
constexpr uint16_t kSupBookAddIn = 0x3A01;   // add-in functions
constexpr uint16_t kExtSheetDeleted = 0xFFFF;
constexpr uint16_t kExtSheetName = 0xFFFE;

struct TExtSheet {
    int32_t SupBookIndex = 0;
    uint16_t FirstSheet = 0;
    uint16_t LastSheet = 0;
};

// The EXTERNSHEET entries; an entry's position is the index tokens carry.
class TExtSheetList {
public:
    int Add(int supBook, uint16_t first, uint16_t last);
    int Count() const { return int(items_.size()); }
    TExtSheet& operator[](int i) { return items_[size_t(i)]; }
    const TExtSheet& operator[](int i) const { return items_[size_t(i)]; }
    void Clear() { items_.clear(); FromFile = false; }
    // Nothing when the list is empty, unless the file had an EXTERNSHEET record.
    void WriteRecord(const TRecordWriter& out) const;
    bool FromFile = false;

private:
    std::vector<TExtSheet> items_;
};

// One CRN record: cached values of columns FirstCol..LastCol of one row.
struct TCRN {
    uint8_t FirstCol = 0;
    uint8_t LastCol = 0;
    uint16_t Row = 0;
    std::vector<uint8_t> Data;  // the values, as the record holds them

    // Visits the values column by column (an empty one where the record holds a blank
    // cell) until visit returns false; a value damaged or of an unknown kind ends them.
    void Values(const std::function<bool(int col, const TFormulaValue& value)>& visit) const;
};

class TCRNList {
public:
    void AddRecord(const uint8_t* data, size_t size);
    int Count() const { return int(items_.size()); }
    const TCRN& operator[](int i) const { return items_[size_t(i)]; }
    // An XCT with the count and the sheet position, then the CRNs; nothing when empty,
    // unless always is set.
    void WriteRecords(const TRecordWriter& out, uint16_t sheetPosition, bool always) const;

private:
    std::vector<TCRN> items_;
};

class TSupBookSheet {
public:
    std::string Name;  // flag byte + characters
    TCRNList CRNs;
    bool HasXCT = false;  // the file cached the sheet (an XCT, maybe without CRNs)

    std::u16string GetName() const;
    // The cached value at (col, row); #VALUE! when no CRN holds one.
    void GetCachedValue(int col, int row, TFormulaValue& value) const;
};

enum TExtNameKind { enkName = 0, enkDDE = 1, enkOLE = 2 };

class TExtName {
public:
    virtual ~TExtName() = default;
    uint16_t OptionWord = 0;
    // Bytes 2..5 of the record: the sheet scope of a name (sheet index + 1 within its
    // book, 0 for the whole book) or the storage id of an OLE link.
    uint32_t ScopeWord = 0;
    std::string Name;           // flag byte + characters
    std::vector<uint8_t> Tail;  // what follows the name: definition or cached values

    virtual void Write(const TRecordWriter& out) const;
    virtual TExtNameKind GetKind() const = 0;
    std::u16string GetNameText() const;
};

// The cells a name of another workbook is defined as: one cell or area on a sheet, or a
// span of sheets, of that workbook (their places in its SUPBOOK, 0xFFFF for one it lacks).
struct TExtNameCells {
    bool Area = false;
    int FirstSheet = 0, LastSheet = 0;
    int Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;
};

class TExtNameName : public TExtName {
public:
    TDynByteArray NameDef;  // definition tokens (cce bytes of Tail after its length word)
    TExtNameKind GetKind() const override { return enkName; }
    // The cells of a definition that is one 3-D reference or area; false for any other.
    bool DefinedCells(TExtNameCells& cells) const;
};

class TExtNameDDE : public TExtName {
public:
    TExtNameKind GetKind() const override { return enkDDE; }
};

class TExtNameOLE : public TExtName {
public:
    TExtNameKind GetKind() const override { return enkOLE; }
};

class TExtNameList {
public:
    void AddFromRecord(const uint8_t* data, size_t size);
    int Count() const { return int(items_.size()); }
    TExtName& operator[](int i) { return *items_[size_t(i)]; }
    const TExtName& operator[](int i) const { return *items_[size_t(i)]; }
    void Add(std::unique_ptr<TExtName> name) { items_.push_back(std::move(name)); }

private:
    std::vector<std::unique_ptr<TExtName>> items_;
};

class TSupBook {
public:
    uint32_t TabCount = 0;
    uint16_t Marker = 0;
    std::string FileName;  // flag byte + the encoded path; empty for own and add-in books
    std::vector<std::unique_ptr<TSupBookSheet>> Sheets;
    TExtNameList ExtNames;

    void AddSheet(const std::u16string& name);
    int SheetCount() const { return int(Sheets.size()); }
    // The position of the sheet named so (case ignored), or -1.
    int FindSheet(const std::u16string& name) const;
    // C:\dir\book.xls
    std::u16string GetPathText() const;
    // C:\dir\[book.xls] for a book with sheets; the source followed by "!" for a DDE or
    // OLE source.
    std::u16string GetBookText() const;
    // The SUPBOOK (in pieces beginning at sheet names when long), its EXTERNNAMEs, then
    // XCT and CRN records of its cached sheets.
    void WriteRecords(const TRecordWriter& out) const;
};

class TSupBookList {
public:
    // pieceStarts: the sorted offsets in data where CONTINUE pieces begin.
    int AddFromRecord(const uint8_t* data, size_t size, const std::vector<size_t>& pieceStarts = {});
    // A book with one sheet, its name in the simple form: path, separator, file name.
    int AddExternal(const std::u16string& path, const std::u16string& file,
                    const std::u16string& sheet);
    int AddInternal(uint32_t tabCount, uint16_t marker);
    int Count() const { return int(items_.size()); }
    TSupBook& operator[](int i) { return *items_[size_t(i)]; }
    const TSupBook& operator[](int i) const { return *items_[size_t(i)]; }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TSupBook>> items_;
};

class TExternalNames {
public:
    TExtSheetList ExtSheets;
    TSupBookList SupBooks;
    std::u16string BasePath;

    void Clear();

    // Reader hooks: the data of one record (CONTINUE pieces joined). A SUPBOOK's sheet
    // name cut by a piece goes on with a flag byte of its own: pieceStarts are the sorted
    // offsets in data where the pieces after the first begin.
    void AddSupBook(const uint8_t* data, size_t size, const std::vector<size_t>& pieceStarts = {});
    void AddExtName(const uint8_t* data, size_t size);
    // An XCT of the last SUPBOOK: checks the sheet index and marks the sheet cached.
    void AddXCT(int sheetIndex);
    void AddCRN(int sheetIndex, const uint8_t* data, size_t size);
    void ReadExternSheet(const uint8_t* data, size_t size);

    // The entry of own sheet S (through lastSheet, when that is above S: a span of
    // sheets), added (with the own SUPBOOK when there is none) when missing.
    int GetSheetRefIndex(int sheet, int sheetCount, int lastSheet = -1);
    // The entry of exactly that sheet of that book; false when there is none.
    bool FindExtSheet(const std::u16string& path, const std::u16string& file,
                      const std::u16string& sheet, int& externSheet, int& sheetIndex) const;
    // Adds the entry of that sheet: to the book's SUPBOOK when the book is known (adding
    // the sheet to it when needed), else to a new SUPBOOK. Returns false (nothing found).
    bool AddExtSheetRef(const std::u16string& path, const std::u16string& file,
                        const std::u16string& sheet, int& externSheet, int& supBook);
    bool FindExtName(const std::u16string& path, const std::u16string& file,
                     const std::u16string& name, int& externSheet, int& namePosition) const;
    // The entry of the add-in book and the position of its external name of that function,
    // the book, the entry and the name added when missing.
    void GetAddInName(const std::u16string& name, int& externSheet, int& namePosition);

    // The text of entry E: 'book sheet'! for a sheet (nameIndex < 0), book + name for an
    // external name (1-based nameIndex). An index outside the lists gives "#REF!".
    std::u16string GetRefText(int externSheet, int nameIndex) const;
    // The own sheet index of entry E (0xFFFF deleted, 0xFFFE a name), or -1 when the
    // entry does not refer to this workbook or does not exist.
    int SheetIndexOf(int externSheet) const;
    // The same for the last sheet of the entry's span of sheets.
    int LastSheetIndexOf(int externSheet) const;
    void GetExtNameValue(int externSheet, int nameIndex, TFormulaValue& value) const;
    void SheetDeleted(int sheet);
    void SetInternalSheetCount(int count);
    void WriteRecords(const TRecordWriter& out) const;

private:
    int OwnSupBook() const;
    int FindBook(const std::u16string& path, const std::u16string& file) const;
};

}  // namespace xls
