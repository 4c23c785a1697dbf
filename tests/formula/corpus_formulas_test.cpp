// Every formula cell of the corpus decodes to the text SheetJS shows for it, blanks and
// case aside, but for a short list of known ways in which SheetJS shows a formula
// otherwise than the file holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "common/test_common.h"
#include "common/workbook_files.h"
#include "engine/formula/function_table.h"
#include "engine/formula/formula_handler.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls {
namespace {

namespace fs = std::filesystem;

struct TSheetJSCell {
    int Sheet, Row, Col;
    std::string Formula;  // UTF-8
};

struct TSheetJSBook {
    std::string Error;  // why SheetJS could not read the file, or ""
    std::vector<std::string> Sheets;  // names, UTF-8
    std::vector<TSheetJSCell> Cells;
    // Cells of an array formula but its first, which SheetJS shows without text.
    std::set<std::tuple<int, int, int>> Members;
};

// What SheetJS reads from every file, by path (one run of node for all of them).
std::map<std::string, TSheetJSBook> SheetJSFormulas(const std::vector<std::string>& files) {
    std::vector<std::string> arguments{ORV2_SCRIPTS "/sheetjs_formula_cells.js"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const std::string text = testcommon::RunNode(arguments);
    std::map<std::string, TSheetJSBook> books;
    TSheetJSBook* book = nullptr;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        if (tag == "file") {
            book = &books[line.substr(5)];
        } else if (!book) {
            continue;
        } else if (tag == "error") {
            book->Error = line.size() > 6 ? line.substr(6) : "?";
        } else if (tag == "sheet") {
            int index;
            std::string name;
            s >> index >> name;
            book->Sheets.push_back(testcommon::FromHex(name));
        } else if (tag == "cell") {
            TSheetJSCell c;
            std::string formula;
            s >> c.Sheet >> c.Row >> c.Col >> formula;
            c.Formula = testcommon::FromHex(formula);
            book->Cells.push_back(c);
        } else if (tag == "member") {
            int sheet, row, col;
            s >> sheet >> row >> col;
            book->Members.insert({sheet, row, col});
        }
    }
    return books;
}

// The text without blanks and in capitals, outside string constants.
std::string Normal(const std::string& formula) {
    std::string out;
    bool quoted = false;
    for (char c : formula) {
        if (c == '"') quoted = !quoted;
        if (quoted || c == '"') out += c;
        else if (!std::isspace(static_cast<unsigned char>(c)))
            out += char(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string A1(int row, int col) {
    std::string letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// A normalised formula cut into its numeric constants and the text between them.
struct TPieces {
    std::vector<std::string> Text;
    std::vector<double> Numbers;
};

TPieces Pieces(const std::string& normal) {
    TPieces out;
    std::string text;
    char quote = 0;
    for (size_t i = 0; i < normal.size();) {
        const char c = normal[i];
        const char before = i ? normal[i - 1] : '(';
        const bool digit = std::isdigit(static_cast<unsigned char>(c));
        const bool point =
            c == '.' && i + 1 < normal.size() && std::isdigit(static_cast<unsigned char>(normal[i + 1]));
        // Row numbers of references follow a letter or "$"; digits in names follow a letter.
        const bool afterName = std::isalnum(static_cast<unsigned char>(before)) || before == '$' || before == '_' ||
                               before == '.';
        if (!quote && (digit || point) && !afterName) {
            char* end = nullptr;
            out.Numbers.push_back(std::strtod(normal.c_str() + i, &end));
            out.Text.push_back(text);
            text.clear();
            i = size_t(end - normal.c_str());
            continue;
        }
        if (quote ? c == quote : (c == '"' || c == '\'')) quote = quote ? 0 : c;
        text += c;
        ++i;
    }
    out.Text.push_back(text);
    return out;
}

// The text with the values of every array constant left out: "{1,2;3,4}" becomes "{}".
std::string EmptyArrays(const std::string& normal) {
    std::string out;
    bool quoted = false, inArray = false;
    for (char c : normal) {
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '{') inArray = true;
        if (!quoted && c == '}') inArray = false;
        if (!inArray || c == '{') out += c;
    }
    return out;
}

// What the differences need to know of the workbook: its version, and its sheet names
// and defined names as normalised texts.
struct TBookFacts {
    TExcelVersion Version;
    std::vector<std::string> Sheets, Names;
};

// A way in which SheetJS shows a formula otherwise than the file holds it, or in which
// ours knowingly does: what it is, why, and which pairs of texts it covers.
struct TKnownDifference {
    const char* Name;
    const char* Reason;
    bool (*Covers)(const TBookFacts& book, const std::string& sheetjs, const std::string& ours);
};

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '\\'; }

// Removes "prefix!" wherever it stands right before the defined name.
std::string WithoutPrefix(std::string text, const std::string& prefix, const std::string& name) {
    const std::string whole = prefix + "!" + name;
    for (size_t at = text.find(whole); at != std::string::npos; at = text.find(whole, at)) {
        const size_t end = at + whole.size();
        if ((at == 0 || !IsNameChar(text[at - 1])) && (end == text.size() || !IsNameChar(text[end])))
            text.erase(at, prefix.size() + 1);
        else
            ++at;
    }
    return text;
}

// Whether ours equals the pieces with a defined name at every place holder between them.
bool NamesInPlaceOf(const TBookFacts& book, const std::vector<std::string>& pieces, size_t piece,
                    const std::string& ours, size_t at) {
    if (ours.compare(at, pieces[piece].size(), pieces[piece]) != 0) return false;
    at += pieces[piece].size();
    if (piece + 1 == pieces.size()) return at == ours.size();
    for (const std::string& name : book.Names)
        if (ours.compare(at, name.size(), name) == 0 &&
            NamesInPlaceOf(book, pieces, piece + 1, ours, at + name.size()))
            return true;
    return false;
}

const TKnownDifference kKnownDifferences[] = {
    {"number digits",
     "SheetJS writes a number with as many digits as it takes to read it back (0.28400000000000003); "
     "formulas show at most 15 significant digits (0.284), as the spreadsheet does",
     [](const TBookFacts&, const std::string& sheetjs, const std::string& ours) {
         const TPieces a = Pieces(Normal(sheetjs)), b = Pieces(Normal(ours));
         if (a.Text != b.Text || a.Numbers.size() != b.Numbers.size()) return false;
         for (size_t i = 0; i < a.Numbers.size(); ++i) {
             char fifteen[40];
             std::snprintf(fifteen, sizeof fifteen, "%.15g", a.Numbers[i]);
             if (std::strtod(fifteen, nullptr) != b.Numbers[i]) return false;
         }
         return true;
     }},
    {"BIFF5 array constants",
     "SheetJS shows an array constant of a BIFF5 file as \"{}\"; the file holds its values (3 columns, "
     "1 row: ERROR.TYPE({1,2,3}))",
     [](const TBookFacts& book, const std::string& sheetjs, const std::string& ours) {
         return book.Version == xvExcel50 && Normal(sheetjs).find("{}") != std::string::npos &&
                EmptyArrays(Normal(ours)) == Normal(sheetjs);
     }},
    {"sheet before a workbook name",
     "a defined name reached through the workbook's own external-sheet entry for the whole book "
     "(a BIFF8 ptgNameX): SheetJS puts before it the sheet whose position equals the name's index less "
     "one, or \"undefined\" when there is none (SUM(undefined!col3_)); the name has no sheet there",
     [](const TBookFacts& book, const std::string& sheetjs, const std::string& ours) {
         if (book.Version != xvExcel97) return false;
         std::string text = Normal(sheetjs);
         for (const std::string& name : book.Names) {
             text = WithoutPrefix(text, "UNDEFINED", name);
             for (const std::string& sheet : book.Sheets) {
                 text = WithoutPrefix(text, sheet, name);
                 text = WithoutPrefix(text, "'" + sheet + "'", name);
             }
         }
         return text != Normal(sheetjs) && text == Normal(ours);
     }},
    {"BIFF5 external name place holder",
     "SheetJS does not resolve a BIFF5 ptgNameX to a name of the workbook itself and shows its place "
     "holder \"SH33TJSERRY\"; the token names a defined name of the workbook (SUM(col1_))",
     [](const TBookFacts& book, const std::string& sheetjs, const std::string& ours) {
         const std::string holder = "SH33TJSERRY", text = Normal(sheetjs);
         if (book.Version != xvExcel50 || text.find(holder) == std::string::npos) return false;
         std::vector<std::string> pieces;
         size_t from = 0;
         for (size_t at = text.find(holder); at != std::string::npos; at = text.find(holder, from)) {
             pieces.push_back(text.substr(from, at - from));
             from = at + holder.size();
         }
         pieces.push_back(text.substr(from));
         return NamesInPlaceOf(book, pieces, 0, Normal(ours), 0);
     }},
    {"macro-sheet function in a cell",
     "a function only macro sheets may use (EVALUATE, written into a worksheet cell by WPS): the "
     "function table leaves such functions without an argument count, so the decoder stops at its token",
     [](const TBookFacts&, const std::string& sheetjs, const std::string& ours) {
         if (ours != "Unknown ptg[21]" && ours != "Unknown ptg[41]" && ours != "Unknown ptg[61]") return false;
         for (const TExcelFunctions& f : ExcelFunctions)
             if (!FunctionUsable(f) && !f.Name.empty() && !std::isdigit(f.Name[0]) &&
                 Normal(sheetjs).find(WideToUtf8(std::u16string(f.Name)) + "(") != std::string::npos)
                 return true;
         return false;
     }},
};

TBookFacts Facts(TTabrix2& book) {
    TBookFacts facts{book.GetVersion(), {}, {}};
    for (int i = 0; i < book.Sheets().Count(); ++i)
        facts.Sheets.push_back(Normal(WideToUtf8(book.Sheets().GetItem(i)->GetName())));
    // The names as formulas show them (BIFF5 names are kept by the handler alone), each
    // without the sheet a name of another sheet gets before it.
    const TFormulaHandler& handler = *book.FormulaHandler().GetHandler();
    for (int index = 1; index <= 0xFFFF; ++index) {
        const std::string name = WideToUtf8(handler.DecoderText(0, 0, index, 0, 0));
        if (name == "#NAME?") break;
        const size_t bang = name.rfind('!');
        facts.Names.push_back(Normal(bang == std::string::npos ? name : name.substr(bang + 1)));
    }
    // Longer names first, so that a name is not taken for the start of a longer one.
    std::sort(facts.Names.begin(), facts.Names.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return facts;
}

TSheet* SheetNamed(TTabrix2& book, const std::string& name) {
    for (int i = 0; i < book.Sheets().Count(); ++i)
        if (WideToUtf8(book.Sheets().GetItem(i)->GetName()) == name) return book.Sheets().GetItem(i);
    return nullptr;
}

TEST(CorpusFormulas, DecodeAsSheetJSShowsThem) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::vector<std::string> files = testcommon::CorpusXlsFiles();
    ASSERT_GT(files.size(), 100u);
    const std::map<std::string, TSheetJSBook> sheetjs = SheetJSFormulas(files);
    ASSERT_EQ(sheetjs.size(), files.size()) << "SheetJS did not report every file";
    int compared = 0, matching = 0, filesCompared = 0, arrayMembers = 0, plainMembers = 0;
    std::vector<int> known(std::size(kKnownDifferences));
    for (const std::string& file : files) {
        const TSheetJSBook& expected = sheetjs.at(file);
        if (!expected.Error.empty() || expected.Cells.empty()) continue;
        const std::string shortName = fs::path(file).filename().string();
        TTabrix2 book;
        if (const std::string failure = testcommon::ReadBookFile(book, file); !failure.empty()) {
            ADD_FAILURE() << shortName << ": " << failure;
            continue;
        }
        book.ShowFormulas = true;
        const TBookFacts facts = Facts(book);
        int fileCompared = 0, fileMatching = 0;
        for (const TSheetJSCell& c : expected.Cells) {
            ++fileCompared;
            // Sheets are matched by name: SheetJS lists the sheets it reads in its own way.
            TSheet* sheet = SheetNamed(book, expected.Sheets[c.Sheet]);
            std::string ours;
            if (!sheet) {
                ours = "(no such sheet)";
            } else if (!sheet->GetCell(c.Col, c.Row)) {
                ours = "(no such cell)";
            } else {
                try {
                    ours = WideToUtf8(sheet->GetCellAsString(c.Col, c.Row));
                } catch (const Exception& e) {
                    ours = "(failed: " + e.Message() + ")";
                }
            }
            if (Normal(ours) == Normal(c.Formula)) {
                ++fileMatching;
                continue;
            }
            bool covered = false;
            for (size_t k = 0; k < std::size(kKnownDifferences) && !covered; ++k)
                if (kKnownDifferences[k].Covers(facts, c.Formula, ours)) {
                    covered = true;
                    ++known[k];
                }
            if (!covered)
                ADD_FAILURE() << shortName << " " << expected.Sheets[c.Sheet] << "!" << A1(c.Row, c.Col)
                              << "\n  SheetJS: " << c.Formula << "\n  ours:    " << ours;
        }
        // Every other formula cell of ours is one SheetJS shows as a later cell of an array
        // formula, without text.
        std::set<std::tuple<int, int, int>> shown;
        for (const TSheetJSCell& c : expected.Cells) shown.insert({c.Sheet, c.Row, c.Col});
        for (size_t s = 0; s < expected.Sheets.size(); ++s) {
            TSheet* sheet = SheetNamed(book, expected.Sheets[s]);
            if (!sheet) continue;
            sheet->Cells().BeginIterate();
            while (TCell* cell = sheet->Cells().Next()) {
                const uint8_t kind = cell->GetCellType();
                const std::tuple<int, int, int> at{int(s), int(cell->CellKey >> 8), int(cell->CellKey & 0xFF)};
                if (kind < ckNumberFormula || kind > ckArrayFormula || shown.count(at)) continue;
                if (!expected.Members.count(at)) {
                    ADD_FAILURE() << shortName << " " << expected.Sheets[s] << "!"
                                  << A1(std::get<1>(at), std::get<2>(at)) << ": a formula cell SheetJS does not know";
                } else if (kind == ckArrayFormula) {
                    ++arrayMembers;
                } else {
                    ADD_FAILURE() << shortName << " " << expected.Sheets[s] << "!"
                                  << A1(std::get<1>(at), std::get<2>(at))
                                  << ": a later cell of an array formula read as a plain formula cell";
                    ++plainMembers;
                }
            }
        }
        std::printf("%-50s %5d of %5d\n", shortName.c_str(), fileMatching, fileCompared);
        compared += fileCompared;
        matching += fileMatching;
        ++filesCompared;
    }
    std::printf("total: %d of %d formula cells match in %d files (%.2f%%)\n", matching, compared, filesCompared,
                compared ? 100.0 * matching / compared : 0.0);
    std::printf("later cells of array formulas, which SheetJS shows without text: %d read as array cells, %d as "
                "plain formula cells\n", arrayMembers, plainMembers);
    for (size_t k = 0; k < std::size(kKnownDifferences); ++k)
        std::printf("known difference \"%s\": %d cells (%s)\n", kKnownDifferences[k].Name, known[k],
                    kKnownDifferences[k].Reason);
    EXPECT_GE(matching * 100.0, compared * 98.0);
    EXPECT_GT(compared, 3000);
}

}  // namespace
}  // namespace xls
