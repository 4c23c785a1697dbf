// BIFF5 workbooks keep their NAME records raw and number sheets in their 3-D tokens.
// Every BIFF5 corpus workbook with names (and a fixture with sheet-local names) has each
// of its sheets deleted in turn and is saved: xlrd reads the names with the same scopes
// and areas on the same sheets, by sheet name, the deleted sheet's own names gone and an
// area on it no area any more; SheetJS reads the formulas of the other sheets as before,
// with each reference to the deleted sheet and each name of it #REF!.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "engine/formula/token_walkers.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "formula/corpus_save_support.h"
#include "platform/codepage.h"

namespace xls {
namespace {

using Lines = std::vector<std::string>;

const std::string kFixture = std::string(ORV2_FIXTURES) + "/names/biff5_local_names.xls";

// The names of the file's list of sheets, chart sheets included, in UTF-8.
Lines SheetNames(const TTabrix2& book) {
    Lines names;
    const size_t count = book.SheetOrder().size();
    for (size_t i = 0; i < count; ++i) names.push_back(WideToUtf8(book.GetSheetText(0, int(i), 0, 0)));
    return names;
}

std::string SheetText(const Lines& sheets, int sheet) {
    return sheet >= 0 && size_t(sheet) < sheets.size() ? "<" + sheets[size_t(sheet)] + ">" : std::to_string(sheet);
}

// A name of xlrd's report with its scope and the sheet of its area as sheet names.
struct TName {
    std::string Name, Scope, Rest;  // Rest: "area <sheet> ..." or what xlrd evaluates
    bool Area() const { return Rest.rfind("area ", 0) == 0; }
};

std::vector<TName> Names(const Lines& xnames, const Lines& sheets) {
    std::vector<TName> out;
    for (const std::string& line : xnames) {
        std::istringstream in(line);
        std::string tag, index, hidden, builtIn, name, kind, rest;
        int scope = 0;
        in >> tag >> index >> scope >> hidden >> builtIn >> name >> kind;
        std::getline(in, rest);
        if (kind == "area") {
            std::istringstream area(rest);
            int sheet = 0;
            area >> sheet;
            std::getline(area, rest);
            rest = " " + SheetText(sheets, sheet) + rest;
        }
        out.push_back({hidden + " " + builtIn + " " + name, SheetText(sheets, scope), kind + rest});
    }
    return out;
}

// SheetJS's formula lines with the sheet number as the sheet's name.
Lines Formulas(const Lines& lines, const Lines& sheets) {
    Lines out;
    for (const std::string& line : lines) {
        const size_t space = line.find(' ');
        if (line.rfind("error ", 0) == 0 || space == std::string::npos) {
            out.push_back(line);
            continue;
        }
        out.push_back(SheetText(sheets, std::stoi(line.substr(0, space))) + line.substr(space));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string Utf8FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string RegexEscaped(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// The formula text after the sheet went: its references to the sheet and its names of
// the sheet read #REF!.
std::string WithoutSheet(const std::string& text, const std::string& sheet, const Lines& goneNames) {
    const std::string shown = "('" + RegexEscaped(sheet) + "'|" + RegexEscaped(sheet) + ")!";
    std::string out = std::regex_replace(text, std::regex(shown + R"(\$?[A-Z]+\$?[0-9]+(:\$?[A-Z]+\$?[0-9]+)?)"),
                                         "#REF!");
    for (const std::string& name : goneNames)
        out = std::regex_replace(out, std::regex("(^|[^A-Za-z0-9_.!])" + RegexEscaped(name) + "(?![A-Za-z0-9_.])"),
                                 "$1#REF!");
    return out;
}

struct TCopy {
    std::string Source;
    int Deleted = 0;
    Lines SheetsBefore, SheetsAfter;
};

// Opens each file, deletes each of its sheets in turn (a copy each, and one copy saved
// unchanged) and compares what xlrd and SheetJS read of the copies.
void CheckEverySheetDeleted(const Lines& files) {
    const std::string dir = test::FreshDir("biff5_sheet_delete");
    Lines saved;
    std::vector<TCopy> copies;
    for (size_t f = 0; f < files.size(); ++f) {
        TTabrix2 unchanged;
        ASSERT_EQ(test::ReadBookFile(unchanged, files[f]), "") << files[f];
        const Lines sheets = SheetNames(unchanged);
        // The only sheet is replaced by a blank one without telling the names.
        const int last = sheets.size() > 1 ? int(sheets.size()) : 0;
        for (int k = -1; k < last; ++k) {
            TTabrix2 book;
            ASSERT_EQ(test::ReadBookFile(book, files[f]), "") << files[f];
            if (k >= 0) book.Sheets().Delete(k);
            saved.push_back(dir + "/" + std::to_string(f) + "_" + std::to_string(k + 1) + ".xls");
            ASSERT_EQ(test::WriteBookFile(book, saved.back()), "") << files[f];
            TTabrix2 reread;
            EXPECT_EQ(test::ReadBookFile(reread, saved.back()), "") << files[f] << " without sheet " << k;
            copies.push_back({files[f], k, sheets, SheetNames(book)});
        }
    }
    const auto names = test::NamesReports(saved);
    const auto formulas = test::SheetJSFormulaReports(saved);
    size_t original = 0;
    for (size_t i = 0; i < copies.size(); ++i) {
        const TCopy& c = copies[i];
        if (c.Deleted < 0) {
            original = i;
            continue;
        }
        const std::string where = c.Source + " without sheet " + std::to_string(c.Deleted);
        const std::string gone = SheetText(c.SheetsBefore, c.Deleted);
        EXPECT_EQ(names[i].Xlrd, names[original].Xlrd) << where;

        Lines goneNames;
        std::vector<TName> expected;
        for (const TName& n : Names(names[original].Names, c.SheetsBefore)) {
            if (n.Scope == gone) goneNames.push_back(Utf8FromHex(n.Name.substr(n.Name.rfind(' ') + 1)));
            else expected.push_back(n);
        }
        const std::vector<TName> actual = Names(names[i].Names, c.SheetsAfter);
        ASSERT_EQ(actual.size(), expected.size()) << where;
        for (size_t n = 0; n < actual.size(); ++n) {
            EXPECT_EQ(actual[n].Name, expected[n].Name) << where;
            EXPECT_EQ(actual[n].Scope, expected[n].Scope) << where;
            if (expected[n].Rest.rfind("area " + gone + " ", 0) == 0)
                EXPECT_FALSE(actual[n].Area()) << where << ": " << actual[n].Rest;
            else
                EXPECT_EQ(actual[n].Rest, expected[n].Rest) << where;
        }

        Lines expectedFormulas;
        const std::string sheet = c.SheetsBefore[size_t(c.Deleted)];
        for (const std::string& line : Formulas(formulas[original], c.SheetsBefore))
            if (line.rfind(gone + " ", 0) != 0) expectedFormulas.push_back(WithoutSheet(line, sheet, goneNames));
        std::sort(expectedFormulas.begin(), expectedFormulas.end());
        EXPECT_EQ(test::Differences(expectedFormulas, Formulas(formulas[i], c.SheetsAfter)), "") << where;
    }
}

// Every BIFF5 workbook of the corpus with NAME records (xlrd tells BIFF5 from BIFF7).
Lines CorpusBiff5BooksWithNames() {
    const Lines files = test::CorpusXlsFiles();
    const auto reports = test::NamesReports(files);
    Lines out;
    for (size_t i = 0; i < files.size(); ++i) {
        const bool names = std::any_of(reports[i].Records.begin(), reports[i].Records.end(),
                                       [](const std::string& r) { return r.rfind("REC 0018 ", 0) == 0; });
        if ((reports[i].Xlrd == "biff 50" || reports[i].Xlrd == "biff 70") && names) out.push_back(files[i]);
    }
    return out;
}

TEST(Biff5SheetDelete, CorpusNamesAndFormulasKeepTheirSheets) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const Lines files = CorpusBiff5BooksWithNames();
    EXPECT_GE(files.size(), 5u);
    EXPECT_NE(std::find(files.begin(), files.end(), test::CorpusFile("sheetjs/biff5_named_ranges_2011.xls")),
              files.end());
    CheckEverySheetDeleted(files);
}

// Names local to each of two sheets, used by formulas of the other sheet.
TEST(Biff5SheetDelete, LocalNamesGoWithTheirSheet) {
    ORV2_SKIP_WITHOUT_CORPUS();
    CheckEverySheetDeleted({kFixture});
    // What the comparison above expects, spelled out: the formulas that used a name of the
    // deleted sheet read #REF! there, and names after it keep their meaning.
    const std::string dir = test::FreshDir("biff5_sheet_delete_local");
    Lines saved;
    for (int k = 0; k < 2; ++k) {
        TTabrix2 book;
        ASSERT_EQ(test::ReadBookFile(book, kFixture), "");
        book.Sheets().Delete(k);
        saved.push_back(dir + "/" + std::to_string(k) + ".xls");
        ASSERT_EQ(test::WriteBookFile(book, saved.back()), "");
    }
    const auto formulas = test::SheetJSFormulaReports(saved);
    const Lines firstGone = {"0 D2 SUM(#REF!)", "0 E2 SUM(col1_)"};
    const Lines secondGone = {"0 E2 SUM(col3_)", "0 E3 SUM(col2_)", "0 E4 SUM(#REF!)", "0 E7 SLOPE(#REF!,col2_)",
                              "0 E8 SLOPE(#REF!,col3_)"};
    for (const std::string& line : firstGone)
        EXPECT_NE(std::find(formulas[0].begin(), formulas[0].end(), line), formulas[0].end()) << line;
    for (const std::string& line : secondGone)
        EXPECT_NE(std::find(formulas[1].begin(), formulas[1].end(), line), formulas[1].end()) << line;
    // Our reader shows the same texts, in the workbook that deleted the sheet and in the copy.
    for (int k = 0; k < 2; ++k) {
        TTabrix2 book;
        ASSERT_EQ(test::ReadBookFile(book, k == 0 ? kFixture : saved[1]), "");
        if (k == 0) book.Sheets().Delete(1);
        TSheet& sheet = *book.Sheets().GetItem(0);
        EXPECT_EQ(sheet.GetCellAsFormula(4, 1), "SUM(col3_)") << k;
        EXPECT_EQ(sheet.GetCellAsFormula(4, 2), "SUM(col2_)") << k;
        EXPECT_EQ(sheet.GetCellAsFormula(4, 3), "SUM(#REF!)") << k;
        EXPECT_EQ(sheet.GetCellAsFormula(4, 6), "SLOPE(#REF!,col2_)") << k;
    }
    // A 3-D reference to the deleted sheet: its error form, the sheets marked deleted.
    TTabrix2 withoutFirst;
    ASSERT_EQ(test::ReadBookFile(withoutFirst, saved[0]), "");
    EXPECT_EQ(withoutFirst.Sheets().GetItem(0)->GetCellAsFormula(3, 1), "SUM([DELETED]!#REF!)");
    const auto names = test::NamesReports(saved);
    EXPECT_EQ(names[0].Names.size(), 3u);  // col3_ went with 'Named Ranges'
    EXPECT_EQ(names[1].Names.size(), 3u);  // col1_ went with 'Cross-Sheet'
}

std::vector<uint8_t> Bytes(const std::string& hex) {
    std::vector<uint8_t> out;
    std::istringstream in(hex);
    for (std::string b; in >> b;) out.push_back(uint8_t(std::stoi(b, nullptr, 16)));
    return out;
}

// The tokens after sheet 2 of five went; names 1 and 3 stay (as 1 and 2), name 2 goes.
TEST(Biff5SheetDelete, TokensFollowTheSheets) {
    const std::string rest8 = " 00 00 00 00 00 00 00 00 ";
    const std::string cell = " 01 C0 02", area = " 01 C0 05 C0 02 03";
    struct Case {
        std::string Before, After;
    };
    const Case cases[] = {
        // ptgRef3d of the workbook (negative EXTERNSHEET index) on the sheet: its error form,
        // both sheets marked deleted; on a later sheet one down; on an earlier one as it was.
        {"3A FF FF" + rest8 + "02 00 02 00" + cell, "3C FF FF" + rest8 + "FF FF FF FF" + cell},
        {"5B FE FF" + rest8 + "02 00 02 00" + area, "5D FE FF" + rest8 + "FF FF FF FF" + area},
        {"3A FF FF" + rest8 + "04 00 04 00" + cell, "3A FF FF" + rest8 + "03 00 03 00" + cell},
        {"3A FF FF" + rest8 + "01 00 01 00" + cell, "3A FF FF" + rest8 + "01 00 01 00" + cell},
        // Ranges of sheets lose it at either end or inside.
        {"3B FF FF" + rest8 + "01 00 03 00" + area, "3B FF FF" + rest8 + "01 00 02 00" + area},
        {"3B FF FF" + rest8 + "02 00 04 00" + area, "3B FF FF" + rest8 + "02 00 03 00" + area},
        {"3B FF FF" + rest8 + "00 00 02 00" + area, "3B FF FF" + rest8 + "00 00 01 00" + area},
        // Another book (positive index) and references already to a deleted sheet stay.
        {"3A 01 00" + rest8 + "02 00 02 00" + cell, "3A 01 00" + rest8 + "02 00 02 00" + cell},
        {"3C FF FF" + rest8 + "FF FF FF FF" + cell, "3C FF FF" + rest8 + "FF FF FF FF" + cell},
        // Name tokens: renumbered, or an error of the same size and class.
        {"43 03 00 00 00 00 00 00 00 00 00 00 00 00 00", "43 02 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"63 02 00 00 00 00 00 00 00 00 00 00 00 00 00", "19 40 00 00 19 40 00 00 6B 00 00 00 00 00 00"},
        // After other tokens (ptgInt, ptgAdd), and a cut token ends the walk unchanged.
        {"1E 05 00 3A FF FF" + rest8 + "04 00 04 00" + cell + " 03",
         "1E 05 00 3A FF FF" + rest8 + "03 00 03 00" + cell + " 03"},
        {"3A FF FF" + rest8 + "04 00", "3A FF FF" + rest8 + "04 00"},
    };
    const auto rename = [](int index) { return index == 2 ? 0 : index == 3 ? 2 : index; };
    for (const Case& c : cases) {
        std::vector<uint8_t> tokens = Bytes(c.Before);
        Biff5SheetDeleted(tokens.data(), int(tokens.size()), 2, rename);
        EXPECT_EQ(tokens, Bytes(c.After)) << c.Before;
    }
}

}  // namespace
}  // namespace xls
