#include "engine/model/sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/biff/cell_ref.h"
#include "engine/model/formula_service.h"
#include "engine/biff/xls_utils.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/locale_settings.h"

namespace xls {

namespace {

constexpr const char* kWrongType = "Cell is missing/is of wrong type";

bool IsFormulaKind(uint8_t kind) { return kind >= ckNumberFormula && kind <= ckArrayFormula; }

// The class library's general float-to-text: 15 significant digits, fixed notation
// while the number has at most 15 digits before the point and is at least 0.00001,
// scientific notation ("1.5E-7", "1E20") otherwise; the locale's decimal separator.
std::u16string FloatToText(double v) {
    if (std::isnan(v)) return u"NAN";
    if (std::isinf(v)) return v < 0 ? u"-INF" : u"INF";
    if (v == 0) return u"0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    std::string s(buf);
    bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    size_t e = s.find('e');
    int exponent = std::atoi(s.c_str() + e + 1);
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    char16_t sep = Locale().DecimalSeparator;
    std::u16string text;
    if (exponent < 15 && std::fabs(v) >= 0.00001) {
        if (exponent >= 0) {
            std::string intPart = digits.substr(0, std::min<size_t>(digits.size(), size_t(exponent) + 1));
            intPart.append(size_t(exponent) + 1 - intPart.size(), '0');
            std::string frac = digits.size() > size_t(exponent) + 1 ? digits.substr(size_t(exponent) + 1) : "";
            text = AsciiToWide(intPart);
            if (!frac.empty()) text += sep + AsciiToWide(frac);
        } else {
            text = u"0";
            text += sep;
            text += AsciiToWide(std::string(size_t(-exponent - 1), '0') + digits);
        }
    } else {
        text = AsciiToWide(digits.substr(0, 1));
        if (digits.size() > 1) text += sep + AsciiToWide(digits.substr(1));
        text += u"E" + AsciiToWide(std::to_string(exponent));
    }
    return negative ? u"-" + text : text;
}

// The 8 result bytes of an array formula: a number, or a typed value marked by 0xFFFF in
// its last two bytes (0 text, 1 boolean, 2 error, 3 empty).
void ArrayResult(const uint8_t* r, TFormulaValue& value) {
    if (r[6] == 0xFF && r[7] == 0xFF) {
        switch (r[0]) {
            case 1: FVSetBoolean(value, r[2] ? 1 : 0); return;
            case 2: FVSetError(value, ErrorCodeToIndex(r[2])); return;
            case 0: FVSetString(value, u""); return;
            default: FVSetEmpty(value); return;
        }
    }
    double d;
    std::memcpy(&d, r, 8);
    FVSetFloat(value, d);
}

}  // namespace

// ---- TBasicSheet

void TBasicSheet::CheckUnique(const std::u16string& name) const {
    if (!collection_) return;
    const TSheet* other = collection_->FindByName(name);
    if (other && other != this) throw Exception("Sheet name \"" + WideToUtf8(name) + "\" allready exists");
}

void TBasicSheet::StoreName(const std::u16string& name) {
    std::u16string old = std::move(name_);
    name_ = name;
    if (collection_) collection_->NameChanged(*this, old);
}

void TBasicSheet::SetName(const std::u16string& name) {
    if (WideUpper(name) == WideUpper(name_)) return;
    if (name.empty()) throw Exception("Sheet name can not be empty");
    if (name.size() > kMaxSheetNameLength)
        throw Exception(Format("Sheet name \"%s\" is longer than %d characters", WideToUtf8(name).c_str(),
                               kMaxSheetNameLength));
    if (name.find_first_of(u":\\/?*[]") != std::u16string::npos)
        throw Exception("Sheet name \"" + WideToUtf8(name) + "\" holds a character that is not allowed (: \\ / ? * [ ])");
    CheckUnique(name);
    StoreName(name);
}

void TBasicSheet::SetNameRead(const std::u16string& name) {
    if (WideUpper(name) == WideUpper(name_)) return;
    CheckUnique(name);
    StoreName(name);
}

std::string TBasicSheet::GetDisplayName() const { return WideToAnsi(name_); }

// ---- TSheet

TSheet::TSheet(TSheets* collection, int id)
    : TBasicSheet(collection, id), formats_(&collection->Owner().CellFormats()), hyperlinks_(&collection->Owner()) {
    cells_.Bind(formats_, &collection->SST(), &collection->CellPool());
    columns_.OnChange = [this](TCellFormat* format, int32_t col) { ColumnFormatChanged(format, col); };
    rows_.OnChange = [this](TCellFormat* format, int32_t row) { RowFormatChanged(format, row); };
    printSettings_.SetPaperSize(static_cast<TPaperSize>(collection->Owner().GetDefaultPaperSize()));
}

TSheet::~TSheet() {
    // Cells and shapes go before the rows and columns whose formats they share.
    cells_.Clear();
    drawing_.reset();
    rows_.Clear();
    columns_.Clear();
}

TSheetOwner& TSheet::Owner() const { return collection_->Owner(); }

TSheetDrawing& TSheet::Drawing() {
    if (!drawing_) drawing_ = Owner().NewSheetDrawing(*this);
    return *drawing_;
}
int TSheet::Index() const { return collection_->IndexOf(this); }
TSST2& TSheet::SST() const { return collection_->SST(); }
TCellFormats& TSheet::Formats() const { return *formats_; }

void TSheet::Clear() {
    protection_ = kAllSheetProtections;
    protectionChanged_ = false;
    storage_.SetDefaults();
    LoadedFromFile = 0;
    printSettings_.Clear();
    columns_.Clear();
    rows_.Clear();
    mergedCells_.Clear();
    hyperlinks_.Clear();
    validations_.Clear();
    conditionalFormats_.Clear();
    if (drawing_) drawing_->Clear();
    pane_.Clear();
    selection_.Clear();
    selectedAreas_.Clear();
    cells_.Clear();
}

void TSheet::AfterRead() {
    rows_.Sort();
    SST().ClearReadList();
}

void TSheet::RefuseCell(int col, int row) { throw Exception(Format("Invalid cell %d:%d", col, row)); }

void TSheet::RefuseRowPastGrid(int col, int row) const {
    throw Exception(Format("Cell %s lies past row %d, the last row of a sheet of this file version",
                           CellRefText(col, row).c_str(), LastGridRow() + 1));
}

TCell* TSheet::GetCell(int col, int row) const {
    if (col < 0 || col > 255 || row < 0 || row > 65535) return nullptr;
    return cells_.Find(PackCellKey(col, row));
}

uint8_t TSheet::GetCellType(int col, int row) const {
    const TCellView cell = CellView(col, row);
    return cell ? cell.Kind() : 0;
}

uint16_t TSheet::DefaultFormatOf(int col, int row) const {
    // The workbook's default cell format is the table's.
    const uint16_t standard = formats_->DefaultIndex();
    if (const TXLSColumn* column = columns_.GetItem(col); column && column->GetFormatIndex() != standard) {
        column->Format()->AddRef();
        return column->GetFormatIndex();
    }
    if (const TXLSRow* r = rows_.Count() ? rows_.FindRow(row) : nullptr; r && r->GetFormatIndex() != standard) {
        r->Format()->AddRef();
        return r->GetFormatIndex();
    }
    return standard;
}

void TSheet::StoreCell(CellKey key, std::unique_ptr<TCell> cell) { cells_.SetCell(key, std::move(cell)); }

void TSheet::PlaceValue(CellKey key, int col, int row, const TCellValue& value) {
    const uint16_t xf = DefaultFormatOf(col, row);
    // A cell after the last one of the row placed into last goes to that row's end, and the
    // first cell of a row that holds none starts it, with one look at the row; the format's
    // use passes to the cell either way.
    if (!cells_.AppendValue(key, value, xf) && !cells_.StartRow(key, value, xf)) cells_.SetValue(key, value, xf);
}

// A cell record names its format: a later record for the same cell replaces value and
// format alike.
void TSheet::StoreReadCell(CellKey key, std::unique_ptr<TCell> cell) { cells_.PutCell(key, std::move(cell)); }

void TSheet::SetCellAsInteger(int col, int row, int32_t value) {
    TCellValue v = TCellValue::Of(ckInteger);
    v.Integer = value;
    StoreValue(col, row, v);
}

void TSheet::SetCellAsBoolean(int col, int row, uint8_t value) {
    TCellValue v = TCellValue::Of(ckBoolean);
    v.Byte = value;
    StoreValue(col, row, v);
}

void TSheet::StoreString(int col, int row, TSSTEntry* entry) {
    TCellValue v = TCellValue::Of(ckString);
    v.Entry = entry;
    try {
        StoreValue(col, row, v);
    } catch (...) {
        SST().Release(entry);
        throw;
    }
}

void TSheet::SetCellAsString(int col, int row, const std::u16string& value) {
    WrittenKey(col, row);  // a bad cell is refused before the text is stored
    StoreString(col, row, SST().AddString(value));
}

void TSheet::SetCellAsLatin1String(int col, int row, std::string_view value) {
    WrittenKey(col, row);
    StoreString(col, row, SST().AddLatin1String(value));
}

void TSheet::SetCellAsFormula(int col, int row, const std::string& formula) {
    SetCellAsFormula(col, row, AnsiToWide(formula));
}

void TSheet::SetCellAsFormula(int col, int row, const std::u16string& formula) {
    CellKey key = WrittenKey(col, row);
    if (!formula.empty() && formula[0] == u'=') throw Exception("A formula can not start with \"=\"");
    // Formula text becomes tokens of the workbook's version: BIFF8, BIFF5 or BIFF4.
    Owner().PrepareForFormulas();
    if (Owner().GetVersion() < xvExcel40)
        throw Exception("Formulas can be written only into Excel 4.0, 5.0 and 97 workbooks");
    // The tokens must fit one FORMULA record, or no save could write the cell.
    std::vector<uint8_t> buffer(static_cast<size_t>(MaxCellFormulaTokens(Owner().GetVersion())));
    int block = 0;
    const int length = Owner().FormulaHandler().EncodeCellFormula(formula, buffer.data(),
                                                                  static_cast<int>(buffer.size()), block);
    auto cell = std::make_unique<TNumberFormulaCell>(key, buffer.data(), block, length, DefaultFormatOf(col, row),
                                                     formats_);
    cell->Entered = 1;
    StoreCell(key, std::move(cell));
}

void TSheet::SetCellAsDateTime(int col, int row, double value) {
    SetCellAsFloat(col, row, value);
    std::u16string date = Locale().ShortDateFormat;
    std::u16string time = Locale().ShortTimeFormat;
    size_t ampm = WideUpper(time).find(u"AMPM");
    if (ampm != std::u16string::npos) time.insert(ampm + 2, u"/");
    // Before day 0 the whole days count back and the time forward (-0.75 is 1899-12-29
    // 06:00): such a serial has a date too. A serial from 0 to below 1 is a time of day
    // alone, midnight (0) as well: without a format other readers would show a number.
    double whole = std::floor(value);
    double fraction = value - whole;
    std::u16string format;
    if (whole != 0 && fraction > 0) format = date + u" " + time;
    else if (whole != 0) format = date;
    else format = time;
    GetCell(col, row)->SetNumberFormat(format);
}

TCellView TSheet::CellOfKind(int col, int row) const {
    const TCellView cell = CellView(col, row);
    if (!cell) throw Exception(kWrongType);
    return cell;
}

int32_t TSheet::GetCellAsInteger(int col, int row) const {
    const TCellView cell = CellOfKind(col, row);
    if (cell.Kind() == ckInteger) return cell.Integer();
    if (cell.Kind() != ckFloat) throw Exception(kWrongType);
    // Halves go to the even neighbour.
    double rounded = std::nearbyint(cell.Float());
    if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
        throw Exception("Cell value is out of the integer range");
    return static_cast<int32_t>(rounded);
}

double TSheet::FloatOf(TCellView cell) {
    if (!cell) return 0;
    switch (cell.Kind()) {
        case ckFloat: return cell.Float();
        case ckInteger: return cell.Integer();
        case ckNumberFormula: return static_cast<const TNumberFormulaCell*>(cell.Object())->Result;
        case ckArrayFormula: {
            TFormulaValue value;
            ArrayResult(static_cast<const TArrayFormulaCell*>(cell.Object())->Result, value);
            return value.Kind == fvkNumber ? value.Number : 0;
        }
        default: return 0;
    }
}

uint8_t TSheet::GetCellAsBoolean(int col, int row) const {
    const TCellView cell = CellOfKind(col, row);
    switch (cell.Kind()) {
        case ckBoolean: return cell.Boolean();
        // A formula gives its cached result, as number and text formulas do.
        case ckBooleanFormula: return static_cast<const TBooleanFormulaCell*>(cell.Object())->Result;
        case ckArrayFormula: {
            TFormulaValue value;
            ArrayResult(static_cast<const TArrayFormulaCell*>(cell.Object())->Result, value);
            if (value.Kind == fvkBoolean) return value.Flag ? 1 : 0;
            throw Exception(kWrongType);
        }
        default: throw Exception(kWrongType);
    }
}

std::u16string TSheet::FormulaText(const TCell& cell, int col, int row) const {
    const auto& formula = static_cast<const TFormulaCell&>(cell);
    if (cell.GetCellType() == ckArrayFormula) {
        // The shared tokens of the ARRAY record, followed by their array constants.
        const auto& array = static_cast<const TArrayFormulaCell&>(cell);
        int block = std::max(0, array.ArrayBlockSize() - 14);
        return Owner().FormulaHandler().DecodeCellFormula(array.ArrayFormulaData(), array.ArrayFormulaSize(), block,
                                                          Index(), col, row);
    }
    return Owner().FormulaHandler().DecodeCellFormula(formula.TokenData(), formula.FormulaLength(),
                                                      formula.TokenBlockSize(), Index(), col, row);
}

std::string TSheet::GetCellAsFormula(int col, int row) const { return WideToAnsi(GetCellFormulaText(col, row)); }

std::u16string TSheet::GetCellFormulaText(int col, int row) const {
    const TCellView cell = CellOfKind(col, row);
    if (!IsFormulaKind(cell.Kind())) throw Exception(kWrongType);
    return FormulaText(*cell.Object(), col, row);
}

std::u16string TSheet::GetCellAsString(int col, int row) const {
    const TCellView view = CellView(col, row);
    if (!view) return u"";
    const TSheetOwner& book = Owner();
    uint8_t kind = view.Kind();
    switch (kind) {
        case ckBlank: return u"";
        case ckInteger: return AsciiToWide(std::to_string(view.Integer()));
        case ckFloat: return FloatToText(view.Float());
        case ckString: return TSST2::GetText(view.Entry());
        case ckBoolean: return view.Boolean() ? book.GetStrTRUE() : book.GetStrFALSE();
        case ckError: return ErrorCodeToText(view.ErrorCode());
        default: break;
    }
    const TCell* cell = view.Object();
    if (book.GetShowFormulas()) return FormulaText(*cell, col, row);
    switch (kind) {
        case ckNumberFormula: return FloatToText(static_cast<const TNumberFormulaCell*>(cell)->Result);
        case ckStringFormula: return static_cast<const TStringFormulaCell*>(cell)->Result;
        case ckBooleanFormula:
            return static_cast<const TBooleanFormulaCell*>(cell)->Result ? book.GetStrTRUE() : book.GetStrFALSE();
        case ckErrorFormula: return ErrorCodeToText(static_cast<const TErrorFormulaCell*>(cell)->ResultCode);
        case ckArrayFormula: {
            TFormulaValue value;
            ArrayResult(static_cast<const TArrayFormulaCell*>(cell)->Result, value);
            switch (value.Kind) {
                case fvkNumber: return FloatToText(value.Number);
                case fvkBoolean: return value.Flag ? book.GetStrTRUE() : book.GetStrFALSE();
                case fvkError: return ErrorCodeToText(static_cast<const TArrayFormulaCell*>(cell)->Result[2]);
                case fvkString: return static_cast<const TArrayFormulaCell*>(cell)->ResultText;
                default: return u"";
            }
        }
        default: return u"";
    }
}

uint8_t TSheet::ErrorCodeAt(int col, int row) const {
    const TCellView view = CellView(col, row);
    if (!view) return kErrNA;
    switch (view.Kind()) {
        case ckError: return view.ErrorCode();
        case ckErrorFormula: return static_cast<const TErrorFormulaCell*>(view.Object())->ResultCode;
        case ckArrayFormula: {
            const uint8_t* r = static_cast<const TArrayFormulaCell*>(view.Object())->Result;
            return r[6] == 0xFF && r[7] == 0xFF && r[0] == 2 ? r[2] : kErrNA;
        }
        default: return kErrNA;
    }
}

void TSheet::GetCellValue(int col, int row, TFormulaValue& value) const {
    const TCellView view = CellView(col, row);
    if (!view) {
        FVSetError(value, 7);
        return;
    }
    const TCell* cell = view.Object();
    switch (view.Kind()) {
        case ckInteger: FVSetFloat(value, view.Integer()); break;
        case ckFloat: FVSetFloat(value, view.Float()); break;
        case ckString: FVSetString(value, TSST2::GetText(view.Entry())); break;
        case ckBoolean: FVSetBoolean(value, view.Boolean()); break;
        case ckError: FVSetError(value, view.Error()); break;
        case ckNumberFormula: FVSetFloat(value, static_cast<const TNumberFormulaCell*>(cell)->Result); break;
        case ckStringFormula: FVSetString(value, static_cast<const TStringFormulaCell*>(cell)->Result); break;
        case ckBooleanFormula: FVSetBoolean(value, static_cast<const TBooleanFormulaCell*>(cell)->Result); break;
        case ckErrorFormula:
            FVSetError(value, ErrorCodeToIndex(static_cast<const TErrorFormulaCell*>(cell)->ResultCode));
            break;
        case ckArrayFormula: {
            const auto* array = static_cast<const TArrayFormulaCell*>(cell);
            ArrayResult(array->Result, value);
            if (value.Kind == fvkString) value.String = array->ResultText;
            break;
        }
        default: FVSetError(value, 7); break;
    }
}

// ---- reader hooks

void TSheet::SetBlankCell(int col, int row, uint16_t xf) {
    cells_.PutValue(KeyOf(col, row), TCellValue::Of(ckBlank), xf);
}

void TSheet::SetBooleanCell(int col, int row, uint8_t value, uint16_t xf) {
    TCellValue v = TCellValue::Of(ckBoolean);
    v.Byte = value;
    cells_.PutValue(KeyOf(col, row), v, xf);
}

void TSheet::SetErrorCell(int col, int row, uint8_t errorCode, uint16_t xf) {
    TCellValue v = TCellValue::Of(ckError);
    v.Byte = errorCode;
    cells_.PutValue(KeyOf(col, row), v, xf);
}

void TSheet::SetFloatCell(int col, int row, double value, uint16_t xf) {
    TCellValue v = TCellValue::Of(ckFloat);
    v.Float = value;
    cells_.PutValue(KeyOf(col, row), v, xf);
}

void TSheet::SetSSTCell(int col, int row, int sstIndex, uint16_t xf) {
    const CellKey key = KeyOf(col, row);
    TCellValue v = TCellValue::Of(ckString);
    v.Entry = SST().GetReadEntry(sstIndex);
    ++v.Entry->RefCount;  // the cell's reference
    cells_.PutValue(key, v, xf);
}

void TSheet::SetStringCell(int col, int row, const std::u16string& value, uint16_t xf,
                           const std::vector<TSSTRun>& runs) {
    const CellKey key = KeyOf(col, row);
    TCellValue v = TCellValue::Of(ckString);
    v.Entry = SST().AddFormattedString(value, runs);
    cells_.PutValue(key, v, xf);
}

void TSheet::SetNumberFormulaCell(int col, int row, double result, int32_t formulaLength, int32_t blockSize,
                                  const uint8_t* tokens, uint16_t xf) {
    CellKey key = KeyOf(col, row);
    auto cell = std::make_unique<TNumberFormulaCell>(key, tokens, blockSize, formulaLength, xf, formats_);
    cell->Result = result;
    StoreReadCell(key, std::move(cell));
}

void TSheet::SetStringFormulaCell(int col, int row, const std::u16string& result, int32_t formulaLength,
                                  int32_t blockSize, const uint8_t* tokens, uint16_t xf) {
    CellKey key = KeyOf(col, row);
    auto cell = std::make_unique<TStringFormulaCell>(key, tokens, blockSize, formulaLength, xf, formats_);
    cell->Result = result;
    StoreReadCell(key, std::move(cell));
}

void TSheet::SetBooleanFormulaCell(int col, int row, uint8_t result, int32_t formulaLength, int32_t blockSize,
                                   const uint8_t* tokens, uint16_t xf) {
    CellKey key = KeyOf(col, row);
    auto cell = std::make_unique<TBooleanFormulaCell>(key, tokens, blockSize, formulaLength, xf, formats_);
    cell->Result = result;
    StoreReadCell(key, std::move(cell));
}

void TSheet::SetErrorFormulaCell(int col, int row, uint8_t errorCode, int32_t formulaLength, int32_t blockSize,
                                 const uint8_t* tokens, uint16_t xf) {
    CellKey key = KeyOf(col, row);
    auto cell = std::make_unique<TErrorFormulaCell>(key, tokens, blockSize, formulaLength, xf, formats_);
    cell->ResultCode = errorCode;
    StoreReadCell(key, std::move(cell));
}

void TSheet::SetArrayFormulaCell(int col, int row, uint8_t member, int32_t arraySize, const uint8_t* arrayBlock,
                                 const uint8_t* result8, int32_t formulaLength, int32_t blockSize,
                                 const uint8_t* tokens, uint16_t xf) {
    CellKey key = KeyOf(col, row);
    auto cell = std::make_unique<TArrayFormulaCell>(key, tokens, blockSize, formulaLength, arrayBlock, arraySize,
                                                    member, xf, formats_);
    std::memcpy(cell->Result, result8, 8);
    StoreReadCell(key, std::move(cell));
}

// ---- deleting

void TSheet::DeleteCell(int col, int row) {
    try {
        // A string cell gives its shared-string reference back as it goes.
        if (col >= 0 && col <= 255 && row >= 0 && row <= 65535) cells_.Delete(PackCellKey(col, row));
    } catch (const std::exception&) {
        throw Exception(Format("Error on deleting cell %d:%d", col, row));
    }
}

void TSheet::DeleteCells(int col1, int row1, int col2, int row2) {
    // Only the cells that are there are visited, in key order.
    std::vector<CellKey> keys;
    cells_.KeysInArea(col1, row1, col2, row2, keys);
    for (CellKey key : keys) DeleteCell(static_cast<int>(key & 0xFF), static_cast<int>(key >> 8));
    const TRect area{col1, row1, col2, row2};
    validations_.DeleteAll(area);
    conditionalFormats_.DeleteAll(area);
    mergedCells_.Delete(area);
    if (drawing_) drawing_->DeleteShapesInArea(col1, row1, col2, row2);
}

void TSheet::CalcFormulaCell(int col, int row, TFormulaValue& value, std::vector<TCellRef>& chain) {
    const TCellView cell = CellView(col, row);
    if (!cell || !IsFormulaKind(cell.Kind())) {
        FVSetError(value, 7);
        return;
    }
    auto* formula = static_cast<TFormulaCell*>(cell.Object());
    Owner().FormulaHandler().CalculateCell(formula->TokenData(), formula->FormulaLength(), formula->TokenBlockSize(),
                                           Index(), col, row, value, chain);
    formula->Calculated = 1;
}

void TSheet::StoreFormulaResult(int col, int row, const TFormulaValue& value) {
    const TCellView view = CellView(col, row);
    if (view && view.Kind() == ckArrayFormula) {
        // The 8 result bytes of the FORMULA record; a text goes to its STRING record.
        auto* array = static_cast<TArrayFormulaCell*>(view.Object());
        if (!array) return;
        array->AlwaysCalc = 0;
        uint8_t* r = array->Result;
        std::fill(r, r + 8, uint8_t(0));
        array->ResultText.clear();
        switch (value.Kind) {
            case fvkNumber: std::memcpy(r, &value.Number, 8); return;
            case fvkString: array->ResultText = value.String; break;
            case fvkBoolean: r[0] = 1, r[2] = value.Flag ? 1 : 0; break;
            case fvkError: r[0] = 2, r[2] = ErrorIndexToCode(value.Flag ? value.Flag : 3); break;
            default: return;  // empty: the number 0
        }
        r[6] = r[7] = 0xFF;
        return;
    }
    if (!view || view.Kind() < ckNumberFormula || view.Kind() > ckErrorFormula) return;
    auto* old = static_cast<TFormulaCell*>(view.Object());
    const uint8_t kind = value.Kind == fvkString ? ckStringFormula : value.Kind == fvkBoolean ? ckBooleanFormula
                         : value.Kind == fvkError ? ckErrorFormula : ckNumberFormula;
    TFormulaCell* target = old;
    std::unique_ptr<TFormulaCell> made;
    if (old->GetCellType() != kind) {
        const CellKey key = PackCellKey(col, row);
        const uint8_t* tokens = old->TokenData();
        const int32_t size = old->TokenBlockSize(), length = old->FormulaLength();
        const uint16_t xf = old->GetFormatIndex();
        switch (kind) {
            case ckStringFormula: made = std::make_unique<TStringFormulaCell>(key, tokens, size, length, xf, formats_); break;
            case ckBooleanFormula: made = std::make_unique<TBooleanFormulaCell>(key, tokens, size, length, xf, formats_); break;
            case ckErrorFormula: made = std::make_unique<TErrorFormulaCell>(key, tokens, size, length, xf, formats_); break;
            default: made = std::make_unique<TNumberFormulaCell>(key, tokens, size, length, xf, formats_); break;
        }
        made->Calculated = old->Calculated;
        made->Entered = old->Entered;
        made->TableRecord = old->TableRecord;
        target = made.get();
    }
    target->AlwaysCalc = 0;
    switch (kind) {
        case ckStringFormula: static_cast<TStringFormulaCell*>(target)->Result = value.String; break;
        case ckBooleanFormula: static_cast<TBooleanFormulaCell*>(target)->Result = value.Flag ? 1 : 0; break;
        case ckErrorFormula:
            static_cast<TErrorFormulaCell*>(target)->ResultCode = ErrorIndexToCode(value.Flag ? value.Flag : 3);
            break;
        default: static_cast<TNumberFormulaCell*>(target)->Result = value.Kind == fvkNumber ? value.Number : 0; break;
    }
    if (made) StoreReadCell(PackCellKey(col, row), std::move(made));
}

void TSheet::StoreUncomputedResult(int col, int row) {
    const TCellView view = CellView(col, row);
    if (!view || !IsFormulaKind(view.Kind()) || !view.Object()) return;
    if (static_cast<TFormulaCell*>(view.Object())->Entered) {
        TFormulaValue missing;
        FVSetError(missing, ErrorCodeToIndex(kErrNA));
        StoreFormulaResult(col, row, missing);
    }
    if (const TCellView stored = CellView(col, row); stored && stored.Object())
        static_cast<TFormulaCell*>(stored.Object())->AlwaysCalc = 1;
}

// ---- used area and format propagation

void TSheet::UpdateDimensions() {
    cells_.BeginIterate();
    const bool hasCells = bool(cells_.NextView());
    cells_.CalcDimensions();
    sheet_settings::SetUsedArea(storage_, hasCells, static_cast<uint16_t>(cells_.FirstRow),
                                static_cast<uint16_t>(cells_.LastRow), static_cast<uint16_t>(cells_.FirstCol),
                                static_cast<uint16_t>(cells_.LastCol));
}

void TSheet::ColumnFormatChanged(TCellFormat* format, int col) {
    if (col < 0 || col > 255) return;
    for (int row = GetFirstRow(); row <= GetLastRow(); ++row)
        if (TCell* cell = cells_.Find(PackCellKey(col, row))) cell->AssignFormat(*format);
}

void TSheet::RowFormatChanged(TCellFormat* format, int row) {
    if (row < 0 || row > 65535) return;
    for (int col = GetFirstCol(); col <= GetLastCol() && col <= 255; ++col)
        if (TCell* cell = cells_.Find(PackCellKey(col, row))) cell->AssignFormat(*format);
}

// The drawing layer lists the shapes in its own collections; nothing is left to the sheet.
void TSheet::ShapeAdded(TEscherDrawing*, TShape*) {}

void TSheet::SetSheetProtection(TSheetProtections value) {
    protection_ = value & kAllSheetProtections;
    protectionChanged_ = true;
}

void TSheet::StoreProtection() {
    if (protectionChanged_) storage_.SetProtect(protection_ == kAllSheetProtections ? 0 : 1);
}

// ---- TSheets

TSheets::TSheets(TSheetOwner* owner) : owner_(owner), sst_(std::make_unique<TSST2>(&owner->Fonts())) {}

TSheets::~TSheets() {
    // The workbook's formats and strings go with the sheets.
    for (auto& sheet : items_) sheet->Cells().Discard();
    items_.clear();
}

void TSheets::ForgetTexts() {
    // The string table goes with the sheets: their cells need not give their texts back
    // one by one.
    for (auto& sheet : items_) sheet->Cells().Bind(&owner_->CellFormats(), nullptr, &cellPool_);
}

std::u16string TSheets::GeneratedName(int id) const {
    for (int n = id + 1;; ++n) {
        std::u16string name = u"Sheet" + AsciiToWide(std::to_string(n));
        if (!FindByName(name)) return name;
    }
}

TSheet* TSheets::Add(uint8_t kind) {
    int id = nextId_++;
    auto sheet = std::make_unique<TSheet>(this, id);
    sheet->SheetKind = kind;
    std::u16string name = GeneratedName(id);
    items_.push_back(std::move(sheet));
    TSheet* added = items_.back().get();
    byId_[id] = added;
    added->SetNameRead(name);
    return added;
}

void TSheets::Delete(int index) {
    CheckListIndex(index, Count());
    const int position = owner_->SheetPosition(index);
    const auto named = byName_.find(WideUpper(items_[size_t(index)]->GetName()));
    if (named != byName_.end() && named->second == items_[size_t(index)].get()) byName_.erase(named);
    byId_.erase(items_[size_t(index)]->ID());
    items_.erase(items_.begin() + index);
    if (Count() > 0) owner_->FormulaHandler().SheetDeleted(position);
    else Add(0);
}

int TSheets::IndexOf(const TSheet* sheet) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == sheet) return static_cast<int>(i);
    return -1;
}

TSheet* TSheets::FindById(int id) const {
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : found->second;
}

TSheet* TSheets::FindByName(const std::u16string& name) const {
    const auto found = byName_.find(WideUpper(name));
    return found == byName_.end() ? nullptr : static_cast<TSheet*>(found->second);
}

void TSheets::NameChanged(TBasicSheet& sheet, const std::u16string& oldName) {
    const auto old = byName_.find(WideUpper(oldName));
    if (old != byName_.end() && old->second == &sheet) byName_.erase(old);
    byName_[WideUpper(sheet.GetName())] = &sheet;
}

void TSheets::Clear() {
    ForgetTexts();
    for (auto& sheet : items_) sheet->Clear();
    sst_->Clear();
    items_.clear();
    cellPool_.Clear();  // no sheet holds an array of it any more
    byName_.clear();
    byId_.clear();
}

void TSheets::Reset() {
    Clear();
    Add(0);
}

}  // namespace xls
