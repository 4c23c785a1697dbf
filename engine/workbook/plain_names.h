#pragma once
// The defined names of a plain BIFF3 or BIFF4 workbook. Its NAME records stay raw in the
// sheet's record list, in file order, and are written back into its BIFF4 file as they
// stand: name tokens count them from 1, and their tokens are those of BIFF4, references to
// the one sheet the file holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/biff/xls_types.h"

namespace xls {

class TFormulaHandler;
class TTabrix2;

// The NAME record of BIFF4 layout for a BIFF2 one (options, key, name length, a one-byte
// token length, the name, the tokens, the token length again), its tokens as they are, in
// BIFF2's layout; nothing for a record too short for what it says.
std::vector<uint8_t> Biff4NameOfBiff2(const uint8_t* data, size_t size);

// The NAME records of a BIFF2 or BIFF3 workbook (of from) with their tokens in BIFF4's
// layout (PlainTokensToBiff4), for the BIFF4 file it is saved as: each record's place in
// the sheet's record list and its new data. Raises, naming the name, for one whose tokens
// have no BIFF4 form.
std::vector<std::pair<int, std::vector<uint8_t>>> PlainNamesInBiff4(TTabrix2& book, TExcelVersion from);

// Tells the handler the names the NAME records hold now.
void NotePlainNames(TFormulaHandler& handler, TTabrix2& book);

// Defines a name (a NAME record after the last one), or gives the name that already
// exists the new definition; compiled first, so a refused definition changes nothing. A
// BIFF2 or BIFF3 workbook becomes the BIFF4 one it is saved as first.
void DefinePlainName(TTabrix2& book, const std::u16string& name, const std::u16string& definition);

// The cell or first cell of a name that refers to one cell or range (a reference or area
// of the file's one sheet): false for a name the workbook does not have; a name of
// another kind, or of a deleted reference, is refused.
bool PlainNamedCell(TTabrix2& book, const std::u16string& name, int& col, int& row);

}  // namespace xls
