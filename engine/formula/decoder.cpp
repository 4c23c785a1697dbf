#include "engine/formula/decoder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/formula/array_constants.h"
#include "engine/formula/tokenizer.h"
#include "engine/formula/function_table.h"
#include "engine/formula/ptg.h"
#include "engine/formula/token_walkers.h"
#include "engine/biff/cell_ref.h"
#include "engine/biff/record_bytes.h"
#include "engine/biff/xls_utils.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/locale_settings.h"

namespace xls {

namespace {

constexpr const char* kDamaged = "Formula tokens are damaged";

std::u16string Ascii(const std::string& s) { return AsciiToWide(s); }

std::u16string Quoted(const std::u16string& s) {
    std::u16string out = u"\"";
    for (char16_t c : s) {
        if (c == u'"') out += u'"';
        out += c;
    }
    return out + u"\"";
}

class Decoder {
public:
    Decoder(TExcelVersion version, const uint8_t* tokens, int length, int blockSize, int baseSheet,
            int baseCol, int baseRow, const TDecodeCallback& callback, std::u16string plainSheet)
        : v_(version), t_(tokens, size_t(length), kDamaged), arrays_(ArrayData(tokens, size_t(length), size_t(blockSize))),
          baseSheet_(baseSheet), baseCol_(baseCol < 0 ? 0 : baseCol), baseRow_(baseRow < 0 ? 0 : baseRow),
          cb_(callback), plainSheet_(std::move(plainSheet)) {}

    std::u16string Run();

private:
    bool B8() const { return v_ == xvExcel97; }
    bool B5() const { return v_ == xvExcel50; }
    bool B2() const { return v_ <= xvExcel21; }
    bool B4Up() const { return v_ >= xvExcel40; }

    std::u16string Callback(int kind, int index, int nameIndex, int col, int row,
                            const char16_t* fallback) const {
        return cb_ ? cb_(kind, index, nameIndex, col, row) : std::u16string(fallback);
    }

    void Push(std::u16string s) { stack_.push_back(std::move(s)); }
    std::u16string Pop() {
        std::u16string s = std::move(stack_.back());
        stack_.pop_back();
        return s;
    }
    void Binary(const std::u16string& op);
    void Function(int id, int count, bool fixed);

    std::u16string RefText(uint16_t rowWord, uint16_t colWord, bool relativeN) const;
    std::u16string Prefix3d(uint16_t ixti) const;
    std::u16string Biff5Sheets(int16_t ixals, uint16_t first, uint16_t last, bool area) const;
    std::u16string ArrayText();
    void SkipMemAreaData();

    TExcelVersion v_;
    TByteReader t_;      // the tokens
    TByteReader arrays_;  // the data after them: array constants and ptgMemArea rectangles
    int baseSheet_, baseCol_, baseRow_;
    const TDecodeCallback& cb_;
    std::u16string plainSheet_;  // what a plain reference begins with
    bool external_ = false;
    std::vector<std::u16string> stack_;
};

void Decoder::Binary(const std::u16string& op) {
    if (stack_.size() < 2) {
        Push(u"<Val missing>");
        return;
    }
    std::u16string y = Pop();
    std::u16string x = Pop();
    Push(x + op + y);
}

void Decoder::Function(int id, int count, bool fixed) {
    std::u16string name;
    if (id <= 380) name = std::u16string(ExcelFunctions[size_t(id)].Name);
    else name = fixed ? Ascii(Format("?<%d>?", id)) : u"1";
    if (size_t(count) > stack_.size()) throw Exception("Function arguments missing");
    // Add-in and macro functions: the call's first operand is the function's name.
    if (!fixed && !name.empty() && name[0] >= u'0' && name[0] <= u'9') {
        if (count == 0) throw Exception("Function arguments missing");
        name = std::move(stack_[stack_.size() - size_t(count)]);
        stack_.erase(stack_.end() - count);
        --count;
    }
    std::u16string args;
    const std::u16string sep(1, Locale().ListSeparator);
    for (size_t i = stack_.size() - size_t(count); i < stack_.size(); ++i) {
        if (i > stack_.size() - size_t(count)) args += sep;
        args += stack_[i];
    }
    stack_.resize(stack_.size() - size_t(count));
    Push(name + u"(" + args + u")");
}

std::u16string Decoder::RefText(uint16_t rowWord, uint16_t colWord, bool relativeN) const {
    int row, col;
    bool relRow, relCol;
    if (B8()) {
        relRow = (colWord & 0x8000) != 0;
        relCol = (colWord & 0x4000) != 0;
        if (relativeN) {
            row = relRow ? (baseRow_ + int16_t(rowWord)) & 0xFFFF : rowWord;
            col = relCol ? (baseCol_ + int8_t(colWord & 0xFF)) & 0xFF : (colWord & 0xFF);
        } else {
            row = rowWord;
            col = colWord & 0x3FFF;
        }
    } else {
        relRow = (rowWord & 0x8000) != 0;
        relCol = (rowWord & 0x4000) != 0;
        int r = rowWord & 0x3FFF;
        if (relativeN) {
            int offset = (r & 0x2000) ? r - 0x4000 : r;  // signed 14 bits
            row = relRow ? (baseRow_ + offset) & 0x3FFF : r;
            col = relCol ? (baseCol_ + int8_t(colWord & 0xFF)) & 0xFF : (colWord & 0xFF);
        } else {
            row = r;
            col = colWord & 0xFF;
        }
    }
    return ColRowToRefStr(col, row, !relCol, !relRow);
}

// A span of sheets, quoted as one when either name needs it: 'First sheet:Last sheet'.
std::u16string SheetSpan(const std::u16string& a, const std::u16string& b) {
    if (QuoteSheetName(a) == a && QuoteSheetName(b) == b) return a + u":" + b;
    std::u16string qa = QuoteSheetName(a + u" "), qb = QuoteSheetName(u" " + b);
    return qa.substr(0, qa.size() - 2) + u":" + qb.substr(2);
}

// The prefix of a 3-D token, its sheet name (or span of sheets of this workbook: no sheet
// name holds a colon) quoted as formulas need it.
std::u16string Decoder::Prefix3d(uint16_t ixti) const {
    if (!cb_) return u"[ExternSheet]";
    std::u16string text = cb_(2, ixti, -1, 0, 0);
    if (text.size() < 2 || text.back() != u'!' || text.front() == u'\'' || text == u"#REF!")
        return text;
    const std::u16string sheets = text.substr(0, text.size() - 1);
    const size_t colon = sheets.find(u':');
    if (colon != std::u16string::npos && sheets.find(u'[') == std::u16string::npos)
        return SheetSpan(sheets.substr(0, colon), sheets.substr(colon + 1)) + u"!";
    return QuoteSheetName(sheets) + u"!";
}

std::u16string Decoder::Biff5Sheets(int16_t ixals, uint16_t first, uint16_t last, bool area) const {
    std::u16string out;
    if (ixals >= 0) out = area ? u"[EXTERN ???]:" : Callback(2, ixals, -1, 0, 0, u"[ExternSheet]");
    if (first == 0xFFFF || last == 0xFFFF) return out + u"[DELETED]";
    std::u16string a = Callback(3, first, -1, 0, 0, u"[Sheet]");
    if (first == last) return out + QuoteSheetName(a);
    return out + SheetSpan(a, Callback(3, last, -1, 0, 0, u"[Sheet]"));
}

void Decoder::SkipMemAreaData() {
    // ptgMemArea's rectangles sit in the data after the tokens, before later arrays.
    if (B8()) SkipMemAreaRects(arrays_);
}

std::u16string Decoder::ArrayText() {
    TArrayConstant a;
    ReadArrayConstant(B8(), arrays_, a);
    const char16_t listSep = Locale().ListSeparator;
    const char16_t rowSep = ArrayRowSeparator();
    std::u16string out = u"{";
    for (size_t i = 0; i < a.Values.size(); ++i) {
        if (i) out += i % size_t(a.Cols) ? listSep : rowSep;
        const TFormulaValue& v = a.Values[i];
        switch (v.Kind) {
            case fvkNumber: out += FormatFormulaNumber(v.Number); break;
            case fvkBoolean: out += v.Flag ? u"TRUE" : u"FALSE"; break;
            case fvkError: out += v.Flag ? std::u16string(ErrorNames[v.Flag]) : u"#???"; break;
            case fvkString: out += Quoted(v.String); break;
            default: break;
        }
    }
    if (a.BadKind >= 0) return Ascii(Format("Bad element ID#%d in array", a.BadKind));
    return out + u"}";
}

std::u16string Decoder::Run() {
    const std::u16string listSep(1, Locale().ListSeparator);
    while (!t_.AtEnd()) {
        const uint8_t id = t_.U8();
        const uint8_t key = IsOperandPtg(id) ? uint8_t(0x20 | PtgBase(id)) : id;
        switch (key) {
            case 0x00:
                t_.SkipToEnd();
                break;
            case ptgExp: {
                // The cell belongs to a shared or array formula stored at that cell.
                size_t n = B2() ? 3 : 4;
                t_.Need(n);
                int row = t_.U16At(0), col = B2() ? t_.U8At(2) : t_.U16At(2);
                t_.Skip(n);
                Push(u"[EXP " + ColRowToRefStr(col & 0xFF, row, false, false) + u"]");
                break;
            }
            case ptgAdd: Binary(u"+"); break;
            case ptgSub: Binary(u"-"); break;
            case ptgMul: Binary(u"*"); break;
            case ptgDiv: Binary(u"/"); break;
            case ptgPower: Binary(u"^"); break;
            case ptgConcat: Binary(u"&"); break;
            case ptgLT: Binary(u"<"); break;
            case ptgLE: Binary(u"<="); break;
            case ptgEQ: Binary(u"="); break;
            case ptgGE: Binary(u">="); break;
            case ptgGT: Binary(u">"); break;
            case ptgNE: Binary(u"<>"); break;
            case ptgUnion: Binary(listSep); break;
            case ptgRange: Binary(u":"); break;
            case ptgUplus:
            case ptgUminus:
                if (stack_.empty()) Push(u"<Val missing>");
                else stack_.back().insert(0, id == ptgUplus ? u"+" : u"-");
                break;
            case ptgPercent:
                if (stack_.empty()) Push(u"<Val missing>");
                else stack_.back() += u"%";
                break;
            case ptgParen:
                if (stack_.empty()) throw Exception(kDamaged);
                stack_.back() = u"(" + stack_.back() + u")";
                break;
            case ptgMissArg:
                Push(u"");
                break;
            case ptgStr: {
                t_.Need(1);
                size_t n = t_.U8At(0);
                std::u16string s;
                if (B8()) {
                    t_.Need(2);
                    bool wide = t_.U8At(1) != 0;
                    t_.Need(2 + n * (wide ? 2 : 1));
                    for (size_t i = 0; i < n; ++i)
                        s += wide ? char16_t(t_.U16At(2 + 2 * i)) : char16_t(t_.U8At(2 + i));
                    t_.Skip(2 + n * (wide ? 2 : 1));
                } else {
                    t_.Need(1 + n);
                    s = AnsiToWide(std::string_view(reinterpret_cast<const char*>(t_.At(1, n)), n));
                    t_.Skip(1 + n);
                }
                Push(Quoted(s));
                break;
            }
            case ptgExtended: {
                if (!B8()) goto unknown;
                t_.Need(1);
                uint8_t ext = t_.U8At(0);
                t_.Skip(1);
                switch (ext) {
                    case 1: case 2: case 3: case 12: case 13: case 14: case 15: case 16: case 29:
                        t_.Skip(4);
                        break;
                    case 10: case 11:
                        t_.Skip(13);
                        break;
                    case 6: case 7:
                        t_.Need(4);
                        Push(Callback(4, baseSheet_, -1, t_.U16At(0), t_.U8At(2), u"[eptg]"));
                        t_.Skip(4);
                        break;
                    default:
                        Push(Ascii(Format("Unknown eptg[%.2X]", ext)));
                        break;
                }
                break;
            }
            case ptgAttr: {
                // The data and a CHOOSE's jump table in the version's layout.
                const uint8_t option = t_.U8At(0);
                SkipTokenRest(v_, t_);
                if (option & 0x10) {
                    if (stack_.empty()) Push(u"<Val missing>");
                    else stack_.back() = u"SUM(" + stack_.back() + u")";
                }
                break;
            }
            case ptgSheet: {
                if (B8() || B5()) goto unknown;
                const size_t n = B2() ? 7 : 10;
                t_.Skip(n);
                external_ = true;
                break;
            }
            case ptgEndSheet: {
                if (B8() || B5()) goto unknown;
                const size_t n = B2() ? 3 : 4;
                t_.Skip(n);
                external_ = false;
                break;
            }
            case ptgErr:
                t_.Need(1);
                Push(ErrorCodeToText(t_.U8At(0)));
                t_.Skip(1);
                break;
            case ptgBool:
                t_.Need(1);
                Push(t_.U8At(0) ? u"TRUE" : u"FALSE");
                t_.Skip(1);
                break;
            case ptgInt:
                t_.Need(2);
                Push(Ascii(std::to_string(t_.U16At(0))));
                t_.Skip(2);
                break;
            case ptgNum: {
                const double d = t_.F64();
                Push(FormatFormulaNumber(d));
                break;
            }
            case 0x20 | ptgArray:
                t_.Skip(B2() ? 6 : 7);
                Push(ArrayText());
                break;
            case 0x20 | ptgFunc: {
                size_t n = B4Up() ? 2 : 1;
                t_.Need(n);
                int fid = n == 2 ? t_.U16At(0) : t_.U8At(0);
                t_.Skip(n);
                if (fid <= 380 && !FunctionUsable(ExcelFunctions[size_t(fid)])) {
                    // A macro-sheet function with no known argument count.
                    Push(Ascii(Format("Unknown ptg[%.2X]", id)));
                    t_.SkipToEnd();
                    break;
                }
                Function(fid, fid <= 380 ? ExcelFunctions[size_t(fid)].MinArgs : 1, true);
                break;
            }
            case 0x20 | ptgFuncVar: {
                size_t n = B4Up() ? 3 : 2;
                t_.Need(n);
                int count = t_.U8At(0) & 0x7F;
                int fid = n == 3 ? t_.U16At(1) : t_.U8At(1);
                if (B8() || B5()) fid &= 0x7FFF;
                t_.Skip(n);
                Function(fid, count, false);
                break;
            }
            case 0x20 | ptgName: {
                size_t n = B8() ? 4 : B5() ? 14 : B2() ? 7 : 10;
                t_.Need(n);
                int index = t_.U16At(0);
                t_.Skip(n);
                if (B8() || B5()) Push(Callback(0, 0, index, 0, 0, u"[EXTERNNAME]"));
                // The names of plain files are noted; a BIFF2 file's are not when one of
                // them could not be kept, and its name tokens stay unreadable.
                else if (!external_) {
                    std::u16string text = Callback(0, 0, index, 0, 0, u"[NAME]");
                    Push(B2() && text == u"#NAME?" ? u"[NAME]" : std::move(text));
                }
                else Push(external_ ? u"[EXTERNNAME]" : u"[NAME]");
                break;
            }
            case 0x20 | ptgRef:
            case 0x20 | ptgRefN:
            case 0x20 | ptgRefErr: {
                size_t n = B8() ? 4 : 3;
                t_.Need(n);
                uint16_t row = t_.U16At(0), col = B8() ? t_.U16At(2) : t_.U8At(2);
                t_.Skip(n);
                Push(key == (0x20 | ptgRefErr) ? u"#REF!"
                     : key == (0x20 | ptgRefN) ? RefText(row, col, true)
                                               : plainSheet_ + RefText(row, col, false));
                break;
            }
            case 0x20 | ptgArea:
            case 0x20 | ptgAreaN:
            case 0x20 | ptgAreaErr: {
                size_t n = B8() ? 8 : 6;
                t_.Need(n);
                uint16_t r1 = t_.U16At(0), r2 = t_.U16At(2);
                uint16_t c1 = B8() ? t_.U16At(4) : t_.U8At(4), c2 = B8() ? t_.U16At(6) : t_.U8At(5);
                t_.Skip(n);
                if (key == (0x20 | ptgAreaErr)) {
                    Push(u"#REF!");
                } else {
                    bool rel = key == (0x20 | ptgAreaN);
                    Push((rel ? u"" : plainSheet_) + RefText(r1, c1, rel) + u":" + RefText(r2, c2, rel));
                }
                break;
            }
            case 0x20 | ptgMemArea: {
                // BIFF2 gives the sub-expression's size one byte, the later versions two.
                const size_t n = B2() ? 4 : 6;
                t_.Skip(n);
                SkipMemAreaData();
                break;
            }
            case 0x20 | ptgMemFunc:
                SkipTokenRest(v_, t_);
                break;
            case 0x20 | ptgNameX: {
                if (B8()) {
                    t_.Need(6);
                    uint16_t ixti = t_.U16At(0), index = t_.U16At(2);
                    t_.Skip(6);
                    Push(Callback(2, ixti, index, 0, 0, u"[EXTERNNAME X]"));
                } else if (B5()) {
                    t_.Need(24);
                    uint16_t index = t_.U16At(10);
                    t_.Skip(24);
                    Push(Callback(1, 0, index, 0, 0, u"[EXTERNNAME X]"));
                } else {
                    goto unknown;
                }
                break;
            }
            case 0x20 | ptgRef3d:
            case 0x20 | ptgRefErr3d:
            case 0x20 | ptgArea3d:
            case 0x20 | ptgAreaErr3d: {
                const bool area = key == (0x20 | ptgArea3d) || key == (0x20 | ptgAreaErr3d);
                const bool err = key == (0x20 | ptgRefErr3d) || key == (0x20 | ptgAreaErr3d);
                if (B8()) {
                    t_.Need(area ? 10 : 6);
                    std::u16string text = Prefix3d(t_.U16At(0));
                    if (err) text += u"#REF!";
                    else if (area) text += RefText(t_.U16At(2), t_.U16At(6), false) + u":" + RefText(t_.U16At(4), t_.U16At(8), false);
                    else text += RefText(t_.U16At(2), t_.U16At(4), false);
                    t_.Skip(area ? 10 : 6);
                    Push(text);
                } else if (B5()) {
                    t_.Need(area ? 20 : 17);
                    std::u16string text = Biff5Sheets(int16_t(t_.U16At(0)), t_.U16At(10), t_.U16At(12), area) + u"!";
                    if (err) text += u"#REF!";
                    else if (area) text += RefText(t_.U16At(14), t_.U8At(18), false) + u":" + RefText(t_.U16At(16), t_.U8At(19), false);
                    else text += RefText(t_.U16At(14), t_.U8At(16), false);
                    t_.Skip(area ? 20 : 17);
                    Push(text);
                } else {
                    goto unknown;
                }
                break;
            }
            default:
            unknown:
                Push(Ascii(Format("Unknown ptg[%.2X]", id)));
                t_.SkipToEnd();
                break;
        }
    }
    if (stack_.empty()) return u"[ERROR]";
    return stack_.back();
}

}  // namespace

std::u16string DecodeFormula(TExcelVersion version, const uint8_t* tokens, int length, int baseSheet,
                             int baseCol, int baseRow, const TDecodeCallback& callback, int blockSize,
                             const std::u16string& plainSheet) {
    if (tokens == nullptr || length <= 0) return u"[ERROR]";
    if (blockSize < length) blockSize = length;
    Decoder d(version, tokens, length, blockSize, baseSheet, baseCol, baseRow, callback, plainSheet);
    return d.Run();
}

std::u16string QuoteSheetName(const std::u16string& name) {
    bool quote = name.empty() || (name[0] >= u'0' && name[0] <= u'9');
    for (char16_t c : name) {
        bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                     c == u'_' || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3040 && c <= 0x30FF);
        if (!plain) quote = true;
    }
    if (!quote) return name;
    std::u16string out = u"'";
    for (char16_t c : name) {
        if (c == u'\'') out += u'\'';
        out += c;
    }
    return out + u"'";
}

std::u16string FormatFormulaNumber(double value) {
    if (!std::isfinite(value)) return u"#NUM!";
    if (value == 0) return u"0";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14E", std::fabs(value));
    // buf: d.ddddddddddddddE[+-]xx
    std::string digits;
    digits += buf[0];
    digits += std::string(buf + 2, 14);
    int exponent = std::atoi(std::strchr(buf, 'E') + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const std::string dec = WideToUtf8(std::u16string(1, Locale().DecimalSeparator));
    std::string out = value < 0 ? "-" : "";
    if (exponent >= -5 && exponent <= 14) {
        if (exponent < 0) {
            out += "0" + dec + std::string(size_t(-exponent - 1), '0') + digits;
        } else {
            std::string intPart = digits.substr(0, std::min(digits.size(), size_t(exponent) + 1));
            intPart += std::string(size_t(exponent) + 1 - intPart.size(), '0');
            out += intPart;
            if (digits.size() > size_t(exponent) + 1) out += dec + digits.substr(size_t(exponent) + 1);
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += dec + digits.substr(1);
        out += "E" + std::to_string(exponent);
    }
    return Utf8ToWide(out);
}

}  // namespace xls
