#include "engine/formula/formula_handler.h"

#include <algorithm>

#include "engine/formula/decoder.h"
#include "engine/formula/token_walkers.h"
#include "engine/model/cell_areas.h"
#include "engine/biff/biff_strings.h"
#include "engine/biff/record_bytes.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/scope_guard.h"

namespace xls {

namespace {

constexpr int kLastRow = 65535;
const std::u16string kRefError = u"#REF!";
const std::u16string kNameError = u"#NAME?";

}  // namespace

bool MoveRows(int& r1, int& r2, int row, int delta) {
    if (r1 > r2) return MoveRows(r2, r1, row, delta);
    return MoveRowSpan(r1, r2, row, delta) && r1 <= kLastRow && r2 <= kLastRow;
}

TFormulaHandler::TFormulaHandler(void* owner) : owner_(owner), internalNames_(&encoder_) {
    internalNames_.OwnBookEntry = [this](int externSheet) { return externalNames_.SheetIndexOf(externSheet) >= 0; };
    encoder_.OnGetNameIndex = [this](const std::u16string& name) {
        // The names of the version the tokens are written for: a BIFF8 workbook's own, or
        // the ones a BIFF5 workbook's NAME records hold, in their order (the workbook-wide
        // ones named without a sheet). A workbook going to another version finds none.
        if (encoder_.Version == xvExcel97) return internalNames_.FindName(name);
        // A BIFF3 workbook's names are written into its BIFF4 file as they stand, and a
        // plain workbook's into its BIFF5 file in their order.
        const bool plainBook = version_ >= xvExcel21 && version_ <= xvExcel40;
        const bool plain = encoder_.Version == xvExcel40 && plainBook;
        const bool plainTo5 = encoder_.Version == xvExcel50 && plainBook;
        if (!plain && !plainTo5 && (encoder_.Version != xvExcel50 || version_ != xvExcel50)) return -1;
        for (size_t i = 0; i < oldNames_.size(); ++i)
            if (oldNames_[i].SheetIndex == 0 && WideUpper(oldNames_[i].Text) == WideUpper(name)) return int(i);
        return -1;
    };
    encoder_.OnGetExternSheet = [this](const std::u16string& path, const std::u16string& file,
                                       const std::u16string& sheet, const std::u16string& item,
                                       bool isSheet, int& externSheet, int& found) {
        GetExternSheet(path, file, sheet, item, isSheet, externSheet, found);
    };
    encoder_.OnGetAddInName = [this](const std::u16string& name, int& externSheet, int& position) {
        externalNames_.GetAddInName(name, externSheet, position);
    };
}

void TFormulaHandler::Clear() {
    externalNames_.Clear();
    internalNames_.Clear();
    oldNames_.clear();
}

int TFormulaHandler::EncodeFormula(const std::u16string& text, TOperandClass cls,
                                   uint8_t* buffer, int size) {
    return encoder_.EncodeFormula(text, cls, buffer, size);
}

int TFormulaHandler::EncodeCellFormula(const std::u16string& text, uint8_t* buffer, int size, int& blockSize,
                                       TOperandClass cls) {
    encoder_.AcceptArrays = true;
    ScopeExit restore([&] { encoder_.AcceptArrays = false; });
    const int length = encoder_.EncodeFormula(text, cls, buffer, size);
    const std::vector<uint8_t>& data = encoder_.ArrayData();
    if (data.size() > size_t(size - length)) throw Exception("Formula buffer overflow.");
    std::copy(data.begin(), data.end(), buffer + length);
    blockSize = length + int(data.size());
    return length;
}

std::vector<uint8_t> TFormulaHandler::ReencodeFormula(const uint8_t* tokens, int length, int blockSize, int sheet,
                                                      int col, int row, TExcelVersion to, int& newLength,
                                                      TOperandClass cls) {
    std::u16string text;
    DecodeCellFormula(tokens, length, sheet, col, row, text, blockSize);
    std::vector<uint8_t> out(size_t(MaxCellFormulaTokens(to)));
    const uint8_t layout = encoder_.Version;
    encoder_.Version = to;
    ScopeExit restore([&] { encoder_.Version = layout; });
    int block = 0;
    newLength = EncodeCellFormula(text, out.data(), int(out.size()), block, cls);
    out.resize(size_t(block));
    return out;
}

void TFormulaHandler::DecodeFormula(const uint8_t* tokens, int length, std::u16string& text) {
    DecodeCellFormula(tokens, length, -1, -1, -1, text);
}

void TFormulaHandler::DecodeCellFormula(const uint8_t* tokens, int length, int sheet, int col,
                                        int row, std::u16string& text, int blockSize) {
    text = xls::DecodeFormula(
        version_, tokens, length, sheet, col, row,
        [this, sheet](int kind, int index, int nameIndex, int c, int r) {
            return DecoderText(kind, index, nameIndex, c, r, sheet);
        },
        blockSize);
}

void TFormulaHandler::GetExternSheet(const std::u16string& path, const std::u16string& file,
                                     const std::u16string& sheet, const std::u16string& item,
                                     bool isSheet, int& externSheet, int& foundIndex) {
    if (path.empty() && file.empty()) {
        // A span of sheets, Sheet1:Sheet3 (a sheet name holds no colon), in either order.
        const size_t colon = sheet.find(u':');
        int index = -1, count = 0, last = -1;
        OnGetSheetIndex(sheet.substr(0, colon), index, count);
        if (colon == std::u16string::npos) {
            last = index;
        } else if (index >= 0) {
            int ignored = 0;
            OnGetSheetIndex(sheet.substr(colon + 1), last, ignored);
        }
        if (index < 0 || last < 0) return;
        if (encoder_.Version < xvExcel50) {
            // A plain file's one sheet: the encoder writes a plain reference.
            externSheet = 0;
            encoder_.LastSheetOfSpan = std::max(index, last);
        } else if (encoder_.Version == xvExcel50) {
            // A BIFF5 workbook's own records take the reference; a workbook going to BIFF5
            // from another version gets the place its new table will give the sheet.
            if (version_ == xvExcel50) {
                externSheet = OnGetBiff5ExternSheet ? OnGetBiff5ExternSheet(std::min(index, last)) : 0;
            } else {
                externSheet = std::min(index, last) + 1;
                Biff5SheetLinksWanted = true;
            }
            encoder_.LastSheetOfSpan = std::max(index, last);
        } else {
            externSheet = externalNames_.GetSheetRefIndex(std::min(index, last), count, std::max(index, last));
        }
        foundIndex = std::min(index, last);
    } else if (isSheet) {
        int position = -1;
        if (!externalNames_.FindExtSheet(path, file, sheet, externSheet, position)) {
            int supBook = -1;
            externalNames_.AddExtSheetRef(path, file, sheet, externSheet, supBook);
            int ignored = -1;
            externalNames_.FindExtSheet(path, file, sheet, ignored, position);
        }
        foundIndex = position;
    } else {
        externalNames_.FindExtName(path, file, item, externSheet, foundIndex);
    }
}

std::u16string TFormulaHandler::SheetName(int sheet) const {
    // A sheet index from a token or file that names no sheet reads as a reference error.
    try {
        return OnGetSheetName(0, sheet, 0, 0);
    } catch (const Exception&) {
        return {};
    }
}

std::u16string TFormulaHandler::NameText(int nameIndex, int baseSheet) const {
    std::u16string text;
    int scope = 0;
    if (version_ == xvExcel97) {
        if (nameIndex < 1 || nameIndex > internalNames_.Count()) return kNameError;
        const TInternalName* name = internalNames_.GetItem(nameIndex - 1);
        text = name->GetName();
        scope = name->SheetIndex;
    } else {
        if (nameIndex < 1 || nameIndex > int(oldNames_.size())) return kNameError;
        text = oldNames_[size_t(nameIndex - 1)].Text;
        scope = oldNames_[size_t(nameIndex - 1)].SheetIndex;
    }
    // Functions newer than the file format are stored as names with this prefix, which
    // formulas do not show.
    static const std::u16string kFuturePrefix = u"_xlfn.";
    if (text.compare(0, kFuturePrefix.size(), kFuturePrefix) == 0)
        return text.substr(kFuturePrefix.size());
    if (scope > 0 && scope - 1 != baseSheet) {
        const std::u16string sheet = SheetName(scope - 1);
        if (!sheet.empty()) return QuoteSheetName(sheet) + u'!' + text;
    }
    return text;
}

std::u16string TFormulaHandler::DecoderText(int kind, int index, int nameIndex, int col,
                                            int row, int baseSheet) const {
    switch (kind) {
        case 2: {
            const int sheet = externalNames_.SheetIndexOf(index);
            if (sheet < 0) return externalNames_.GetRefText(index, nameIndex);
            if (nameIndex > 0) return NameText(nameIndex, baseSheet);  // a name of this workbook
            if (sheet == kExtSheetDeleted) return kRefError;
            // Through the name entry a 3-D reference (no name index) has no sheet: a
            // name token that lost its name becomes such a reference error.
            if (sheet == kExtSheetName) return nameIndex < 0 ? kRefError : NameText(nameIndex, baseSheet);
            const TExtSheet& e = externalNames_.ExtSheets[index];
            std::u16string first = SheetName(sheet);
            std::u16string last;
            if (e.LastSheet != e.FirstSheet) {
                if (e.LastSheet >= kExtSheetName) return kRefError;
                last = SheetName(e.LastSheet);
            }
            if (first.empty()) return kRefError;  // no such sheet
            return (last.empty() ? first : first + u':' + last) + u'!';
        }
        case 3: {
            std::u16string name = SheetName(index);
            return name.empty() ? u"#REF" : name;
        }
        case 4:
            return OnGetSheetName(0, index, col, row);
        default:
            return NameText(nameIndex, baseSheet);
    }
}

void TFormulaHandler::InsertRows(int sheet, int row, int count) {
    MoveNameRows(sheet, row, count);
}

void TFormulaHandler::DeleteRows(int sheet, int row1, int row2) {
    MoveNameRows(sheet, row1, -(row2 - row1 + 1));
}

void TFormulaHandler::MoveNameRows(int sheet, int row, int delta) {
    // Every 3-D reference of a definition to the sheet follows, not only a definition
    // that is one area; a relative row of a name is an offset and stays.
    for (int i = 0; i < internalNames_.Count(); ++i) {
        TInternalName* name = internalNames_.GetItem(i);
        const int length = std::min<int>(name->TokenLength, int(name->Definition.size()));
        if (length > 0) AdjustRows3D(name->Definition.data(), length, sheet, row, delta, true);
    }
}

// BIFF5: a 3-D reference of the workbook itself (negative ixals) names its sheets at 11
// and 13; its rows (14 bits under the relative flags) follow at 15 and 17, and an area
// reaching the grid's last row, 16383, keeps reaching it.
static void AdjustRows3DBiff5(uint8_t* tokens, int length, int sheet, int row, int delta, bool keepRelativeRows) {
    for (int pos = 0; pos < length;) {
        int size = -1;
        try {
            size = FormulaTokenSize(xvExcel50, tokens + pos, length - pos);
        } catch (const Exception&) {
        }
        if (size < 0) return;
        uint8_t* p = tokens + pos;
        const uint8_t id = p[0];
        const bool operand = id >= 0x20 && id < 0x80;
        const uint8_t base = operand ? uint8_t(id & 0x1F) : id;
        if (operand && (base == 0x1A || base == 0x1B)) {
            const bool area = base == 0x1B;
            const uint16_t w1 = GetU16(p + 15), w2 = area ? GetU16(p + 17) : w1;
            const bool relative = (w1 & 0x8000) || (area && (w2 & 0x8000));
            if (int16_t(GetU16(p + 1)) < 0 && int16_t(GetU16(p + 11)) == sheet && int16_t(GetU16(p + 13)) == sheet &&
                !(keepRelativeRows && relative)) {
                int r1 = w1 & 0x3FFF, r2 = w2 & 0x3FFF;
                const bool reversed = r1 > r2;
                if (reversed) std::swap(r1, r2);
                const bool moved = MoveRowSpan(r1, r2, row, delta, LastRowOf(xvExcel50));
                if (reversed) std::swap(r1, r2);
                if (!moved) {
                    p[0] = uint8_t((id & 0x60) | (area ? 0x1D : 0x1C));
                } else {
                    SetU16(p + 15, uint16_t((w1 & 0xC000) | r1));
                    if (area) SetU16(p + 17, uint16_t((w2 & 0xC000) | r2));
                }
            }
        }
        pos += size;
    }
}

void TFormulaHandler::AdjustRows3D(uint8_t* tokens, int length, int sheet, int row, int delta,
                                   bool keepRelativeRows) const {
    // The tokens of BIFF2-4 name no other sheet.
    if (version_ == xvExcel21 || version_ == xvExcel30 || version_ == xvExcel40) return;
    if (version_ != xvExcel97) {
        AdjustRows3DBiff5(tokens, length, sheet, row, delta, keepRelativeRows);
        return;
    }
    int pos = 0;
    while (pos < length) {
        const uint8_t id = tokens[pos];
        const bool operand = id >= 0x20 && id < 0x80;
        const uint8_t base = operand ? uint8_t(id & 0x1F) : id;
        const bool ref3d = operand && base == 0x1A, area3d = operand && base == 0x1B;
        if ((ref3d && pos + 7 <= length) || (area3d && pos + 11 <= length)) {
            uint8_t* p = tokens + pos;
            const int ext = GetU16(p + 1);
            const TExtSheet* e = ext < externalNames_.ExtSheets.Count()
                                     ? &externalNames_.ExtSheets[ext] : nullptr;
            const bool relative = (GetU16(p + (ref3d ? 5 : 7)) & 0x8000) ||
                                  (area3d && (GetU16(p + 9) & 0x8000));
            if (e && e->FirstSheet == e->LastSheet && externalNames_.SheetIndexOf(ext) == sheet &&
                !(keepRelativeRows && relative)) {
                int r1 = GetU16(p + 3);
                int r2 = area3d ? GetU16(p + 5) : r1;
                if (!MoveRows(r1, r2, row, delta) || (ref3d && r1 != r2)) {
                    p[0] = uint8_t((id & 0x60) | (ref3d ? 0x1C : 0x1D));
                } else {
                    SetU16(p + 3, uint16_t(r1));
                    if (area3d) SetU16(p + 5, uint16_t(r2));
                }
            }
            pos += ref3d ? 7 : 11;
            continue;
        }
        // Every other token: step by its size; an unknown one ends the walk.
        int size = -1;
        try {
            size = FormulaTokenSize(xvExcel97, tokens + pos, length - pos);
        } catch (const Exception&) {
        }
        if (size < 0) return;
        pos += size;
    }
}

void TFormulaHandler::SheetDeleted(int sheet) {
    externalNames_.SheetDeleted(sheet);
    internalNames_.SheetDeleted(sheet);
}

bool TFormulaHandler::ReadsRecord(uint16_t id) const {
    if (version_ != xvExcel97) return false;
    switch (id) {
        case BIFFRECID_SUPBOOK: case BIFFRECID_EXTERNNAME: case BIFFRECID_EXTERNNAME_BIFF3:
        case BIFFRECID_EXTERNSHEET: case BIFFRECID_NAME: case BIFFRECID_NAME_BIFF3:
        case BIFFRECID_XCT: case BIFFRECID_CRN:
            return true;
        default:
            return false;
    }
}

void TFormulaHandler::ReadRecord(uint16_t id, const uint8_t* data, size_t size,
                                 const std::vector<size_t>& pieceStarts) {
    switch (id) {
        case BIFFRECID_SUPBOOK: externalNames_.AddSupBook(data, size, pieceStarts); break;
        case BIFFRECID_EXTERNNAME: case BIFFRECID_EXTERNNAME_BIFF3:
            externalNames_.AddExtName(data, size);
            break;
        case BIFFRECID_EXTERNSHEET: externalNames_.ReadExternSheet(data, size); break;
        case BIFFRECID_NAME: case BIFFRECID_NAME_BIFF3: internalNames_.ReadName(data, size); break;
        case BIFFRECID_XCT: {
            TRecordReader r(data, size);
            r.Skip(2);
            xctSheet_ = r.U16();
            externalNames_.AddXCT(xctSheet_);
            break;
        }
        case BIFFRECID_CRN: externalNames_.AddCRN(xctSheet_, data, size); break;
        default: break;
    }
}

int TFormulaHandler::XCTCount(const uint8_t* data, size_t size) {
    TRecordReader r(data, size);
    const int count = r.U16();
    return count >= 0xF000 ? 0x10000 - count : count;
}

void TFormulaHandler::WriteRecords(const TRecordWriter& out) const {
    if (version_ != xvExcel97) return;
    externalNames_.WriteRecords(out);
    internalNames_.WriteRecords(out);
}

void TFormulaHandler::NoteBiff5Name(const uint8_t* data, size_t size) {
    TRecordReader r(data, size);
    const uint16_t options = r.U16();
    r.Skip(1);
    const int count = r.U8();
    const size_t definition = r.U16();
    r.Skip(2);
    const int sheetIndex = r.U16();
    r.Skip(4);
    const std::string bytes = r.Chars(size_t(count));
    AddOldName(options, sheetIndex, bytes, r, definition);
}

void TFormulaHandler::NotePlainName(const uint8_t* data, size_t size) {
    TRecordReader r(data, size);
    const uint16_t options = r.U16();
    r.Skip(1);
    const int count = r.U8();
    const size_t definition = r.U16();
    const std::string bytes = r.Chars(size_t(count));
    AddOldName(options, 0, bytes, r, definition);
}

void TFormulaHandler::AddOldName(uint16_t options, int sheetIndex, const std::string& bytes, TRecordReader& r,
                                 size_t definition) {
    TOldName name;
    name.Options = options;
    name.SheetIndex = sheetIndex;
    if (definition <= r.Left()) name.Definition.assign(r.Current(), r.Current() + definition);
    // A built-in name holds its code; it reads as its English name, as in BIFF8 files.
    if ((options & kNameBuiltIn) && bytes.size() == 1) {
        name.BuiltInCode = uint8_t(bytes[0]);
        name.Text = BuiltInNameText(uint8_t(bytes[0]));
    } else {
        name.Text = AnsiToWide(bytes);
    }
    oldNames_.push_back(std::move(name));
}

void TFormulaHandler::CalcFormula(const uint8_t* tokens, int length, int sheet, int col, int row,
                                  TFormulaValue& result) {
    if (!CalcBook) throw Exception("Formulas can not be calculated by this build");
    CalculateFormula(*this, *CalcBook, tokens, length, col, row, sheet, {}, result);
}

void TFormulaHandler::SetStrTRUE(const std::u16string& text) { encoder_.SetTrueWord(text); }
void TFormulaHandler::SetStrFALSE(const std::u16string& text) { encoder_.SetFalseWord(text); }

// The refusal of a name whose definition a version has no form for.
static Exception OldNameRefused(const TFormulaHandler::TOldName& old, const Exception& e) {
    return WithCause(Format("The name %s has no form in this file version", WideToUtf8(old.Text).c_str()), e);
}

std::vector<std::u16string> TFormulaHandler::OldNameTexts() const {
    // The references of a plain file's name are to its one sheet, which they name here.
    const std::u16string plainSheet = version_ <= xvExcel40 ? QuoteSheetName(SheetName(0)) + u"!" : u"";
    std::vector<std::u16string> texts;
    for (const TOldName& old : oldNames_) {
        std::u16string text;
        try {
            if (!old.Definition.empty())
                text = xls::DecodeFormula(version_, old.Definition.data(), int(old.Definition.size()), -1, -1, -1,
                                          [this](int kind, int index, int nameIndex, int c, int r) {
                                              return DecoderText(kind, index, nameIndex, c, r, -1);
                                          },
                                          -1, plainSheet);
        } catch (const Exception& e) {
            throw OldNameRefused(old, e);
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

void TFormulaHandler::TakeBiff5Names() {
    if (version_ > xvExcel50 || oldNames_.empty()) return;
    // The definitions read as text in the layout of the file read, then written in that
    // of BIFF8 once every name is there, so that one name may use another.
    const std::vector<std::u16string> texts = OldNameTexts();
    const uint8_t layout = encoder_.Version;
    encoder_.Version = xvExcel97;
    ScopeExit restore([&] { encoder_.Version = layout; });
    ScopeFail undo([&] { internalNames_.Clear(); });
    std::vector<TInternalName*> taken;
    for (const TOldName& old : oldNames_) {
        TInternalName* name = internalNames_.Add();
        name->NameOptions = old.Options;
        name->SheetIndex = uint16_t(old.SheetIndex);
        // Names of sheets may share a text: set as they stand, not through SetName.
        name->NameData = WideToBIFFStr(old.BuiltInCode >= 0 ? std::u16string(1, char16_t(old.BuiltInCode)) : old.Text);
        taken.push_back(name);
    }
    // Written as they stand: a built-in name keeps its sheet and what it refers to (a
    // print area of #REF! among them), which a host's definition could not be.
    for (size_t i = 0; i < taken.size(); ++i) {
        if (texts[i].empty()) continue;  // a macro's name has no definition
        try {
            uint8_t tokens[512];
            const int length = encoder_.EncodeFormula(texts[i], 0x20, tokens, int(sizeof tokens));
            taken[i]->Definition.assign(tokens, tokens + length);
            taken[i]->TokenLength = length;
        } catch (const Exception& e) {
            throw OldNameRefused(oldNames_[i], e);
        }
    }
}

void TFormulaHandler::SetVersion(TExcelVersion version) {
    version_ = version;
    encoder_.Version = version;
}

}  // namespace xls
