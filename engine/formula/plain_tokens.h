#pragma once
// The formulas of a BIFF2 or BIFF3 workbook carried over, token by token, into the layout of
// BIFF4, the plain file such a workbook is saved as. The three versions share their tokens;
// only some fields are narrower before BIFF4, and they are widened: what every token means
// stays as it was read (a number to the last bit, a jump, a reference to another file's
// sheet, an attribute), where writing the formula anew from its text would lose it.
#include <cstdint>
#include <vector>

#include "engine/biff/xls_types.h"

namespace xls {

// The tokens (length bytes) of a formula of from (xvExcel21 or xvExcel30) in the layout of
// BIFF4, followed by the data of their array constants (the bytes up to blockSize, kept
// where the tokens hold an array) as they stand: function ids widened to two bytes, and in
// BIFF2 the data of attributes, CHOOSE's jump table, the lengths of memory tokens, the
// references of array and table members and name and array tokens to their BIFF4 fields;
// the jumps of IF and CHOOSE and the lengths of memory tokens are counted anew over the
// widened tokens; zeros after a 0 that ends the tokens (a writer's padding) go. newLength
// is the tokens' length. Every token goes over, or none: raises, naming it, for a token it
// can not read (a damaged formula's) and for a BIFF2 token whose BIFF4 fields are not known
// here (a reference to another file's sheet, a memory area), and for tokens that were not
// read as written: more of them after a 0, a jump or length that leads into a token.
std::vector<uint8_t> PlainTokensToBiff4(TExcelVersion from, const uint8_t* tokens, int length, int blockSize,
                                        int& newLength);

}  // namespace xls
