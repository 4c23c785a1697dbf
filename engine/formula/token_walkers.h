#pragma once
// Walk a stored token stream in place, token by token: move references of copied
// cells and of inserted or deleted rows, resolve shared formulas, and measure the
// array-constant data behind a definition. A reference that leaves the sheet becomes
// its error token; the stream's length never changes.
#include <cstdint>
#include <functional>

#include "engine/biff/xls_types.h"
#include "platform/byte_reader.h"

namespace xls {

// The walkers read the token layout of the version they are given: BIFF8 (xvExcel97),
// BIFF5, BIFF4, BIFF3 or BIFF2 (xvExcel21); any other version reads as BIFF5. References
// of BIFF2-5 keep their relative flags in the two high bits of a 14-bit row.

// Size in bytes of the token at p (id included) with left bytes from p on; -1 for an
// unknown id. Raises "Formula tokens are damaged" when the token runs past the bytes
// that are there.
int FormulaTokenSize(TExcelVersion version, const uint8_t* p, int left);

// Skips the rest of the token whose id the reader has just read (its data, a CHOOSE's jump
// table), in the version's layout.
void SkipTokenRest(TExcelVersion version, TByteReader& t);

// BIFF2 writers lay out two fields in either of two ways: a byte, or a word as the later
// versions have it. Every BIFF2 value of them is below 256, so the word's high byte is 0,
// where the byte form has a byte that is never 0 (a jump table's first entry, the table's
// size; the first token of a sub-expression).

// The jump table of the CHOOSE attribute (ptgAttr, option 0x04) at p, left bytes from p
// on: where its entries begin (from the id), the size of one and their number (the count
// of choices + 1), a byte each or a word each in BIFF2. Needs the token's first four bytes.
struct TChooseTable {
    int At;
    int Width;
    int Entries;
};
TChooseTable ChooseTable(TExcelVersion version, const uint8_t* p, int left);

// The size of the field after the id of ptgMemFunc, ptgMemAreaN or ptgMemNoMemN at p, the
// length of the sub-expression that follows: a byte or a word in BIFF2.
int MemoryLengthSize(TExcelVersion version, const uint8_t* p, int left);

// Moves the references of a copied formula by the offsets: relative ones always,
// absolute ones too with moveAbsolute; rows stay with keepRows.
void AdjustCell(TExcelVersion version, uint8_t* tokens, int length, int colOffset, int rowOffset, bool keepRows,
                bool moveAbsolute);

// Rows at or after rowThreshold move by rowOffset (a negative offset deletes the rows
// rowThreshold .. rowThreshold - rowOffset - 1); columns at or after colThreshold move by
// colOffset. An area reaching the last row of the version's grid keeps reaching it.
void AdjustRowCol(TExcelVersion version, uint8_t* tokens, int length, int colThreshold, int rowThreshold,
                  int colOffset, int rowOffset);

// Turns the relative tokens of a shared formula into the tokens of the cell at row, col.
void ConvertSharedFormula(TExcelVersion version, uint8_t* tokens, int length, int row, int col);

// BIFF5: the sheet at that place of the workbook's list of sheets is gone. A 3-D
// reference of the workbook itself (negative ixals; a positive one goes through
// EXTERNSHEET to another book) to that sheet alone becomes its error form with the
// deleted-sheet mark 0xFFFF, a range of sheets that held it loses it, and later sheet
// numbers move down by one. A name token takes renameName(index) (1-based); 0 turns it
// into a reference error of the same size. A damaged or unknown token ends the walk.
void Biff5SheetDeleted(uint8_t* tokens, int length, int sheet, const std::function<int(int)>& renameName);

// BIFF8: bytes of constant data (arrays, ptgMemArea rectangles) behind the tokens;
// available is the number of bytes from tokens on.
int FormulaExtraSize(const uint8_t* tokens, int length, int available);

}  // namespace xls
