/*
 * Checks CheckDefinedName on names the spreadsheet application accepts and refuses. Accepted names
 * start with a letter, underscore or backslash, may hold dots and non-ASCII letters, and run to
 * 255 characters. Refused are cell references in A1 or R1C1 form in any case, and names with
 * spaces, punctuation or a leading digit or dot; the message quotes the name.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/test_common.h"
#include "host/range_definition.h"
#include "platform/codepage.h"

namespace xls {
namespace {

// Defined names as the spreadsheet application takes them, which both libraries check
// before a name is added.
TEST(DefinedNames, TakenAsTheApplicationTakesThem) {
    for (const char* name : {"Total", "_x", "\\pad", "a.b_c", "Sales2024", "ABCD1", "XFE1", "A0", "RC2x", "R1C1x",
                             "Rate", "cost.", "Print_Titles", "A1B"})
        EXPECT_EQ(testcommon::MessageOf([&] { CheckDefinedName(Utf8ToWide(name)); }), "(no exception)") << name;
    EXPECT_EQ(testcommon::MessageOf([] { CheckDefinedName(u"Gr\u00F6\u00DFe"); }), "(no exception)");
    EXPECT_EQ(testcommon::MessageOf([] { CheckDefinedName(std::u16string(255, u'n')); }), "(no exception)");

    for (const char* name : {"", "1abc", ".x", "a b", "a-b", "a!b", "a$", "A1", "b12", "IV65536", "XFD1048576", "r1c1",
                             "R", "c", "RC", "R2", "C3", "R1C", "RC1", "abc\\d", "A1:B2", "'x'"})
        EXPECT_EQ(testcommon::MessageOf([&] { CheckDefinedName(Utf8ToWide(name)); }),
                  std::string("Invalid name: \"") + name + "\"")
            << name;
    // One character more than 255 is refused.
    EXPECT_NE(testcommon::MessageOf([] { CheckDefinedName(std::u16string(256, u'n')); }), "(no exception)");
}

}  // namespace
}  // namespace xls
