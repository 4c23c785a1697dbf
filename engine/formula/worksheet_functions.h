#pragma once
// The worksheet-function library: the functions of the function table beyond the
// calculator's own, as the spreadsheet application computes them. A caller plugs it into
// the calculator through the workbook's OnFunction event.
#include <string>

#include "engine/formula/calculator.h"
#include "engine/model/formula_value.h"

namespace xls {

// Computes the function called name (upper case) into result; false, with result left
// as it is, for a function the library does not hold (the calculator then reports it).
bool ComputeWorksheetFunction(TFunctionContext& context, const std::string& name, const TFormulaValueArray& args,
                              TFormulaValue& result);

}  // namespace xls
