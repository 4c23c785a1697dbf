#pragma once
// The worksheet-function table: for every BIFF function id 0 to 380 its name, its
// argument counts and the operand class of each argument.
#include <array>
#include <cstdint>
#include <string_view>

namespace xls {

// Operand classes of BIFF8 tokens (the class bits of a token id).
constexpr uint8_t kClassRef = 0x20;
constexpr uint8_t kClassValue = 0x40;
constexpr uint8_t kClassArray = 0x60;

// MaxArgs of a function that takes any number of arguments.
constexpr uint8_t kAnyArgs = 99;
// The most arguments a variable-count function token holds: its count byte keeps 7
// bits (the eighth is the prompt flag) in every file version.
constexpr int kMaxFuncVarArgs = 127;
// MinArgs = MaxArgs of a row that formulas cannot use (macro-sheet functions, ids
// without a function).
constexpr uint8_t kUnusableArgs = 255;

struct TExcelFunctions {
    uint8_t MinArgs;
    uint8_t MaxArgs;
    std::u16string_view Name;  // upper case, as written in formulas
    // Class of arguments 1 to 6; 0 = the class of the argument before. Later
    // arguments keep the class of the sixth.
    std::array<uint8_t, 6> ArgClasses;
};

constexpr int kExcelFunctionCount = 381;
extern const std::array<TExcelFunctions, kExcelFunctionCount> ExcelFunctions;

inline bool FunctionUsable(const TExcelFunctions& f) { return f.MinArgs != kUnusableArgs; }
// A fixed-count function is written as ptgFunc, any other as ptgFuncVar.
inline bool FunctionFixed(const TExcelFunctions& f) { return f.MinArgs == f.MaxArgs; }
// The largest argument count a formula may give the function: MaxArgs, or for a
// function of any number of arguments the most its token holds.
inline int FunctionMaxArgs(const TExcelFunctions& f) {
    return f.MaxArgs == kAnyArgs ? kMaxFuncVarArgs : f.MaxArgs;
}

// The id of the row whose name equals the text exactly (case-sensitive), or -1.
int FindExcelFunction(std::u16string_view name);

// The class of argument k (0-based): the last non-zero class of entries 0..min(k, 5);
// 0 when there is none (the encoder writes it as value class).
uint8_t FunctionArgClass(const TExcelFunctions& f, int k);

// Whether the function's result is a reference (IF, INDEX, OFFSET, CHOOSE, INDIRECT): in
// an argument that takes a reference, its call is of the reference class.
bool FunctionReturnsReference(int id);

// The id of the function that calls an add-in's or a macro's function by name.
constexpr int kAddInFunctionId = 255;
constexpr int kIndexFunctionId = 29;

// Whether the name (upper case) is a function of the analysis add-in, which formulas call
// through an external name of the add-in book (BIFF8: a name token, then function 255).
bool IsAddInFunction(std::u16string_view name);

}  // namespace xls
