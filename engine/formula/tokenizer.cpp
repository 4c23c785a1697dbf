#include "engine/formula/tokenizer.h"

#include "engine/formula/formula_errors.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/locale_settings.h"

namespace xls {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsLetter(char16_t c) { return IsUpper(c) || (c >= u'a' && c <= u'z'); }

// The error literals a formula may hold as constants.
const char16_t* const kErrorLiterals[] = {u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!",
                                          u"#NAME?", u"#NUM!",   u"#N/A"};

}  // namespace

char16_t ArrayRowSeparator() { return Locale().ListSeparator == u';' ? u'|' : u';'; }

void TXLSTokenizer::Clear() {
    tokens_.clear();
    error_ = false;
}

const TXLSToken& TXLSTokenizer::Token(int index) const {
    CheckListIndex(index, Count());
    return tokens_[index];
}

TXLSTokenKind TXLSTokenizer::LastKind() const { return tokens_.empty() ? ttNone : tokens_.back().Kind; }

TXLSTokenKind TXLSTokenizer::PrevKind() const {
    return tokens_.size() < 2 ? ttNone : tokens_[tokens_.size() - 2].Kind;
}

void TXLSTokenizer::SetLastKind(TXLSTokenKind kind) {
    if (!tokens_.empty()) tokens_.back().Kind = kind;
}

void TXLSTokenizer::UpperCaseOutsideQuotes(std::u16string& text) {
    char16_t quote = 0;
    for (char16_t& c : text) {
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else {
            c = WideUpperChar(c);
        }
    }
}

void TXLSTokenizer::Add(TXLSTokenKind kind, std::u16string text) {
    tokens_.push_back(TXLSToken{std::move(text), kind});
}

void TXLSTokenizer::Fail(int code, const std::u16string& arg) {
    error_ = true;
    if (ErrorCallback) ErrorCallback(code, arg);
}

// Characters that end a number: a blank, a closing parenthesis, the list separator and
// every operator.
bool TXLSTokenizer::IsTerminator(char16_t c) const {
    switch (c) {
        case u' ': case u'%': case u')': case u'*': case u'+': case u'-': case u'&':
        case u'/': case u'<': case u'=': case u'>': case u'^':
            return true;
        default:
            return c == Locale().ListSeparator || (inArray_ && (c == u'}' || c == ArrayRowSeparator()));
    }
}

void TXLSTokenizer::Tokenize(const std::u16string& text) {
    Clear();
    inArray_ = false;
    original_ = text;
    text_ = text;
    UpperCaseOutsideQuotes(text_);
    const size_t n = text_.size();
    size_t pos = 0;
    while (pos < n && !error_) {
        const char16_t c = text_[pos];
        const bool hasNext = pos + 1 < n;
        switch (c) {
            case u' ': Add(ttSpace, u" "); ++pos; break;
            case u'+': Add(ttAdd, u"+"); ++pos; break;
            case u'&': Add(ttConcat, u"&"); ++pos; break;
            case u'-': Add(ttSub, u"-"); ++pos; break;
            case u'*': Add(ttMul, u"*"); ++pos; break;
            case u'/': Add(ttDiv, u"/"); ++pos; break;
            case u'%': Add(ttPercent, u"%"); ++pos; break;
            case u'^': Add(ttPower, u"^"); ++pos; break;
            case u'=': Add(ttEQ, u"="); ++pos; break;
            case u'<':
                if (hasNext && text_[pos + 1] == u'=') { Add(ttLE, u"<="); pos += 2; }
                else if (hasNext && text_[pos + 1] == u'>') { Add(ttNE, u"<>"); pos += 2; }
                else { Add(ttLT, u"<"); ++pos; }
                break;
            case u'>':
                if (hasNext && text_[pos + 1] == u'=') { Add(ttGE, u">="); pos += 2; }
                else { Add(ttGT, u">"); ++pos; }
                break;
            case u'(':
                if (LastKind() == ttName) SetLastKind(ttFunc);
                else Add(ttParenL, u"(");
                ++pos;
                break;
            case u')': Add(ttParenR, u")"); ++pos; break;
            case u'{':
                // An array constant: its values are numbers, texts, booleans and errors,
                // the columns apart by the list separator, the rows by ArrayRowSeparator.
                if (inArray_) {
                    Fail(feInvalidSymbol, u"{");
                    break;
                }
                inArray_ = true;
                Add(ttVectL, u"{");
                ++pos;
                break;
            case u'}':
                if (!inArray_) {
                    Fail(feInvalidSymbol, u"}");
                    break;
                }
                inArray_ = false;
                Add(ttVectR, u"}");
                ++pos;
                break;
            case u'"': pos = ScanString(pos); break;
            case u'#': pos = ScanError(pos); break;
            case u'\'': pos = ScanQuoted(pos); break;
            case u'[': pos = ScanFile(pos); break;
            case u'!': pos = ScanSheetSeparator(pos); break;
            default:
                if (IsDigit(c)) pos = ScanNumber(pos);
                else if (const size_t path = MeasureBarePath(pos)) {
                    Add(ttPath, original_.substr(pos, path));
                    pos += path;
                }
                else if (c == u'$' || c == u'_' || IsLetter(c)) pos = ScanRefOrName(pos);
                else if (c == Locale().ListSeparator) { Add(ttListSep, std::u16string(1, c)); ++pos; }
                else if (inArray_ && c == ArrayRowSeparator()) { Add(ttArrayRow, std::u16string(1, c)); ++pos; }
                else pos = ScanName(pos);
                break;
        }
    }
}

// Digits with at most one decimal separator and an optional exponent (E, a sign,
// digits), as the decoder writes very large and very small numbers.
size_t TXLSTokenizer::ScanNumber(size_t pos) {
    const size_t n = text_.size();
    const char16_t decimal = Locale().DecimalSeparator;
    size_t i = pos;
    bool separator = false;
    while (i < n && (IsDigit(text_[i]) || (text_[i] == decimal && !separator))) {
        if (text_[i] == decimal) separator = true;
        ++i;
    }
    if (i < n && text_[i] == u'E') {
        size_t j = i + 1;
        if (j < n && (text_[j] == u'+' || text_[j] == u'-')) ++j;
        if (j < n && IsDigit(text_[j])) {
            while (j < n && IsDigit(text_[j])) ++j;
            i = j;
        }
    }
    if (i < n && !IsTerminator(text_[i])) {
        Fail(feIllegalNumber, u"");
        return i;
    }
    Add(ttNumber, text_.substr(pos, i - pos));
    return i;
}

// "..." with "" standing for one quote inside.
size_t TXLSTokenizer::ScanString(size_t pos) {
    const size_t n = text_.size();
    std::u16string value;
    for (size_t i = pos + 1; i < n; ++i) {
        if (text_[i] != u'"') {
            value.push_back(text_[i]);
        } else if (i + 1 < n && text_[i + 1] == u'"') {
            value.push_back(u'"');
            ++i;
        } else {
            Add(ttString, std::move(value));
            return i + 1;
        }
    }
    Fail(feMissingQuote, original_);
    return n;
}

size_t TXLSTokenizer::ScanError(size_t pos) {
    for (const char16_t* literal : kErrorLiterals) {
        std::u16string_view lit(literal);
        if (text_.compare(pos, lit.size(), lit) == 0) {
            Add(ttError, std::u16string(lit));
            return pos + lit.size();
        }
    }
    size_t i = pos + 1;
    while (i < text_.size() && (text_[i] == u'!' || IsUpper(text_[i]))) ++i;
    Fail(feInvalidSymbol, text_.substr(pos, i - pos));
    return i;
}

// '...' with '' standing for one apostrophe inside: a drive path or a quoted name.
size_t TXLSTokenizer::ScanQuoted(size_t pos) {
    const size_t n = text_.size();
    std::u16string content;
    size_t close = n;  // position of the closing apostrophe, n when there is none
    for (size_t i = pos + 1; i < n; ++i) {
        if (text_[i] != u'\'') {
            content.push_back(text_[i]);
        } else if (i + 1 < n && text_[i + 1] == u'\'') {
            content.push_back(u'\'');
            ++i;
        } else {
            close = i;
            break;
        }
    }
    const size_t after = close < n ? close + 1 : n;
    // 'path\[file]sheet' and '[file]sheet': a sheet of another workbook, written as the
    // decoder writes it; the "!" after it makes the sheet name a sheet of that book.
    const size_t open = content.find(u'[');
    const size_t shut = open == std::u16string::npos ? open : content.find(u']', open);
    if (shut != std::u16string::npos && shut > open + 1 && shut + 1 < content.size()) {
        if (open > 0) Add(ttPath, content.substr(0, open));
        Add(ttFile, content.substr(open + 1, shut - open - 1));
        Add(ttName, content.substr(shut + 1));
        return after;
    }
    if (content.size() >= 7 && content[1] == u':' && content[2] == u'\\') {
        Add(ttPath, std::move(content));
        return after;
    }
    for (size_t i = pos + 1; i < close; ++i) {
        switch (text_[i]) {
            case u'*': case u'/': case u'?': case u'[': case u']': case u'\\':
                Fail(feIllegalCharacter, text_.substr(pos, i - pos + 1));
                return after;
            default:
                break;
        }
    }
    Add(ttName, std::move(content));
    return after;
}

size_t TXLSTokenizer::ScanFile(size_t pos) {
    size_t close = text_.find(u']', pos + 1);
    if (close == std::u16string::npos) {
        Fail(feBadFilename, text_);
        return text_.size();
    }
    if (close == pos + 1) {
        Fail(feBadFilename, u"[]");
        return close + 1;
    }
    // A file name keeps its letters' case: a book the formula adds is named as written.
    Add(ttFile, original_.substr(pos + 1, close - pos - 1));
    return close + 1;
}

// A path written without quotes before a [file] (C:\dir\[Book.xls]Name, as the decoder
// writes a name of another workbook): a drive, a server (\\server\share), a parent folder
// (..\) or, where an operand begins, the root of the same drive (\dir) first; 0 when the
// text at pos is none of these.
size_t TXLSTokenizer::MeasureBarePath(size_t pos) const {
    const std::u16string_view rest = std::u16string_view(text_).substr(pos);
    const bool drive = rest.size() > 2 && IsLetter(rest[0]) && rest[1] == u':' && rest[2] == u'\\';
    const bool root =
        rest.substr(0, 1) == u"\\" && (pos == 0 || text_[pos - 1] == u'(' || IsTerminator(text_[pos - 1]));
    if (!drive && !root && rest.substr(0, 2) != u"\\\\" && rest.substr(0, 3) != u"..\\") return 0;
    for (size_t i = 0; i < rest.size(); ++i) {
        const char16_t c = rest[i];
        if (c == u'[') return i;
        if (c == u' ' || c == u'\'' || c == u'"' || c == u'!' || c == u'(' || c == u')' || c == u']' ||
            c == Locale().ListSeparator)
            return 0;
    }
    return 0;
}

size_t TXLSTokenizer::ScanSheetSeparator(size_t pos) {
    switch (LastKind()) {
        case ttRef: case ttArea: case ttName:
            if (PrevKind() == ttFile) {
                // The sheet of another workbook keeps its case, as its file name does.
                std::u16string& name = tokens_.back().Text;
                if (name.size() <= pos && text_[pos - 1] != u'\'')
                    name = original_.substr(pos - name.size(), name.size());
                SetLastKind(ttSheetNameX);
            } else {
                SetLastKind(ttSheetName);
            }
            break;
        case ttPath:
            break;
        default:
            Fail(feInvalid3DName, u"");
            break;
    }
    return pos + 1;
}

// Length of the A1 reference at pos ("$", a column A..IV, "$", a row 1..65536), or 0: a
// column past IV (IW1) is no reference, as a row past 65536 is not.
size_t TXLSTokenizer::MeasureRef(size_t pos) const {
    const size_t n = text_.size();
    size_t i = pos;
    if (i < n && text_[i] == u'$') ++i;
    if (i >= n || !IsLetter(text_[i])) return 0;
    const char16_t first = WideUpperChar(text_[i]);
    ++i;
    if (first >= u'A' && first <= u'I' && i < n && IsLetter(text_[i])) {
        if (first == u'I' && WideUpperChar(text_[i]) > u'V') return 0;
        ++i;
    }
    if (i < n && text_[i] == u'$') ++i;
    const size_t digits = i;
    long row = 0;
    while (i < n && IsDigit(text_[i])) {
        if (row <= 65536) row = row * 10 + (text_[i] - u'0');
        ++i;
    }
    if (i == digits || row < 1 || row > 65536) return 0;
    return i - pos;
}

size_t TXLSTokenizer::ScanRefOrName(size_t pos) {
    const size_t len = MeasureRef(pos);
    if (len < 2) {
        if (text_[pos] == u'$') {
            Fail(feInvalidName, u"");
            return pos + 1;
        }
        return ScanName(pos);
    }
    size_t end = pos + len;
    TXLSTokenKind kind = ttRef;
    if (end + 1 < text_.size() && text_[end] == u':') {
        const size_t len2 = MeasureRef(end + 1);
        if (len2 >= 2) {
            kind = ttArea;
            end = end + 1 + len2;
        }
    }
    if (LastKind() == ttSheetName) kind = kind == ttRef ? ttRef3d : ttArea3d;
    else if (LastKind() == ttSheetNameX) kind = kind == ttRef ? ttRefX : ttAreaX;
    Add(kind, text_.substr(pos, end - pos));
    return end;
}

size_t TXLSTokenizer::ScanName(size_t pos) {
    const size_t n = text_.size();
    const char16_t listSep = Locale().ListSeparator;
    size_t i = pos;
    for (; i < n; ++i) {
        const char16_t c = text_[i];
        bool stop = c == listSep;
        switch (c) {
            case u' ': case u'!': case u'"': case u'#': case u'%': case u'&': case u'\'':
            case u'(': case u')': case u'*': case u'+': case u'-': case u'/': case u'<':
            case u'=': case u'>': case u'?': case u'[': case u']': case u'^': case u'{':
            case u'}': case u'\\':
                stop = true;
                break;
            default:
                break;
        }
        if (stop) break;
    }
    if (i == pos) {
        // A character no token can start with ("?", "]", a backslash).
        Fail(feInvalidSymbol, text_.substr(pos, 1));
        return pos + 1;
    }
    Add(LastKind() == ttPath ? ttNameX : ttName, text_.substr(pos, i - pos));
    return i;
}

}  // namespace xls
