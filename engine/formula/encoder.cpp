#include "engine/formula/encoder.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/formula/formula_errors.h"
#include "engine/formula/function_table.h"
#include "engine/formula/ptg.h"
#include "engine/formula/token_walkers.h"
#include "engine/biff/cell_ref.h"
#include "engine/biff/xls_utils.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/locale_settings.h"

namespace xls {

namespace {

constexpr int kMaxUnarySigns = 63;
// Parentheses and function calls nested deeper than this are refused, so that no
// formula text can exhaust the stack.
constexpr int kMaxNesting = 256;
// GETPIVOTDATA and the functions after it came with Excel 97; CONCATENATE, SUMIF, COUNTIF,
// SUBTOTAL, ROMAN and the others from id 333 on with Excel 5.0.
constexpr int kFirstExcel97Function = 358;
constexpr int kFirstExcel5Function = 333;
// A reference's row of BIFF2-5 carries the relative flags in its two high bits: their
// sheets end at row 16384.
constexpr int kLastOldRow = LastRowOf(xvExcel50);

// Binary operator levels, loosest first; each level is left-associative.
bool AtLevel(TXLSTokenKind kind, int level) {
    switch (level) {
        case 0: return kind == ttEQ || kind == ttNE || kind == ttLT || kind == ttLE || kind == ttGT || kind == ttGE;
        case 1: return kind == ttConcat;
        case 2: return kind == ttAdd || kind == ttSub;
        case 3: return kind == ttMul || kind == ttDiv;
        case 4: return kind == ttPower;
        default: return false;
    }
}
constexpr int kBinaryLevels = 5;

uint8_t OperatorPtg(TXLSTokenKind kind) {
    switch (kind) {
        case ttAdd: return ptgAdd;
        case ttConcat: return ptgConcat;
        case ttSub: return ptgSub;
        case ttMul: return ptgMul;
        case ttDiv: return ptgDiv;
        case ttPower: return ptgPower;
        case ttGT: return ptgGT;
        case ttGE: return ptgGE;
        case ttLT: return ptgLT;
        case ttLE: return ptgLE;
        case ttEQ: return ptgEQ;
        default: return ptgNE;
    }
}

// The number a ttNumber text stands for, with the locale's decimal separator.
bool ParseNumber(const std::u16string& text, double& value) {
    const char16_t decimal = Locale().DecimalSeparator;
    std::string ascii;
    for (char16_t c : text) {
        if (c == decimal) ascii.push_back('.');
        else if ((c >= u'0' && c <= u'9') || c == u'E' || c == u'+' || c == u'-') ascii.push_back(char(c));
        else return false;
    }
    if (ascii.empty()) return false;
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return ec == std::errc() && end == ascii.data() + ascii.size() && std::isfinite(value);
}

uint8_t ErrorLiteralCode(const std::u16string& text) {
    for (CellErrorIndex i = 1; i <= 7; ++i)
        if (ErrorNames[i] == text) return ErrorIndexToCode(i);
    return kErrNA;
}

}  // namespace

TEncodeFormula::TEncodeFormula() {
    tokenizer_.ErrorCallback = [this](int code, const std::u16string& arg) { Error(code, arg); };
}

void TEncodeFormula::SetTrueWord(const std::u16string& word) { trueWord_ = WideUpper(word); }
void TEncodeFormula::SetFalseWord(const std::u16string& word) { falseWord_ = WideUpper(word); }

void TEncodeFormula::Error(int code, const std::u16string& arg) {
    throw Exception(FormulaErrorMessage(text_, code, arg));
}

int TEncodeFormula::EncodeFormula(const std::u16string& text, TOperandClass cls, uint8_t* buffer,
                                  int size) {
    Last3DSheet = -1;
    text_ = text;
    bool blank = true;
    for (char16_t c : text)
        if (c > u' ') blank = false;
    if (blank) Error(feEmptyFormula, u"");
    if (Version < xvExcel40) throw Exception("Formulas can be written only into Excel 4.0, 5.0 and 97 workbooks");
    tokenizer_.Tokenize(text);
    if (tokenizer_.Error()) throw Exception("Error in formula");
    buffer_ = buffer;
    size_ = size;
    written_ = 0;
    lastTokenPos_ = -1;
    pos_ = 0;
    lastConsumed_ = -1;
    depth_ = 0;
    calls_ = 0;
    forced_ = cls == kClassArray;
    OperandClass = cls;
    arrayData_.clear();
    ParseBinary(0, true);
    if (const TXLSToken* left = Peek()) {
        if (left->Kind == ttParenR) Error(feMismatchingParens, u"");
        Error(feInvalidSymbol, left->Text);
    }
    return written_;
}

int TEncodeFormula::NextIndex() const {
    int i = pos_;
    while (i < tokenizer_.Count() && tokenizer_.Token(i).Kind == ttSpace) ++i;
    return i;
}

const TXLSToken* TEncodeFormula::Peek() const {
    int i = NextIndex();
    return i < tokenizer_.Count() ? &tokenizer_.Token(i) : nullptr;
}

// Moves past the blanks and the next token; returns that token's index.
int TEncodeFormula::SkipSpaces() {
    int i = NextIndex();
    pos_ = i + 1;
    lastConsumed_ = i;
    return i;
}

void TEncodeFormula::ParseBinary(int level, bool allowUnion) {
    // An operator takes values: in an argument that takes a reference, the operands of an
    // expression with operators are of the value class (SUM(A1:A5*B1:B5) intersects both
    // areas with the formula's row, as the application writes it), or of the array class
    // inside an array formula or an argument that takes an array.
    if (level == 0 && OperandClass == kClassRef && calls_ > 0 && OperatorAhead())
        OperandClass = forced_ ? kClassArray : kClassValue;
    if (level == kBinaryLevels) {
        ParsePercent(allowUnion);
        return;
    }
    ParseBinary(level + 1, allowUnion);
    for (const TXLSToken* op = Peek(); op != nullptr && AtLevel(op->Kind, level); op = Peek()) {
        const TXLSTokenKind kind = op->Kind;
        SkipSpaces();
        int blanks = 0;  // blanks right after the operator are kept as an attribute
        while (pos_ < tokenizer_.Count() && tokenizer_.Token(pos_).Kind == ttSpace) {
            ++blanks;
            ++pos_;
        }
        ParseBinary(level + 1, allowUnion);
        if (blanks > 0) {
            WriteId(ptgAttr);
            const uint8_t data[3] = {0x40, 0, uint8_t(std::min(blanks, 255))};
            WriteBytes(data, 3);
        }
        WriteId(OperatorPtg(kind));
    }
}

bool TEncodeFormula::OperatorAhead() const {
    int depth = 0;
    for (int i = pos_; i < tokenizer_.Count(); ++i) {
        const TXLSTokenKind kind = tokenizer_.Token(i).Kind;
        if (kind == ttParenL || kind == ttFunc || kind == ttVectL) {
            ++depth;
        } else if (kind == ttParenR || kind == ttVectR) {
            if (depth-- == 0) return false;
        } else if (depth == 0) {
            if (kind == ttListSep) return false;
            if (kind >= ttAdd && kind <= ttNE) return true;  // the signs and operators
        }
    }
    return false;
}

void TEncodeFormula::ParsePercent(bool allowUnion) {
    ParseUnary(allowUnion);
    for (const TXLSToken* t = Peek(); t != nullptr && t->Kind == ttPercent; t = Peek()) {
        SkipSpaces();
        WriteId(ptgPercent);
    }
}

void TEncodeFormula::ParseUnary(bool allowUnion) {
    std::u16string signs;
    for (const TXLSToken* t = Peek(); t != nullptr && (t->Kind == ttAdd || t->Kind == ttSub); t = Peek()) {
        if (signs.size() == kMaxUnarySigns) Error(feTooManyUnary, u"");
        signs.push_back(t->Kind == ttSub ? u'-' : u'+');
        SkipSpaces();
    }
    ParseUnion(allowUnion);
    if (signs.empty()) return;
    // A signed reference is a value.
    if (lastTokenPos_ >= 0) {
        uint8_t& id = buffer_[lastTokenPos_];
        if (id == 0x24 || id == 0x25 || id == 0x3A || id == 0x3B) id = uint8_t(id + 0x20);
    }
    for (auto it = signs.rbegin(); it != signs.rend(); ++it) WriteId(*it == u'-' ? ptgUminus : ptgUplus);
}

// The list separator outside function arguments joins references into a union.
void TEncodeFormula::ParseUnion(bool allowUnion) {
    ParsePrimary();
    if (!allowUnion) return;
    for (const TXLSToken* t = Peek(); t != nullptr && t->Kind == ttListSep; t = Peek()) {
        SkipSpaces();
        ParsePrimary();
        WriteId(ptgUnion);
    }
}

void TEncodeFormula::ParsePrimary() {
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(d) { ++depth; }
        ~Nesting() { --depth; }
    } nesting(depth_);

    const TXLSToken* t = Peek();
    if (t == nullptr) {
        // The formula ends where an operand should be: name what came last.
        Error(feInvalidSymbol, lastConsumed_ >= 0 ? tokenizer_.Token(lastConsumed_).Text : u"");
    }
    if (depth_ > kMaxNesting) Error(feInvalidSymbol, t->Text);
    switch (t->Kind) {
        case ttParenL: {
            SkipSpaces();
            ParseBinary(0, true);
            const TXLSToken* close = Peek();
            if (close == nullptr || close->Kind != ttParenR) Error(feMismatchingParens, u"");
            SkipSpaces();
            WriteId(ptgParen);
            break;
        }
        case ttFunc: {
            const TXLSToken& func = tokenizer_.Token(SkipSpaces());
            ParseFunction(func);
            break;
        }
        case ttNumber: case ttString: case ttError:
            WriteConstant(tokenizer_.Token(SkipSpaces()));
            break;
        case ttRef: case ttArea: case ttPath: case ttFile: case ttName: case ttNameX: case ttSheetName:
        case ttSheetNameX:
            ParseOperand();
            break;
        case ttVectL:
            if (!AcceptArrays) throw Exception("Vector constants not supported.");
            ParseArray();
            break;
        default:
            Error(feInvalidSymbol, t->Text);
    }
}

void TEncodeFormula::ParseFunction(const TXLSToken& func) {
    // After the call the class in force is 0 (SUM(A1)+A2 writes A2 as a value), except
    // inside an argument that takes an array, where every operand is an array: there the
    // operands after the call keep the array class, as the value arguments of the call
    // take it (SUMPRODUCT((LEFT(C1:C3)="a")*B1:B3) takes every cell of C1:C3 and B1:B3).
    const TOperandClass outer = OperandClass;
    const bool inArgument = calls_ > 0;
    int id = FindExcelFunction(func.Text);
    // A function of the analysis add-in: its external name is the call's first operand.
    const bool addIn = id < 0 && Biff8() && OnGetAddInName && IsAddInFunction(WideUpper(func.Text));
    if (addIn) {
        int externSheet = -1, position = -1;
        OnGetAddInName(WideUpper(func.Text), externSheet, position);
        WriteId(0x20 | ptgNameX);
        WriteU16(uint16_t(externSheet));
        WriteU16(uint16_t(position + 1));
        WriteU16(0);
        id = kAddInFunctionId;
    }
    // A name of the workbook called as a function (a macro's): its name token starts the
    // call, which goes through function 255 as an add-in's does.
    const int macro = id < 0 && OnGetNameIndex ? OnGetNameIndex(func.Text) : -1;
    const bool throughName = addIn || macro >= 0;
    if (macro >= 0) {
        WriteNameToken(0x20 | ptgName, macro);
        id = kAddInFunctionId;
    } else if (!addIn && (id < 0 || !FunctionUsable(ExcelFunctions[id]))) {
        Error(feInvalidFunction, func.Text);
    }
    // The functions later versions added have no id in the older ones.
    if (!Biff8() && id >= kFirstExcel97Function) Error(feInvalidFunction, func.Text);
    if (Version <= xvExcel40 && id >= kFirstExcel5Function) Error(feInvalidFunction, func.Text);
    const TExcelFunctions& row = ExcelFunctions[id];
    int count = 0;
    ++calls_;
    const bool forcedOuter = forced_;
    const TXLSToken* t = Peek();
    if (t != nullptr && t->Kind == ttParenR) {
        SkipSpaces();
    } else {
        for (;;) {
            t = Peek();
            if (t == nullptr) Error(feClosingParenMissing, u"");
            if (t->Kind == ttListSep || t->Kind == ttParenR) {
                WriteId(ptgMissArg);  // an empty argument
            } else {
                // An add-in's or a macro's arguments go as references: it reads ranges and
                // values alike.
                OperandClass = throughName ? kClassRef : FunctionArgClass(row, count);
                if (outer == kClassArray && OperandClass != kClassRef) OperandClass = kClassArray;
                forced_ = forcedOuter || OperandClass == kClassArray;
                ParseArgument(!throughName && id == kIndexFunctionId && count == 0);
            }
            ++count;
            t = Peek();
            if (t == nullptr) Error(feClosingParenMissing, u"");
            SkipSpaces();
            if (t->Kind == ttParenR) break;
            if (t->Kind != ttListSep) Error(feInvalidSymbol, t->Text);
        }
    }
    --calls_;
    forced_ = forcedOuter;
    // Where an array is taken, the call is of the array class, as the application writes
    // it: its value arguments take arrays element by element (SUMPRODUCT(ABS(A1:A3-2))),
    // where IF of the value class in an ordinary formula takes one value of an array. A
    // function whose result is a reference keeps the reference class in an argument that
    // takes one: SUM(IF(...)) sums what IF gives, each element of an array it computed.
    uint8_t callClass = kClassValue;
    if (outer == kClassArray) callClass = kClassArray;
    else if (outer == kClassRef && inArgument && !throughName && FunctionReturnsReference(id)) callClass = kClassRef;
    if (throughName) {
        if (count + 1 > kMaxFuncVarArgs) Error(feWrongArgCount, func.Text);
        WriteId(callClass | ptgFuncVar);
        WriteU8(uint8_t(count + 1));
        WriteU16(uint16_t(id));
    } else if (FunctionFixed(row)) {
        if (count != row.MinArgs) Error(feWrongArgCount, std::u16string(row.Name));
        WriteId(callClass | ptgFunc);
        WriteU16(uint16_t(id));
    } else {
        if (count < row.MinArgs || count > FunctionMaxArgs(row))
            Error(feWrongArgCount, std::u16string(row.Name));
        WriteId(callClass | ptgFuncVar);
        WriteU8(uint8_t(count));
        WriteU16(uint16_t(id));
    }
    OperandClass = outer == kClassArray ? outer : 0;
}

void TEncodeFormula::ParseArgument(bool arrayOfValues) {
    const int pos = pos_, written = written_, lastToken = lastTokenPos_, consumed = lastConsumed_;
    const size_t arrayData = arrayData_.size();
    ParseBinary(0, false);
    if (!arrayOfValues || OperandClass == kClassArray) return;
    // INDEX takes the values of an expression (INDEX(A1:A9*2,3)) as an array, whose
    // operands are then arrays; a reference stays one. The last token but parentheses and
    // blanks tells which the argument is.
    uint8_t last = 0;
    for (int at = written; at < written_;) {
        const uint8_t id = buffer_[at];
        if (id != ptgParen && id != ptgAttr) last = id;
        at += FormulaTokenSize(TExcelVersion(Version), buffer_ + at, written_ - at);
    }
    const bool values = (last >= ptgAdd && last <= ptgNE) || last == ptgUminus || last == ptgPercent;
    if (!values) return;
    pos_ = pos, written_ = written, lastTokenPos_ = lastToken, lastConsumed_ = consumed;
    arrayData_.resize(arrayData);
    OperandClass = kClassArray;
    forced_ = true;
    ParseBinary(0, false);
}

void TEncodeFormula::ParseOperand() {
    if (Try3DOperand()) return;
    const TXLSToken& t = tokenizer_.Token(SkipSpaces());
    if ((t.Kind == ttRef || t.Kind == ttArea) && TryReference(t)) return;
    if (t.Text == trueWord_ || t.Text == falseWord_) {
        WriteId(ptgBool);
        WriteU8(t.Text == trueWord_ ? 1 : 0);
        return;
    }
    const int index = OnGetNameIndex ? OnGetNameIndex(t.Text) : -1;
    if (index < 0) Error(feUnknownName, t.Text);
    WriteNameToken(ClassId(ptgName, kClassValue), index);
}

void TEncodeFormula::WriteNameToken(uint8_t id, int index) {
    WriteId(id);
    WriteU16(uint16_t(index + 1));
    // BIFF8: 2 unused bytes; BIFF5: 12; BIFF3 and BIFF4: 8.
    for (int i = Biff8() ? 1 : Version == xvExcel50 ? 6 : 4; i > 0; --i) WriteU16(0);
}

// Sheet!ref, 'path'!name, 'path[file]sheet'!ref and path[file]name, the path left out
// for a book in the same folder; false when the tokens are not one of these forms or the
// sheet or name is not found.
bool TEncodeFormula::Try3DOperand() {
    const int i = NextIndex();
    const int n = tokenizer_.Count();
    auto kind = [&](int k) { return k < n ? tokenizer_.Token(k).Kind : ttNone; };
    auto text = [&](int k) -> const std::u16string& { return tokenizer_.Token(k).Text; };
    std::u16string path, file, sheet;
    int item;
    bool isSheet = true;
    if (kind(i) == ttSheetName && (kind(i + 1) == ttRef3d || kind(i + 1) == ttArea3d)) {
        sheet = text(i);
        item = i + 1;
    } else if (kind(i) == ttPath && kind(i + 1) == ttNameX) {
        path = text(i);
        item = i + 1;
        isSheet = false;
    } else {
        int k = i;
        if (kind(k) == ttPath && kind(k + 1) == ttFile) path = text(k++);
        if (kind(k) != ttFile) return false;
        file = text(k);
        if (kind(k + 1) == ttSheetNameX && (kind(k + 2) == ttRefX || kind(k + 2) == ttAreaX)) {
            // One sheet: no span of another book's sheets.
            sheet = text(k + 1);
            if (sheet.find(u':') != std::u16string::npos) return false;
            item = k + 2;
        } else if (kind(k + 1) == ttName) {
            item = k + 1;
            isSheet = false;
        } else {
            return false;
        }
    }
    const TXLSTokenKind itemKind = kind(item);
    const bool isArea = itemKind == ttArea3d || itemKind == ttAreaX;
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    bool ac1 = false, ar1 = false, ac2 = false, ar2 = false;
    if (isSheet) {
        bool ok = isArea ? AreaStrToColRow(text(item), c1, r1, c2, r2, ac1, ar1, ac2, ar2)
                         : RefStrToColRow(text(item), c1, r1, ac1, ar1);
        if (!ok) return false;
    }
    // BIFF5 tokens reach the sheets of their own workbook only; BIFF4 files hold one sheet,
    // which a BIFF4 reference names as a plain one.
    const char* otherSheets = "References to other sheets can be written only into Excel 5.0 and 97 workbooks";
    if (!Biff8() && (!isSheet || !path.empty() || !file.empty())) throw Exception(otherSheets);
    int externSheet = -1, found = -1;
    LastSheetOfSpan = -1;
    if (OnGetExternSheet) OnGetExternSheet(path, file, sheet, text(item), isSheet, externSheet, found);
    if (found < 0) return false;
    if (Version < xvExcel50 && (found != 0 || LastSheetOfSpan > 0)) throw Exception(otherSheets);
    if (Version == xvExcel50 && externSheet <= 0) throw Exception(otherSheets);
    pos_ = item + 1;
    lastConsumed_ = item;
    if (Version < xvExcel50) {
        WriteId(ClassId(isArea ? ptgArea : ptgRef, kClassValue));
        if (isArea) WriteAreaData(r1, c1, r2, c2, ar1, ac1, ar2, ac2);
        else WriteRefData(r1, c1, ar1, ac1);
        return true;
    }
    if (!isSheet) {
        WriteId(ClassId(ptgNameX, kClassValue));
        WriteU16(uint16_t(externSheet));
        WriteU16(uint16_t(found + 1));
        WriteU16(0);
        return true;
    }
    Last3DSheet = found;
    if (!Biff8()) {
        // The own workbook: minus the EXTERNSHEET's place, 8 unused bytes, then the sheets.
        WriteId(isArea ? ClassId(ptgArea3d, kClassRef) : ClassId(ptgRef3d, kClassValue));
        WriteU16(uint16_t(-externSheet));
        for (int k = 0; k < 4; ++k) WriteU16(0);
        WriteU16(uint16_t(found));
        WriteU16(uint16_t(LastSheetOfSpan >= 0 ? LastSheetOfSpan : found));
        if (isArea) WriteAreaData(r1, c1, r2, c2, ar1, ac1, ar2, ac2);
        else WriteRefData(r1, c1, ar1, ac1);
        return true;
    }
    if (isArea) {
        WriteId(ClassId(ptgArea3d, kClassRef));
        WriteU16(uint16_t(externSheet));
        WriteAreaData(r1, c1, r2, c2, ar1, ac1, ar2, ac2);
    } else {
        WriteId(ClassId(ptgRef3d, kClassValue));
        WriteU16(uint16_t(externSheet));
        WriteRefData(r1, c1, ar1, ac1);
    }
    return true;
}

bool TEncodeFormula::TryReference(const TXLSToken& token) {
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    bool ac1 = false, ar1 = false, ac2 = false, ar2 = false;
    if (token.Kind == ttRef) {
        if (!RefStrToColRow(token.Text, c1, r1, ac1, ar1)) return false;
        WriteId(ClassId(ptgRef, kClassValue));
        WriteRefData(r1, c1, ar1, ac1);
        return true;
    }
    if (!AreaStrToColRow(token.Text, c1, r1, c2, r2, ac1, ar1, ac2, ar2)) return false;
    WriteId(ClassId(ptgArea, kClassValue));
    WriteAreaData(r1, c1, r2, c2, ar1, ac1, ar2, ac2);
    return true;
}

// {values}: a ptgArray token, and the values in the data after the tokens: the columns
// and rows, then each value as a kind byte (1 number, 2 text, 4 boolean, 16 error) and
// its data; BIFF8 counts columns and rows less one and writes texts as UTF-16.
void TEncodeFormula::ParseArray() {
    SkipSpaces();  // the "{"
    std::vector<uint8_t> values;
    int cols = 0, rows = 1, col = 0;
    for (;;) {
        const TXLSToken* t = Peek();
        if (t == nullptr) Error(feEnclosingCharMissing, u"}");
        SkipSpaces();
        bool negative = false;
        if (t->Kind == ttSub || t->Kind == ttAdd) {
            negative = t->Kind == ttSub;
            t = Peek();
            if (t == nullptr || t->Kind != ttNumber) Error(feInvalidConstant, negative ? u"-" : u"+");
            SkipSpaces();
        }
        uint8_t data[8] = {};
        switch (t->Kind) {
            case ttNumber: {
                double value = 0;
                if (!ParseNumber(t->Text, value)) Error(feInvalidConstant, t->Text);
                if (negative) value = -value;
                values.push_back(1);
                std::memcpy(data, &value, 8);
                values.insert(values.end(), data, data + 8);
                break;
            }
            case ttString: {
                if (t->Text.size() > 255) Error(feStringTooLong, u"");
                values.push_back(2);
                if (Biff8()) {
                    values.push_back(uint8_t(t->Text.size()));
                    values.push_back(uint8_t(t->Text.size() >> 8));
                    values.push_back(1);
                    for (char16_t c : t->Text) values.push_back(uint8_t(c)), values.push_back(uint8_t(c >> 8));
                } else {
                    const std::string bytes = WideToAnsi(t->Text);
                    if (bytes.size() > 255) Error(feStringTooLong, u"");
                    values.push_back(uint8_t(bytes.size()));
                    values.insert(values.end(), bytes.begin(), bytes.end());
                }
                break;
            }
            case ttError:
                values.push_back(16);
                data[0] = ErrorLiteralCode(t->Text);
                values.insert(values.end(), data, data + 8);
                break;
            case ttName:
                if (t->Text != trueWord_ && t->Text != falseWord_) Error(feInvalidConstant, t->Text);
                values.push_back(4);
                data[0] = t->Text == trueWord_ ? 1 : 0;
                values.insert(values.end(), data, data + 8);
                break;
            default:
                Error(feInvalidConstant, t->Text);
        }
        ++col;
        const TXLSToken* sep = Peek();
        if (sep == nullptr) Error(feEnclosingCharMissing, u"}");
        SkipSpaces();
        if (sep->Kind == ttListSep) continue;
        // Every row has as many values as the first.
        if (cols == 0) cols = col;
        else if (col != cols) Error(feInvalidConstant, sep->Text);
        if (sep->Kind == ttVectR) break;
        if (sep->Kind != ttArrayRow) Error(feInvalidSymbol, sep->Text);
        if (++rows > 65536) Error(feInvalidConstant, sep->Text);
        col = 0;
    }
    if (cols > 256) Error(feInvalidConstant, u"{");
    // The array class where an array or a reference is taken (INDEX({1,2;3,4},2,1)), the
    // value class where a value is.
    const bool array = OperandClass == kClassArray || OperandClass == kClassRef;
    WriteId(uint8_t(ptgArray | (array ? kClassArray : kClassValue)));
    const uint8_t unused[7] = {};
    WriteBytes(unused, 7);
    if (Biff8()) {
        arrayData_.push_back(uint8_t(cols - 1));
        arrayData_.push_back(uint8_t(rows - 1));
        arrayData_.push_back(uint8_t((rows - 1) >> 8));
    } else {
        arrayData_.push_back(uint8_t(cols));  // 256 columns as 0
        arrayData_.push_back(uint8_t(rows));
        arrayData_.push_back(uint8_t(rows >> 8));
    }
    arrayData_.insert(arrayData_.end(), values.begin(), values.end());
}

void TEncodeFormula::WriteConstant(const TXLSToken& token) {
    if (token.Kind == ttString) {
        if (token.Text.size() > 255) Error(feStringTooLong, u"");
        WriteId(ptgStr);
        if (!Biff8()) {
            // 8-bit characters of the system code page.
            const std::string bytes = WideToAnsi(token.Text);
            if (bytes.size() > 255) Error(feStringTooLong, u"");
            WriteU8(uint8_t(bytes.size()));
            WriteBytes(bytes.data(), int(bytes.size()));
            return;
        }
        WriteU8(uint8_t(token.Text.size()));
        WriteU8(1);
        for (char16_t c : token.Text) WriteU16(uint16_t(c));
        return;
    }
    if (token.Kind == ttError) {
        WriteId(ptgErr);
        WriteU8(ErrorLiteralCode(token.Text));
        return;
    }
    double value = 0;
    if (!ParseNumber(token.Text, value)) Error(feInvalidConstant, token.Text);
    if (value >= 0 && value <= 65535 && value == std::floor(value)) {
        WriteId(ptgInt);
        WriteU16(uint16_t(value));
    } else {
        WriteId(ptgNum);
        uint8_t bytes[8];
        std::memcpy(bytes, &value, 8);  // little-endian host, as the file
        WriteBytes(bytes, 8);
    }
}

uint8_t TEncodeFormula::ClassId(uint8_t base, uint8_t defaultClass) const {
    return uint8_t(base | (OperandClass != 0 ? OperandClass : defaultClass));
}

void TEncodeFormula::WriteRefData(int row, int col, bool absRow, bool absCol) {
    if (!Biff8()) {
        if (row > kLastOldRow) Error(feInvalidSymbol, text_);
        WriteU16(uint16_t(row | (absCol ? 0 : 0x4000) | (absRow ? 0 : 0x8000)));
        WriteU8(uint8_t(col));
        return;
    }
    WriteU16(uint16_t(row));
    WriteU16(uint16_t(col | (absCol ? 0 : 0x4000) | (absRow ? 0 : 0x8000)));
}

void TEncodeFormula::WriteAreaData(int r1, int c1, int r2, int c2, bool ar1, bool ac1, bool ar2, bool ac2) {
    if (!Biff8()) {
        if (r1 > kLastOldRow || r2 > kLastOldRow) Error(feInvalidSymbol, text_);
        WriteU16(uint16_t(r1 | (ac1 ? 0 : 0x4000) | (ar1 ? 0 : 0x8000)));
        WriteU16(uint16_t(r2 | (ac2 ? 0 : 0x4000) | (ar2 ? 0 : 0x8000)));
        WriteU8(uint8_t(c1));
        WriteU8(uint8_t(c2));
        return;
    }
    WriteU16(uint16_t(r1));
    WriteU16(uint16_t(r2));
    WriteU16(uint16_t(c1 | (ac1 ? 0 : 0x4000) | (ar1 ? 0 : 0x8000)));
    WriteU16(uint16_t(c2 | (ac2 ? 0 : 0x4000) | (ar2 ? 0 : 0x8000)));
}

void TEncodeFormula::WriteId(uint8_t id) {
    const int at = written_;
    WriteBytes(&id, 1);
    lastTokenPos_ = at;
}

void TEncodeFormula::WriteU16(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    WriteBytes(b, 2);
}

void TEncodeFormula::WriteBytes(const void* data, int count) {
    if (count > size_ - written_) throw Exception("Formula buffer overflow.");
    std::memcpy(buffer_ + written_, data, size_t(count));
    written_ += count;
}

}  // namespace xls
