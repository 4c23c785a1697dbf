#include "native/xlrd_dump.h"

#include <cstdio>
#include <sstream>

#include "native/host_calls.h"

namespace xls::hostcalls {
namespace {

std::string Unhex(const std::string& hex) {
    if (hex == "-") return {};
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace

std::map<std::string, XlrdBook> ReadWithXlrd(const std::vector<std::string>& paths) {
    std::map<std::string, XlrdBook> books;
    for (const std::string& p : paths) books[p];
    std::istringstream lines(testcommon::RunPythonOnFiles(ORV2_ROOT "/tests/native/xlrd_cells.py", paths));
    std::string line;
    XlrdBook* book = nullptr;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "FILE") {
            std::string path;
            in >> path;
            book = &books[path];
            book->Read = true;
        } else if (tag == "FAIL") {
            book = nullptr;
        } else if (book && tag == "MODE") {
            in >> book->DateMode;
        } else if (book && tag == "SHEET") {
            int index;
            std::string name;
            in >> index >> name;
            book->SheetNames.push_back(Unhex(name));
        } else if (book && tag == "C") {
            XlrdCell c;
            std::string kind, value;
            in >> c.Sheet >> c.Row >> c.Col >> kind;
            c.Kind = kind[0];
            std::getline(in >> std::ws, value);
            if (c.Kind == 'n' || c.Kind == 'd') {
                std::istringstream v(value);
                std::string number;
                v >> number;
                c.Number = std::strtod(number.c_str(), nullptr);
                int field;
                while (v >> field) c.DateFields.push_back(field);
            } else if (c.Kind == 's') {
                c.Text = Unhex(value);
            } else if (c.Kind == 'b') {
                c.Boolean = value == "1";
            } else {
                c.Text = value;
            }
            book->Cells.push_back(c);
        }
    }
    return books;
}

const XlrdCell* FindCell(const XlrdBook& book, int sheet, int row, int col) {
    for (const XlrdCell& c : book.Cells)
        if (c.Sheet == sheet && c.Row == row && c.Col == col) return &c;
    return nullptr;
}

}  // namespace xls::hostcalls
