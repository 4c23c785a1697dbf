#pragma once
// Worksheet functions the server computes beside the engine's calculator: ADDRESS and
// MATCH, which the host's row search enters. The engine hands them over through its
// OnFunction event; cells are read with the values they hold (a formula cell its result).
#include <string>

#include "engine/model/formula_value.h"

namespace xls {
class TTabrix2;
}

namespace xls::excel {

// Computes the function of that name into result; any other name leaves result as it is,
// so that the calculator reports the function as unknown.
void ComputeFunction(TTabrix2& book, const std::string& name, const TFormulaValueArray& args,
                     TFormulaValue& result);

}  // namespace xls::excel
