// Corpus workbooks whose formulas use names, opened, changed and saved: a name added,
// renamed or removed leaves every other formula's meaning as it was, and a deleted sheet
// turns the references to it into #REF!, as xlrd and SheetJS read the copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "engine/formula/internal_names.h"
#include "engine/model/cells.h"
#include "engine/workbook/tabrix.h"
#include "formula/corpus_save_support.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls {
namespace {

using Lines = std::vector<std::string>;

bool IdentifierChar(char c) { return isalnum(uint8_t(c)) || c == '_' || c == '.'; }

// The line with every whole-word occurrence of from replaced by to.
std::string ReplaceWord(std::string line, const std::string& from, const std::string& to) {
    for (size_t at = line.find(from); at != std::string::npos; at = line.find(from, at)) {
        const size_t end = at + from.size();
        if ((at > 0 && IdentifierChar(line[at - 1])) || (end < line.size() && IdentifierChar(line[end]))) {
            at = end;
            continue;
        }
        line.replace(at, from.size(), to);
        at += to.size();
    }
    return line;
}

Lines Sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// XNAME lines numbered again from 0, as after a name's removal.
Lines Renumbered(const Lines& names) {
    Lines out;
    for (const std::string& line : names) {
        const size_t a = line.find(' '), b = line.find(' ', a + 1);
        out.push_back("XNAME " + std::to_string(out.size()) + line.substr(b));
    }
    return out;
}

std::string Hex(const std::string& bytes) { return testcommon::HexOf(bytes); }

// What xlrd and SheetJS read of a saved copy.
struct TRead {
    test::TNamesReport Names;
    Lines Formulas;
};

// Opens each file, lets change edit the workbook (with the file's position), saves it and
// returns what xlrd and SheetJS read of the copies.
template <class F>
std::vector<TRead> EditAndSaveAll(const std::vector<std::string>& paths, const std::string& name, F change) {
    const std::string dir = test::FreshDir("corpus_edit_" + name);
    std::vector<std::string> saved;
    for (size_t i = 0; i < paths.size(); ++i) {
        TTabrix2 book;
        EXPECT_EQ(test::ReadBookFile(book, paths[i]), "");
        change(book, i);
        saved.push_back(dir + "/" + std::to_string(i) + ".xls");
        EXPECT_EQ(test::WriteBookFile(book, saved.back()), "");
    }
    const auto names = test::NamesReports(saved);
    const auto formulas = test::SheetJSFormulaReports(saved);
    std::vector<TRead> out;
    for (size_t i = 0; i < saved.size(); ++i) out.push_back({names[i], formulas[i]});
    return out;
}

template <class F>
TRead EditAndSave(const std::string& path, const std::string& name, F change) {
    return EditAndSaveAll({path}, name, [&](TTabrix2& book, size_t) { change(book); })[0];
}

// A corpus file saved unchanged (which reads as the original does: see the corpus save
// test), against which the changed copies are compared.
struct TOriginal : TRead {
    std::string Path;
    explicit TOriginal(const std::string& relative) : Path(test::CorpusFile(relative)) {
        static_cast<TRead&>(*this) = EditAndSave(Path, "unchanged", [](TTabrix2&) {});
    }
};

// Every BIFF8 corpus workbook with defined names that xlrd and SheetJS read, then the
// BIFF5 ones.
const std::vector<std::string> kNamedBooks = {
    "xlrd/formula_test_names.xls",      "sheetjs/formula_stress_test.xls", "sheetjs/named_ranges_2011.xls",
    "sheetjs/defined_names_simple.xls", "sheetjs/defined_names_unicode.xls", "sheetjs/AutoFilter.xls",
    "sheetjs/A4X_gnumeric.xls",         "xlrd/issue20.xls",                  "sheetjs/metadata_2019.xls",
    "sheetjs/internal_link.xls",        "sheetjs/pivot_table_named_range.xls", "sheetjs/wps_fn.xls",
};
const std::vector<std::string> kNamedBiff5Books = {
    "sheetjs/biff5_named_ranges_2011.xls", "sheetjs/biff5_defined_names_simple.xls",
    "sheetjs/defined_names_unicode.biff5.xls",
};

// Our texts of every formula cell of the workbook.
Lines OurFormulaTexts(TTabrix2& book) {
    Lines texts;
    for (int s = 0; s < book.Sheets().Count(); ++s) {
        TSheet& sheet = *book.Sheets().GetItem(s);
        sheet.Cells().BeginIterate();
        while (TCell* c = sheet.Cells().Next())
            if ((c->GetCellType() & 0x7F) >= ckNumberFormula)
                texts.push_back(sheet.GetCellAsFormula(c->CellKey & 0xFF, c->CellKey >> 8));
    }
    return texts;
}

// A name whose text sorts first, added after the file's names: no name token of the
// file may move to it. A BIFF5 workbook refuses the name, which its name records, kept as
// the file had them, could not hold; it is saved as it was.
TEST(CorpusNameEdits, ANameAddedChangesNoFormula) {
    ORV2_SKIP_WITHOUT_CORPUS();
    std::vector<std::string> paths;
    for (const auto& f : kNamedBooks) paths.push_back(test::CorpusFile(f));
    for (const auto& f : kNamedBiff5Books) paths.push_back(test::CorpusFile(f));
    const auto unchanged = EditAndSaveAll(paths, "unchanged_all", [](TTabrix2&, size_t) {});
    std::vector<Lines> ourBefore(paths.size()), ourAfter(paths.size());
    const auto added = EditAndSaveAll(paths, "add", [&](TTabrix2& book, size_t i) {
        ourBefore[i] = OurFormulaTexts(book);
        if (i >= kNamedBooks.size()) {
            try {
                book.GetInternalNames()->Add();
                ADD_FAILURE() << paths[i] << ": a name was added to a BIFF5 workbook";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "Names can be added only to Excel 97 workbooks");
            }
            ourAfter[i] = OurFormulaTexts(book);
            return;
        }
        TInternalName* name = book.GetInternalNames()->Add();
        name->SetName(u"AAA_added");
        name->SetDefinition(u"'" + book.Sheets().GetItem(0)->GetName() + u"'!$B$2:$C$4");
        ourAfter[i] = OurFormulaTexts(book);
    });
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& file = paths[i];
        EXPECT_EQ(ourAfter[i], ourBefore[i]) << file;
        EXPECT_EQ(test::Differences(unchanged[i].Formulas, added[i].Formulas), "") << file;
        if (i >= kNamedBooks.size()) {
            EXPECT_EQ(test::Differences(unchanged[i].Names.Records, added[i].Names.Records), "") << file;
            EXPECT_EQ(unchanged[i].Names.Xlrd, "biff 70") << file;
            continue;
        }
        EXPECT_EQ(unchanged[i].Names.Xlrd, "biff 80") << file;
        // One SUPBOOK of the workbook itself, which the file had or which the name adds.
        EXPECT_EQ(std::count_if(added[i].Names.Records.begin(), added[i].Names.Records.end(),
                                [](const std::string& r) { return r.size() == 17 && r.rfind("REC 01ae ", 0) == 0 && r.ends_with("0104"); }),
                  1)
            << file;
        Lines expected = unchanged[i].Names.Names;
        expected.push_back(test::XName(int(expected.size()), -1, false, false, "AAA_added", "area 0 1 4 1 3"));
        EXPECT_EQ(test::Differences(expected, added[i].Names.Names), "") << file;
    }
}

TEST(CorpusNameEdits, ARenamedNameShowsItsNewTextInEveryFormula) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const TOriginal original("xlrd/formula_test_names.xls");
    const auto [names, formulas] = EditAndSave(original.Path, "rename", [](TTabrix2& book) {
        TInternalNames& list = *book.GetInternalNames();
        list.GetItem(list.FindName(u"tfunc"))->SetName(u"renamed_func");
    });
    Lines expected;
    for (const std::string& line : original.Formulas) expected.push_back(ReplaceWord(line, "tfunc", "renamed_func"));
    EXPECT_EQ(test::Differences(Sorted(expected), formulas), "");
    EXPECT_NE(std::find(formulas.begin(), formulas.end(), "0 B4 renamed_func"), formulas.end());
    Lines expectedNames = original.Names.Names;
    ASSERT_EQ(expectedNames.size(), 7u);
    expectedNames[4] = ReplaceWord(expectedNames[4], Hex("tfunc"), Hex("renamed_func"));
    EXPECT_EQ(test::Differences(expectedNames, names.Names), "");
}

// A removed name: the formulas that used it read #REF! there, every other formula (those
// with names after it in the list too) reads as before.
TEST(CorpusNameEdits, ARemovedNameLeavesOtherFormulasAsTheyWere) {
    ORV2_SKIP_WITHOUT_CORPUS();
    struct Case {
        const char* File;
        const char* Name;     // as the file's NAME holds it
        const char* Shown;    // as SheetJS shows it in formulas
    };
    const Case cases[] = {
        {"xlrd/formula_test_names.xls", "binopbool", "binopbool"},
        {"sheetjs/formula_stress_test.xls", "_xlfn.AGGREGATE", "AGGREGATE"},
    };
    for (const Case& c : cases) {
        const TOriginal original(c.File);
        int index = -1;
        const auto [names, formulas] = EditAndSave(original.Path, "remove", [&](TTabrix2& book) {
            TInternalNames& list = *book.GetInternalNames();
            index = list.FindName(Utf8ToWide(c.Name));
            ASSERT_GE(index, 0);
            list.Delete(index);
        });
        Lines expected;
        int changed = 0;
        for (const std::string& line : original.Formulas) {
            expected.push_back(ReplaceWord(line, c.Shown, "#REF!"));
            changed += expected.back() != line;
        }
        EXPECT_GT(changed, 0) << c.File;
        EXPECT_EQ(test::Differences(Sorted(expected), formulas), "") << c.File;
        Lines expectedNames = original.Names.Names;
        ASSERT_LT(size_t(index), expectedNames.size()) << c.File;
        expectedNames.erase(expectedNames.begin() + index);
        EXPECT_EQ(test::Differences(Renumbered(expectedNames), names.Names), "") << c.File;
    }
}

// What xlrd must read of the names after the sheet is deleted: its own names gone, the
// names of later sheets and areas on later sheets one sheet down, and an area on the
// deleted sheet no area any more (null when the line is such a name).
std::vector<std::pair<std::string, bool>> NamesAfterSheetDeleted(const Lines& names, int deleted) {
    std::vector<std::pair<std::string, bool>> out;
    for (const std::string& line : names) {
        std::istringstream in(line);
        std::string tag, index, hidden, builtIn, name, kind;
        int scope = 0;
        in >> tag >> index >> scope >> hidden >> builtIn >> name >> kind;
        if (scope == deleted) continue;
        if (scope > deleted) --scope;
        std::string rest;
        std::getline(in, rest);
        bool gone = false;
        if (kind == "area") {
            const int sheet = std::stoi(rest);
            gone = sheet == deleted;
            rest = " " + std::to_string(sheet > deleted ? sheet - 1 : sheet) + rest.substr(rest.find(' ', 1));
        }
        out.push_back({"XNAME " + std::to_string(out.size()) + " " + std::to_string(scope) + " " + hidden + " " +
                           builtIn + " " + name + " " + kind + rest,
                       gone});
    }
    return out;
}

// A deleted sheet: the formulas of the other sheets that referred to it read #REF! there,
// the others read as before with the sheets after it one place down; names of the sheet
// go with it, names of later sheets follow.
TEST(CorpusSheetDelete, ReferencesToADeletedSheetReadRefErrors) {
    ORV2_SKIP_WITHOUT_CORPUS();
    struct Case {
        const char* File;
        int Sheet;
        const char* Shown;  // the sheet as formulas show it
        // Cells left out: SheetJS shows a workbook name reached through the workbook's own
        // name entry with the sheet whose position is the name's index, which moves.
        std::vector<std::string> Skip;
        // Names whose value xlrd reads otherwise after the deletion: name, value.
        std::vector<std::pair<std::string, std::string>> Values;
    };
    const Case cases[] = {
        {"xlrd/profiles.xls", 2, "TRAVERSALCHAINAGE!", {}, {}},
        {"sheetjs/named_ranges_2011.xls", 0, "'Named Ranges'!", {"1 D1 ", "1 E1 ", "1 F1 "}, {}},
        // Sheet-local names, and a name made of them; SheetJS refuses the file.
        {"xlrd/namesdemo.xls", 1, nullptr, {},
         {{"all_local_ranges", "Sheet1!LocalRange,(?),Sheet3!Localrange"}}},
    };
    for (const Case& c : cases) {
        const TOriginal original(c.File);
        const auto [names, formulas] =
            EditAndSave(original.Path, "sheet", [&](TTabrix2& book) { book.Sheets().Delete(c.Sheet); });
        Lines expected, actual = formulas;
        int changed = 0;
        for (const std::string& line : original.Formulas) {
            if (!c.Shown) break;
            const int sheet = std::stoi(line);
            const std::string rest = line.substr(line.find(' '));
            const std::string now = std::to_string(sheet > c.Sheet ? sheet - 1 : sheet) + rest;
            if (sheet == c.Sheet) continue;
            if (std::find(c.Skip.begin(), c.Skip.end(), line.substr(0, line.find(' ', 2) + 1)) != c.Skip.end()) {
                std::erase_if(actual, [&](const std::string& a) { return a.rfind(now.substr(0, now.find(' ', 2) + 1), 0) == 0; });
                continue;
            }
            std::string moved = rest;
            for (size_t at; c.Shown && (at = moved.find(c.Shown)) != std::string::npos;)
                moved.replace(at, std::string(c.Shown).size(), "#REF!");
            changed += moved != rest;
            expected.push_back(std::to_string(sheet > c.Sheet ? sheet - 1 : sheet) + moved);
        }
        if (c.Shown) {
            EXPECT_GT(changed, 0) << c.File;
            EXPECT_EQ(test::Differences(Sorted(expected), actual), "") << c.File;
        }
        auto expectedNames = NamesAfterSheetDeleted(original.Names.Names, c.Sheet);
        for (const auto& [name, value] : c.Values)
            for (auto& [line, gone] : expectedNames) {
                const size_t at = line.find(" " + Hex(name) + " ");
                if (at != std::string::npos) line = line.substr(0, at) + " " + Hex(name) + " text " + Hex(value);
            }
        ASSERT_EQ(names.Names.size(), expectedNames.size()) << c.File;
        for (size_t i = 0; i < expectedNames.size(); ++i) {
            if (expectedNames[i].second)
                EXPECT_EQ(names.Names[i].find(" area "), std::string::npos) << c.File << ": " << names.Names[i];
            else
                EXPECT_EQ(names.Names[i], expectedNames[i].first) << c.File;
        }
    }
}

// The formula text with the rows of the references to the sheet (shown: "Sheet!") moved
// as by rows inserted at row (0-based).
std::string MoveRowsOfSheet(const std::string& text, const std::string& shown, int row, int count) {
    static const std::regex cell("(\\$?[A-Z]+\\$?)([0-9]+)");
    const std::regex ref(shown + "[$A-Z0-9]+(:[$A-Z0-9]+)?");
    std::string out;
    auto from = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), ref), end; it != end; ++it) {
        out.append(from, (*it)[0].first);
        const std::string cells = it->str(0);
        auto at = cells.cbegin();
        for (std::sregex_iterator k(cells.begin() + long(shown.size()), cells.end(), cell), e; k != e; ++k) {
            out.append(at, (*k)[0].first);
            const int r = std::stoi((*k)[2].str());
            out += (*k)[1].str() + std::to_string(r - 1 >= row ? r + count : r);
            at = (*k)[0].second;
        }
        out.append(at, cells.cend());
        from = (*it)[0].second;
    }
    out.append(from, text.cend());
    return out;
}

// Rows inserted into a sheet: the 3-D references of other sheets' formulas to it and the
// areas of names on it move down, as SheetJS and xlrd read the copy.
TEST(CorpusRowsInserted, ReferencesAndNamesOfTheSheetMove) {
    ORV2_SKIP_WITHOUT_CORPUS();
    struct Case {
        const char* File;
        int Sheet, Row, Count;
        const char* Shown;  // the sheet as formulas show it
    };
    const Case cases[] = {
        {"xlrd/profiles.xls", 3, 4, 3, "AXISDATUMLEVELS!"},
        {"xlrd/namesdemo.xls", 2, 2, 5, nullptr},  // SheetJS refuses the file
    };
    for (const Case& c : cases) {
        const TOriginal original(c.File);
        const auto [names, formulas] = EditAndSave(original.Path, "rows", [&](TTabrix2& book) {
            book.FormulaHandler().InsertRows(c.Sheet, c.Row, c.Count);
        });
        if (c.Shown) {
            Lines expected;
            int changed = 0;
            for (const std::string& line : original.Formulas) {
                expected.push_back(MoveRowsOfSheet(line, c.Shown, c.Row, c.Count));
                changed += expected.back() != line;
            }
            EXPECT_GT(changed, 0) << c.File;
            EXPECT_EQ(test::Differences(Sorted(expected), formulas), "") << c.File;
        }
        ASSERT_EQ(names.Names.size(), original.Names.Names.size()) << c.File;
        int moved = 0;
        for (size_t i = 0; i < names.Names.size(); ++i) {
            std::string expected = original.Names.Names[i];
            const size_t at = expected.find(" area " + std::to_string(c.Sheet) + " ");
            if (at != std::string::npos) {
                std::istringstream in(expected.substr(at + 6));
                int sheet, r1, r2, c1, c2;
                in >> sheet >> r1 >> r2 >> c1 >> c2;
                if (r1 >= c.Row) r1 += c.Count;
                if (r2 > c.Row) r2 += c.Count;
                expected = expected.substr(0, at) + " area " + std::to_string(sheet) + " " + std::to_string(r1) + " " +
                           std::to_string(r2) + " " + std::to_string(c1) + " " + std::to_string(c2);
                moved += expected != original.Names.Names[i];
            }
            // A name that is no single area shows its formula text: left out.
            if (expected.find(" text ") == std::string::npos) {
                EXPECT_EQ(names.Names[i], expected) << c.File;
            }
        }
        if (!c.Shown) {
            EXPECT_GT(moved, 0) << c.File;
        }
    }
}

}  // namespace
}  // namespace xls
