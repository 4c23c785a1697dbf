#pragma once
// The encoder's error codes and their texts. The tokenizer reports its lexical errors
// with the same codes.
#include <string>

namespace xls {

enum TFormulaErrorCode : int {
    feInvalidConstant = 1,
    feInvalidSymbol = 2,
    feClosingParenMissing = 3,
    feInvalidFunction = 4,
    feMissingQuote = 5,
    feStringTooLong = 6,
    feUnknownName = 7,
    feEnclosingCharMissing = 8,
    feInvalidFilename = 9,
    feTooManyUnary = 10,
    feMismatchingParens = 11,
    feIllegalNumber = 12,
    feIllegalCharacter = 13,
    feBadFilename = 14,
    feInvalid3DName = 15,
    feInvalidName = 16,
    feWrongArgCount = 17,
    feEmptyFormula = 18,
};

// "Error in formula <formula>\r\n" followed by the code's text with the argument in
// place of its %s. Texts are UTF-8.
std::string FormulaErrorMessage(const std::u16string& formula, int code, const std::u16string& arg);

}  // namespace xls
