#pragma once
// What xlrd reads from workbooks: the lines of xlrd_cells.py, parsed.
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace xls::hostcalls {

struct XlrdCell {
    int Sheet = 0, Row = 0, Col = 0;
    char Kind = 0;         // n number, d date, s text, b boolean, e error
    double Number = 0;     // n, d
    std::string Text;      // s (UTF-8), e
    bool Boolean = false;  // b
    std::vector<int> DateFields;  // d: year, month, day, hour, minute, second (empty when xlrd finds none)
};

struct XlrdBook {
    bool Read = false;
    int DateMode = 0;
    std::vector<std::string> SheetNames;  // UTF-8
    std::vector<XlrdCell> Cells;
};

// Runs xlrd over the files; every file named gets an entry.
std::map<std::string, XlrdBook> ReadWithXlrd(const std::vector<std::string>& paths);

// The cell at (sheet, row, col), 0-based, or nullptr.
const XlrdCell* FindCell(const XlrdBook& book, int sheet, int row, int col);

}  // namespace xls::hostcalls
