// Information functions: the kind of a value.
#include "engine/formula/worksheet_function_args.h"

namespace xls::wsf {

namespace {

template <int Test>
void Is(TArgs& a, TFormulaValue& r) {
    const TFormulaValue v = a.Value(0);
    bool is = false;
    switch (Test) {
        // ISBLANK: a blank cell, given as a reference or as an element of an area taken
        // as an array (the empty element, which no constant can be), as the application
        // and LibreOffice have it (Gnumeric FALSE)
        case 0: is = v.Kind == fvkEmpty && (a.IsRef(0) || a.Raw(0).Kind == fvkEmpty); break;
        case 1: is = v.Kind == fvkString; break;                           // ISTEXT
        case 2: is = v.Kind != fvkString; break;                           // ISNONTEXT
        case 3: is = v.Kind == fvkBoolean; break;                          // ISLOGICAL
        case 4: is = v.Kind == fvkError && v.Flag != kNA; break;           // ISERR
        default: is = a.IsRef(0); break;                                   // ISREF
    }
    FVSetBoolean(r, is ? 1 : 0);
}

void N(TArgs& a, TFormulaValue& r) {
    const TFormulaValue v = a.Value(0);
    if (v.Kind == fvkError) return FVSetError(r, v.Flag);
    FVSetFloat(r, v.Kind == fvkNumber ? v.Number : v.Kind == fvkBoolean ? (v.Flag ? 1 : 0) : 0);
}

// T(value): a text as it is, any other value "". Its argument is a reference: of an area
// the application reads the first cell, wherever the formula stands (Gnumeric and
// LibreOffice take the cell in the formula's row or column, else #VALUE!).
void T(TArgs& a, TFormulaValue& r) {
    TFormulaValue v;
    const TFormulaValue& raw = a.Raw(0);
    if ((raw.Kind == fvkArea && a.Base.Sheet >= 0) || (raw.Kind == fvkXArea && raw.Sheet == raw.Sheet2))
        a.Calc.CellValue(raw.Kind == fvkArea ? a.Base.Sheet : raw.Sheet, raw.Col, raw.Row, v);
    else
        v = a.Value(0);
    if (v.Kind == fvkError) return FVSetError(r, v.Flag);
    FVSetString(r, v.Kind == fvkString ? v.String : u"");
}

// TYPE: 1 number (and blank), 2 text, 4 boolean, 16 error, 64 array.
void Type(TArgs& a, TFormulaValue& r) {
    const TFormulaValue& raw = a.Raw(0);
    if (raw.Kind == fvkArray) return FVSetFloat(r, 64);
    if (raw.Kind == fvkUnion) return FVSetFloat(r, 16);
    if (raw.Kind == fvkArea || raw.Kind == fvkXArea) {
        if (raw.Col != raw.Col2 || raw.Row != raw.Row2) return FVSetFloat(r, 16);
    }
    const TFormulaValue v = a.Value(0);
    FVSetFloat(r, v.Kind == fvkString ? 2 : v.Kind == fvkBoolean ? 4 : v.Kind == fvkError ? 16 : 1);
}

void ErrorType(TArgs& a, TFormulaValue& r) {
    const TFormulaValue v = a.Value(0);
    if (v.Kind != fvkError || v.Flag < 1 || v.Flag > 7) return FVSetError(r, kNA);
    FVSetFloat(r, v.Flag);
}

}  // namespace

void AddInfoFunctions(TFunctionTable& t) {
    t["ISBLANK"] = Is<0>;
    t["ISTEXT"] = Is<1>;
    t["ISNONTEXT"] = Is<2>;
    t["ISLOGICAL"] = Is<3>;
    t["ISERR"] = Is<4>;
    t["ISREF"] = Is<5>;
    t["N"] = N;
    t["T"] = T;
    t["TYPE"] = Type;
    t["ERROR.TYPE"] = ErrorType;
}

}  // namespace xls::wsf
