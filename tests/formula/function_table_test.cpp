#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "engine/formula/function_table.h"
#include "formula/formula_support.h"
#include "platform/codepage.h"

namespace xls {
namespace {

TEST(FunctionTable, LooksUpNamesExactly) {
    EXPECT_EQ(FindExcelFunction(u"SUM"), 4);
    EXPECT_EQ(FindExcelFunction(u"POWER"), 337);
    EXPECT_EQ(FindExcelFunction(u"ISHYPERLINK"), 380);
    EXPECT_EQ(FindExcelFunction(u"GET.CELL"), 185);
    EXPECT_FALSE(FunctionUsable(ExcelFunctions[185]));
    EXPECT_EQ(FindExcelFunction(u"FOO"), -1);
    EXPECT_EQ(FindExcelFunction(u"Sum"), -1);
    EXPECT_EQ(ExcelFunctions[255].Name, u"255");
}

TEST(FunctionTable, ShapeOfTheTable) {
    int unusable = 0, fixed = 0;
    for (const TExcelFunctions& f : ExcelFunctions) {
        if (!FunctionUsable(f)) {
            ++unusable;
            EXPECT_EQ(f.MaxArgs, kUnusableArgs);
        } else if (FunctionFixed(f)) {
            ++fixed;
        }
    }
    // The macro-sheet functions and the ids without a function.
    EXPECT_EQ(unusable, 121);
    EXPECT_EQ(fixed, 172);
}

TEST(FunctionTable, ArgumentClasses) {
    const TExcelFunctions& sum = ExcelFunctions[FindExcelFunction(u"SUM")];
    EXPECT_EQ(FunctionArgClass(sum, 6), kClassRef);  // argument 7 keeps the class of the last entry
    const TExcelFunctions& rank = ExcelFunctions[FindExcelFunction(u"RANK")];
    EXPECT_EQ(FunctionArgClass(rank, 2), kClassValue);
    const TExcelFunctions& hyperlink = ExcelFunctions[FindExcelFunction(u"HYPERLINK")];
    EXPECT_EQ(FunctionArgClass(hyperlink, 0), 0);
    EXPECT_FALSE(FunctionFixed(ExcelFunctions[FindExcelFunction(u"IF")]));
    EXPECT_FALSE(FunctionFixed(ExcelFunctions[FindExcelFunction(u"ROW")]));
}

TEST(FunctionTable, PublishedCountsForRowsThatReadRealFiles) {
    // MID takes exactly three arguments (a fixed function token in files).
    const TExcelFunctions& mid = ExcelFunctions[FindExcelFunction(u"MID")];
    EXPECT_EQ(mid.MinArgs, 3);
    EXPECT_EQ(mid.MaxArgs, 3);
    // Worksheet functions that files hold as fixed function tokens.
    for (auto [name, count] : {std::pair{u"DATEDIF", 3}, {u"INFO", 1}, {u"ERROR.TYPE", 1},
                               {u"LENB", 1}, {u"NUMBERSTRING", 2}}) {
        const TExcelFunctions& f = ExcelFunctions[FindExcelFunction(name)];
        EXPECT_TRUE(FunctionUsable(f)) << WideToUtf8(name);
        EXPECT_EQ(f.MinArgs, count) << WideToUtf8(name);
        EXPECT_TRUE(FunctionFixed(f)) << WideToUtf8(name);
    }
    for (const char16_t* name : {u"STDEV", u"AND", u"OR"})
        EXPECT_EQ(FunctionArgClass(ExcelFunctions[FindExcelFunction(name)], 3), kClassRef)
            << WideToUtf8(name);
}

char ClassLetter(uint8_t cls) { return cls == kClassRef ? 'R' : cls == kClassArray ? 'A' : 'V'; }

// Compares the table with xlrd's function table. Every difference kept is listed
// here with its reason; a new or vanished difference fails the test.
TEST(FunctionTable, MatchesXlrdApartFromListedDifferences) {
    int status = 0;
    std::string out = testcommon::RunPython({ORV2_SCRIPTS "/xlrd_function_table.py"}, &status);
    ASSERT_EQ(status, 0) << out;

    // Variable-count rows whose ranges differ from xlrd's: the table keeps the counts
    // users type (COUNT, SUM, COUNTA, PRODUCT, SUMSQ and CONCATENATE need an argument,
    // FIXED(1) rounds to two decimals, RTD needs its program, server and a topic). Where
    // xlrd says 30, the table allows as many as the token's count byte holds.
    const std::set<int> rangeDiffers = {0, 4, 14, 169, 183, 321, 336, 379};
    const std::map<std::string, std::string> kept = {
        // id 92 is the chart SERIES function; SERIESSUM is an add-in function that
        // files call through id 255.
        {"92:name", "SERIES"},
        // PHONETIC reads the phonetic text of a cell: the application's files hold its
        // argument as a reference.
        {"360:class", "PHONETIC"},
        // Excel 2002 and later take GETPIVOTDATA(data_field, pivot_table, field, item,
        // ...): a variable function whose first argument is a value.
        {"358:fixed", "GETPIVOTDATA"},
        {"358:class", "GETPIVOTDATA"},
        // Id 380 came with Excel 2003; xlrd's table stops at 379.
        {"380:missing", "ISHYPERLINK"},
    };

    std::map<std::string, std::string> found;
    std::set<int> seen;
    std::istringstream lines(out);
    int id, mn, mx;
    std::string name, classes;
    while (lines >> id >> name >> mn >> mx >> classes) {
        seen.insert(id);
        ASSERT_LT(id, kExcelFunctionCount);
        const TExcelFunctions& f = ExcelFunctions[id];
        std::string key = std::to_string(id) + ":";
        if (WideToUtf8(f.Name) != name) found[key + "name"] = WideToUtf8(f.Name);
        if (!FunctionUsable(f)) continue;
        bool ourFixed = FunctionFixed(f), theirFixed = mn == mx;
        if (ourFixed != theirFixed) found[key + "fixed"] = name;
        else if (ourFixed && f.MinArgs != mn) found[key + "count"] = name;
        else if (!ourFixed && (f.MinArgs != mn || (f.MaxArgs != mx && !(f.MaxArgs == kAnyArgs && mx == 30))))
            if (!rangeDiffers.count(id)) found[key + "range"] = name;
        std::string ours;
        for (int k = 0; k < 6; ++k) ours.push_back(ClassLetter(FunctionArgClass(f, k)));
        for (char& c : classes) if (c == '-') c = 'V';
        if (ours != classes) found[key + "class"] = name + " ours " + ours + " xlrd " + classes;
    }
    for (int id2 = 0; id2 < kExcelFunctionCount; ++id2)
        if (FunctionUsable(ExcelFunctions[id2]) && !seen.count(id2))
            found[std::to_string(id2) + ":missing"] = WideToUtf8(ExcelFunctions[id2].Name);

    for (const auto& [key, what] : found) EXPECT_TRUE(kept.count(key)) << "new difference " << key << " " << what;
    for (const auto& [key, what] : kept) EXPECT_TRUE(found.count(key)) << "listed difference gone " << key;
    // Every listed range difference is really there.
    for (int rid : rangeDiffers) {
        const TExcelFunctions& f = ExcelFunctions[rid];
        EXPECT_FALSE(FunctionFixed(f)) << rid;
    }
}

}  // namespace
}  // namespace xls
