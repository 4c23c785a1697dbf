#pragma once
// Cuts formula text (without the leading "=") into the flat token list the encoder
// works on.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace xls {

enum TXLSTokenKind : uint8_t {
    ttNone, ttAdd, ttConcat, ttSub, ttMul, ttDiv, ttPercent, ttPower,
    ttGT, ttGE, ttLT, ttLE, ttEQ, ttNE, ttParenL, ttParenR, ttSpace, ttListSep,
    ttVectL, ttVectR, ttFunc, ttRef, ttArea, ttRef3d, ttArea3d, ttRefX, ttAreaX,
    ttNumber, ttString, ttPath, ttFile, ttName, ttNameX, ttSheetName, ttSheetNameX,
    ttError,  // an error literal such as #DIV/0!
    ttArrayRow,  // between the rows of an array constant
};

// What parts the rows of an array constant: ";", or "|" where the list separator is ";".
char16_t ArrayRowSeparator();

struct TXLSToken {
    std::u16string Text;
    TXLSTokenKind Kind = ttNone;
};

class TXLSTokenizer {
public:
    // Called with an encoder error code and its text argument at the first lexical
    // error; the scan stops there whether or not the callback returns.
    using TErrorCallback = std::function<void(int code, const std::u16string& arg)>;
    TErrorCallback ErrorCallback;

    // Replaces the list by the tokens of text; Error() tells whether the scan stopped.
    void Tokenize(const std::u16string& text);
    void Clear();

    int Count() const { return static_cast<int>(tokens_.size()); }
    const TXLSToken& Token(int index) const;
    bool Error() const { return error_; }

    TXLSTokenKind LastKind() const;
    TXLSTokenKind PrevKind() const;
    void SetLastKind(TXLSTokenKind kind);

    // Upper-cases text in place except inside "..." and '...' stretches.
    static void UpperCaseOutsideQuotes(std::u16string& text);

private:
    void Add(TXLSTokenKind kind, std::u16string text);
    void Fail(int code, const std::u16string& arg);
    bool IsTerminator(char16_t c) const;

    size_t ScanNumber(size_t pos);
    size_t ScanString(size_t pos);
    size_t ScanError(size_t pos);
    size_t ScanQuoted(size_t pos);
    size_t ScanFile(size_t pos);
    size_t MeasureBarePath(size_t pos) const;
    size_t ScanSheetSeparator(size_t pos);
    size_t ScanRefOrName(size_t pos);
    size_t ScanName(size_t pos);
    size_t MeasureRef(size_t pos) const;

    // Between the braces of an array constant, where the row separator is a token.
    bool inArray_ = false;
    std::vector<TXLSToken> tokens_;
    std::u16string text_;      // working text, upper-cased outside quotes
    std::u16string original_;  // as given, for messages
    bool error_ = false;
};

}  // namespace xls
