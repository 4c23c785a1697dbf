#include "engine/formula/formula_errors.h"

#include "platform/codepage.h"
#include "platform/format.h"

namespace xls {

namespace {

const char* ErrorPattern(int code) {
    switch (code) {
        case feInvalidConstant: return "Invalid constant %s";
        case feInvalidSymbol: return "Invalid symbol %s";
        case feClosingParenMissing: return "Closing paranthese missing in function";
        case feInvalidFunction: return "Invalid function name %s";
        case feMissingQuote: return "Missing quote characther in string %s";
        case feStringTooLong: return "Strings can have max 255 characthers";
        case feUnknownName: return "Unknown name %s";
        case feEnclosingCharMissing: return "Enclosing characther %s missing";
        case feInvalidFilename: return "Invalid filename %s";
        case feTooManyUnary: return "To many unary operators";
        case feMismatchingParens: return "Missmatching parantheses";
        case feIllegalNumber: return "Illegal number";
        case feIllegalCharacter: return "Illegal character in string %s";
        case feBadFilename: return "Bad filename %s";
        case feInvalid3DName: return "Invalid 3D name %s";
        case feInvalidName: return "Invalid name %s";
        case feWrongArgCount: return "Wrong number of arguments for function %s";
        case feEmptyFormula: return "Empty formula";
        default: return "Unknown error in formula";
    }
}

}  // namespace

std::string FormulaErrorMessage(const std::u16string& formula, int code, const std::u16string& arg) {
    // A line of its own for the reason: a carriage return alone shows as no break where
    // the host writes the message out.
    std::string text = Format("Error in formula %s\r\n", WideToUtf8(formula).c_str());
    const char* pattern = ErrorPattern(code);
    std::string body = pattern;
    size_t at = body.find("%s");
    if (at != std::string::npos) body.replace(at, 2, WideToUtf8(arg));
    return text + body;
}

}  // namespace xls
