#pragma once
// Walk a stored token stream in place, token by token: move references of copied
// cells and of inserted or deleted rows, resolve shared formulas, and measure the
// array-constant data behind a definition. A reference that leaves the sheet becomes
// its error token; the stream's length never changes.
#include <cstdint>

namespace xls {

// Size in bytes of the token at p (id included) with left bytes from p on, BIFF8 or
// BIFF5 layout; -1 for an unknown id. Raises "Formula tokens are damaged" when the
// token runs past the bytes that are there.
int FormulaTokenSize(bool biff8, const uint8_t* p, int left);

// Moves the references of a copied formula by the offsets: relative ones always,
// absolute ones too with moveAbsolute; rows stay with keepRows.
void AdjustCell(bool biff8, uint8_t* tokens, int length, int colOffset, int rowOffset, bool keepRows,
                bool moveAbsolute);

// BIFF8: rows at or after rowThreshold move by rowOffset (a negative offset deletes
// the rows rowThreshold .. rowThreshold - rowOffset - 1); columns at or after
// colThreshold move by colOffset.
void AdjustRowCol(uint8_t* tokens, int length, int colThreshold, int rowThreshold, int colOffset,
                  int rowOffset);

// Turns the relative tokens of a shared formula into the tokens of the cell at row, col.
void ConvertSharedFormula(bool biff8, uint8_t* tokens, int length, int row, int col);

// BIFF8: bytes of constant data (arrays, ptgMemArea rectangles) behind the tokens;
// available is the number of bytes from tokens on.
int FormulaExtraSize(const uint8_t* tokens, int length, int available);

}  // namespace xls
