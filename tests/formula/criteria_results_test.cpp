// Criteria of COUNTIF and of the database functions as the application reads them: a
// number matches texts that read as that number, a criterion of the database functions
// matches the texts that begin with it, a field is named by the text of a numeric
// heading; a blank cell as the criterion stands for 0; "<" or ">" alone compare texts with
// the empty text, and "<=" or ">=" alone as "<" and ">" (the empty text matches none). The
// application's results, with the values Gnumeric and LibreOffice compute in
// tests/fixtures/formulas/peer_criteria.txt. LibreOffice matches a number to
// numbers alone (a text "1" only to the criterion "1"), a blank criterion to blank cells,
// a database criterion to whole texts, and the empty text of a formula to "<=" and ">="
// (it reads a cell's own empty text as a blank); the application does not. Gnumeric
// matches the empty text to "<=" and ">=".
#include <gtest/gtest.h>

#include <string>

#include "formula/peer_results_support.h"

namespace xls {
namespace {

using test::TResultCase;

// Sheet1: A1 a label, D1:D8 texts and numbers ("1", 1, "0", "22", blank, "abc", 0, 22), E1 blank,
// E2 ="" and E3 the empty text;
// J1:K5 a database whose second heading is the number 2010; criteria in M1:M2 (Item
// "top"), N1:N2 (Item "hat"), O1:O2 (2010 ">4"), P1:P2 (Item "=top"). F1:G7 a database
// One/Two of (a, blank), (a, "Text"), (a, blank), (b, blank), (b, blank), (c, 5), with
// criteria Q1:Q2 (One "a"), R1:R2 (One "b"), S1:S2 (One "c").
const std::vector<TResultCase> kCases = {
    {"COUNTIF(D1,1)", "1"},
    {"COUNTIF(D1:D8,1)", "2"},
    {"COUNTIF(D1:D8,\"1\")", "2"},
    {"COUNTIF(D1:D8,\"0\")", "2"},
    {"COUNTIF(D1:D8,\"=22\")", "2"},
    {"COUNTIF(D1:D8,22)", "2"},
    {"COUNTIF(D1:D8,\">0\")", "2"},
    {"COUNTIF(D1:D8,\">\")", "4"},
    {"COUNTIF(D5,\">\")", "0"},
    {"COUNTIF(D1:D8,E1)", "2"},
    {"COUNTIF(D1:D8,\"\")", "1"},
    {"COUNTIF(D1:D8,\"=\")", "1"},
    {"COUNTIF(D1:D8,\"<>\")", "7"},
    {"DSUM(J1:K5,\"2010\",M1:M2)", "12"},
    {"DSUM(J1:K5,2,M1:M2)", "12"},
    {"DCOUNT(J1:K5,\"2010\",M1:M2)", "2"},
    {"DGET(J1:K5,\"2010\",N1:N2)", "3"},
    {"DSUM(J1:K5,2,O1:O2)", "12"},
    {"DSUM(J1:K5,2,P1:P2)", "7"},
    {"COUNTIF(J1:J5,\"top\")", "1"},
    // DGET passes over the matching records whose field is empty
    {"DGET(F1:G7,\"Two\",Q1:Q2)", "\"Text\""},
    {"DGET(F1:G7,\"Two\",R1:R2)", "#VALUE!"},
    {"DGET(F1:G7,\"Two\",S1:S2)", "5"},
    {"DGET(F1:G7,\"One\",Q1:Q2)", "#NUM!"},
    {"DGET(F1:G7,\"One\",S1:S2)", "\"c\""},
    // The empty text (of a formula or of a cell's own) matches none of "<=", ">=", "<", ">";
    // other texts match ">=" as they match ">"
    {"COUNTIF(D1:D8,\">=\")", "4"},
    {"COUNTIF(D1:D8,\"<=\")", "0"},
    {"COUNTIF(E2,\"<=\")", "0"},
    {"COUNTIF(E2,\">=\")", "0"},
    {"COUNTIF(E3,\"<=\")", "0"},
    {"COUNTIF(E3,\">=\")", "0"},
    {"COUNTIF(E1:E3,\"<\")", "0"},
    {"COUNTIF(E1:E3,\">\")", "0"},
};

TEST(ApplicationResults, CriteriaMatchAsTheApplicationReadsThem) {
    test::TCalcWorkbook w;
    w.Set(0, 0, 0, "criteria");
    const char* d[] = {"'1", "1", "'0", "'22", "", "abc", "0", "22"};
    for (int row = 0; row < 8; ++row) w.Set(0, 3, row, d[row]);
    w.Set(0, 4, 1, "=\"\"");
    w.Set(0, 4, 2, "'");
    const char* db[][2] = {{"Item", "2010"}, {"top hat", "5"}, {"top", "7"}, {"hat", "3"}, {"stop", "4"}};
    for (int row = 0; row < 5; ++row) {
        w.Set(0, 9, row, db[row][0]);
        w.Set(0, 10, row, db[row][1]);
    }
    w.Set(0, 12, 0, "Item");
    w.Set(0, 12, 1, "top");
    w.Set(0, 13, 0, "Item");
    w.Set(0, 13, 1, "hat");
    w.Set(0, 14, 0, "2010");
    w.Set(0, 14, 1, "'>4");
    w.Set(0, 15, 0, "Item");
    w.Set(0, 15, 1, "'=top");
    const char* one[] = {"One", "a", "a", "a", "b", "b", "c"}, *two[] = {"Two", "", "Text", "", "", "", "5"};
    for (int row = 0; row < 7; ++row) {
        w.Set(0, 5, row, one[row]);
        if (*two[row]) w.Set(0, 6, row, two[row]);
    }
    for (int c = 0; c < 3; ++c) {
        w.Set(0, 16 + c, 0, "One");
        w.Set(0, 16 + c, 1, std::string(1, char('a' + c)));
    }
    test::CompareWithApplication(w, 20, kCases, "peer_criteria.txt");
}

}  // namespace
}  // namespace xls
