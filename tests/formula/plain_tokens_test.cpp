// BIFF2 and BIFF3 formulas carried into BIFF4's token layout: the widened fields, the jumps
// of IF and CHOOSE and the lengths of memory tokens counted anew over them, and the tokens
// that have no BIFF4 form known or were not read as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/formula/plain_tokens.h"
#include "platform/exception.h"

namespace xls {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(PlainTokens, WidenedToBiff4WithTheirJumpsCountedAnew) {
    struct Case {
        const char* what;
        TExcelVersion from;
        Bytes tokens;
        int length;  // of the tokens proper; the rest of tokens is array constants
        Bytes expected;
        int expectedLength;
    };
    const Bytes a1 = {0x44, 0x00, 0xC0, 0x00};
    const Case cases[] = {
        // IF(A1>0,10,20): the attribute's data and the function id grow by a byte, and the
        // jumps over them by as much.
        {"BIFF2 IF", xvExcel21,
         Cat({a1, {0x1E, 0, 0, 0x0D, 0x19, 0x02, 6, 0x1E, 10, 0, 0x19, 0x08, 8, 0x1E, 20, 0, 0x19, 0x08, 2, 0x42, 3, 1}}),
         26,
         Cat({a1, {0x1E, 0, 0, 0x0D, 0x19, 0x02, 7, 0, 0x1E, 10, 0, 0x19, 0x08, 10, 0, 0x1E, 20, 0, 0x19, 0x08, 3, 0,
                   0x42, 3, 1, 0}}),
         30},
        // CHOOSE(2,10,20) of BIFF3: the jump table stays, the jumps past the function grow.
        {"BIFF3 CHOOSE", xvExcel30,
         {0x1E, 2, 0, 0x19, 0x04, 2, 0, 6, 0, 13, 0, 20, 0, 0x1E, 10, 0, 0x19, 0x08, 9, 0, 0x1E, 20, 0, 0x19, 0x08, 2,
          0, 0x42, 3, 100},
         30,
         {0x1E, 2, 0, 0x19, 0x04, 2, 0, 6, 0, 13, 0, 20, 0, 0x1E, 10, 0, 0x19, 0x08, 10, 0, 0x1E, 20, 0, 0x19, 0x08, 3,
          0, 0x42, 3, 100, 0},
         31},
        // CHOOSE(1,A1) of BIFF2: a jump table of one-byte offsets becomes one of two bytes.
        {"BIFF2 CHOOSE", xvExcel21,
         Cat({{0x1E, 1, 0, 0x19, 0x04, 1, 2, 9}, a1, {0x19, 0x08, 2, 0x42, 2, 100}}), 18,
         Cat({{0x1E, 1, 0, 0x19, 0x04, 1, 0, 4, 0, 12, 0}, a1, {0x19, 0x08, 3, 0, 0x42, 2, 100, 0}}), 23},
        // The same with the count and the offsets in words, as BIFF2 writers give them too.
        {"BIFF2 CHOOSE of words", xvExcel21,
         Cat({{0x1E, 1, 0, 0x19, 0x04, 1, 0, 4, 0, 11, 0}, a1, {0x19, 0x08, 2, 0x42, 2, 100}}), 21,
         Cat({{0x1E, 1, 0, 0x19, 0x04, 1, 0, 4, 0, 12, 0}, a1, {0x19, 0x08, 3, 0, 0x42, 2, 100, 0}}), 23},
        // A memory token's sub-expression holding a function: its length, a byte or a word,
        // grows with it.
        {"BIFF2 memory function", xvExcel21, {0x29, 5, 0x1E, 1, 0, 0x41, 26, 0x42, 1, 4}, 10,
         {0x29, 6, 0, 0x1E, 1, 0, 0x41, 26, 0, 0x42, 1, 4, 0}, 13},
        {"BIFF2 memory function of a word", xvExcel21, {0x29, 5, 0, 0x1E, 1, 0, 0x41, 26, 0x42, 1, 4}, 11,
         {0x29, 6, 0, 0x1E, 1, 0, 0x41, 26, 0, 0x42, 1, 4, 0}, 13},
        // Name, array member and array tokens take BIFF4's longer fields; the array's
        // constants after the tokens stay as they are.
        {"BIFF2 name, member, array", xvExcel21,
         {0x23, 2, 0, 0, 0, 0, 0, 0, 0x01, 5, 0, 3, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}, 19,
         {0x23, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 5, 0, 3, 0, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}, 24},
        // A writer's padding after the tokens goes.
        {"BIFF3 padding", xvExcel30, {0x1E, 1, 0, 0, 0, 0}, 6, {0x1E, 1, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int length = -1;
        const Bytes out = PlainTokensToBiff4(c.from, c.tokens.data(), c.length, int(c.tokens.size()), length);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(length, c.expectedLength);
    }
}

TEST(PlainTokens, TokensWithNoBiff4FormAreRefusedNamingThem) {
    struct Case {
        TExcelVersion from;
        Bytes tokens;
        const char* message;
    };
    const Case cases[] = {
        // =[Other]Sheet!A1 of BIFF2.
        {xvExcel21, {0x1A, 0, 0, 0, 0, 1, 0, 0, 0x44, 0, 0xC0, 0, 0x1B, 0, 0, 0},
         "The Excel 2.1 token 1A of a reference to another file has no Excel 4.0 form known here"},
        {xvExcel21, {0x26, 0, 0, 0, 0, 0x44, 0, 0xC0, 0}, "The Excel 2.1 memory token 26 has no Excel 4.0 form known here"},
        // A function token cut short: a damaged formula's.
        {xvExcel30, {0x1E, 1, 0, 0x42, 1}, "damaged"},
        // Tokens not read as written: more after a 0; CHOOSE's jump into a token.
        {xvExcel30, {0x1E, 1, 0, 0, 0x1E, 2, 0, 0x03}, "The formula's tokens end at byte 3 of its 8"},
        {xvExcel21, {0x1E, 1, 0, 0x19, 0x04, 1, 2, 8, 0x44, 0, 0xC0, 0, 0x19, 0x08, 2, 0x42, 2, 100},
         "A jump of the formula leads to byte 14, inside a token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        int length = 0;
        try {
            PlainTokensToBiff4(c.from, c.tokens.data(), int(c.tokens.size()), int(c.tokens.size()), length);
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
    }
}

}  // namespace
}  // namespace xls
