#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "excel_server/formula_text.h"

namespace xls::excel {
namespace {

TEST(JoinSheetAreas, AnAreaWhoseCornersNameOneSheetBecomesOneThreeDArea) {
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"MATCH(A4,Sheet1!B1:Sheet1!B65536,0)", u"MATCH(A4,Sheet1!B1:B65536,0)"},
        {u"MATCH(A4,sheet1!$B$1:SHEET1!$B$65536,0)", u"MATCH(A4,sheet1!$B$1:$B$65536,0)"},
        {u"SUM('My Sheet'!A1:'My Sheet'!C3)", u"SUM('My Sheet'!A1:C3)"},
        {u"SUM('It''s'!A1:'It''s'!C3)", u"SUM('It''s'!A1:C3)"},
        {u"SUM(Sheet1!A1:B2)", u"SUM(Sheet1!A1:B2)"},
        {u"SUM(Sheet1!A1:Sheet2!B2)", u"SUM(Sheet1!A1:Sheet2!B2)"},  // two sheets: the encoder judges
        {u"\"Sheet1!A1:Sheet1!B2\"&A1", u"\"Sheet1!A1:Sheet1!B2\"&A1"},
        {u"A1:B2", u"A1:B2"},
        {u":Sheet1!A1", u":Sheet1!A1"},
        {u"'!A1:'!A2", u"'!A1:'!A2"},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinSheetAreas(c.in), c.out) << WideToUtf8(c.in);
}

}  // namespace
}  // namespace xls::excel
