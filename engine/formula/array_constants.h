#pragma once
// Array constants ({1,2;"a",TRUE}): their values sit in the data after a formula's
// tokens, one array after another in the order of their tokens.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/model/formula_value.h"

namespace xls {

struct TArrayConstant {
    int Rows = 0, Cols = 0;
    // Row by row; an empty element is an empty value.
    std::vector<TFormulaValue> Values;
    // The kind byte of an element of no known kind (reading stopped there), or -1.
    int BadKind = -1;
};

// Reads the array at pos of data (size bytes) and moves pos past it; raises "Formula
// tokens are damaged" when the data ends inside it.
void ReadArrayConstant(bool biff8, const uint8_t* data, size_t size, size_t& pos, TArrayConstant& out);

}  // namespace xls
