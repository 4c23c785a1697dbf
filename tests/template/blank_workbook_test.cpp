// The blank workbook against its documented layout, field by field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "template/blank_workbook.h"

namespace xls {
namespace {

class BlankWorkbookTest : public ::testing::Test {
protected:
    uint64_t U(size_t offset, int width) const {
        uint64_t v = 0;
        for (int i = width - 1; i >= 0; --i) v = v << 8 | file_.at(offset + i);
        return v;
    }
    static size_t Sector(size_t n) { return 512 * (n + 1); }

    std::vector<uint8_t> file_ = BlankWorkbookTemplate();
};

TEST_F(BlankWorkbookTest, IsOneFixedFileOf62976Bytes) {
    EXPECT_EQ(file_.size(), kBlankWorkbookSize);
    EXPECT_EQ(file_.size(), 62976u);
    EXPECT_EQ(BlankWorkbookTemplate(), file_);
    for (size_t i = Sector(1); i < Sector(2); ++i) ASSERT_EQ(file_[i], 0) << "free sector byte " << i;
}

TEST_F(BlankWorkbookTest, HeaderFatAndMiniFat) {
    struct Field {
        size_t offset;
        int width;
        uint64_t value;
    };
    const Field header[] = {
        {0, 8, 0xE11AB1A1E011CFD0}, {8, 8, 0}, {16, 8, 0}, {24, 2, 0x3B}, {26, 2, 3}, {28, 2, 0xFFFE},
        {30, 2, 9}, {32, 2, 6}, {34, 6, 0}, {40, 4, 0}, {44, 4, 1}, {48, 4, 120}, {52, 4, 0}, {56, 4, 4096},
        {60, 4, 2}, {64, 4, 1}, {68, 4, 0xFFFFFFFE}, {72, 4, 0}, {76, 4, 0},
    };
    for (const Field& f : header) EXPECT_EQ(U(f.offset, f.width), f.value) << "header offset " << f.offset;
    for (int i = 1; i < 109; ++i) EXPECT_EQ(U(76 + 4 * i, 4), 0xFFFFFFFFu) << "DIFAT " << i;

    auto fat = [&](int i) { return U(Sector(0) + 4 * i, 4); };
    EXPECT_EQ(fat(0), 0xFFFFFFFDu);
    EXPECT_EQ(fat(1), 0xFFFFFFFFu);
    EXPECT_EQ(fat(2), 0xFFFFFFFEu);
    for (int i = 3; i <= 5; ++i) EXPECT_EQ(fat(i), uint64_t(i + 1));
    EXPECT_EQ(fat(6), 0xFFFFFFFEu);
    for (int i = 7; i <= 118; ++i) EXPECT_EQ(fat(i), uint64_t(i + 1));
    EXPECT_EQ(fat(119), 0xFFFFFFFEu);
    EXPECT_EQ(fat(120), 121u);
    EXPECT_EQ(fat(121), 0xFFFFFFFEu);
    for (int i = 122; i < 128; ++i) EXPECT_EQ(fat(i), 0xFFFFFFFFu);

    auto miniFat = [&](int i) { return U(Sector(2) + 4 * i, 4); };
    for (int i = 0; i < 23; ++i) EXPECT_EQ(miniFat(i), uint64_t(i + 1));
    const int ends[] = {23, 25, 26, 28};
    for (int end : ends) EXPECT_EQ(miniFat(end), 0xFFFFFFFEu) << end;
    EXPECT_EQ(miniFat(24), 25u);
    EXPECT_EQ(miniFat(27), 28u);
    for (int i = 29; i < 128; ++i) EXPECT_EQ(miniFat(i), 0xFFFFFFFFu);
}

TEST_F(BlankWorkbookTest, DirectoryEntries) {
    const uint64_t none = 0xFFFFFFFF;
    struct Entry {
        std::u16string name;
        uint64_t nameLength, type, left, right, child;
        bool excel;
        uint64_t start, size;
    };
    const Entry entries[] = {
        {u"Root Entry", 22, 5, none, none, 1, true, 3, 1856},
        {u"Workbook", 18, 2, 2, 4, none, false, 0, 1534},
        {u"\u0001CompObj", 18, 2, 3, none, none, false, 24, 73},
        {u"\u0001Ole", 10, 2, none, none, none, false, 26, 20},
        {u"\u0005SummaryInformation", 40, 2, none, 5, none, false, 7, 57708},
        {u"\u0005DocumentSummaryInformation", 56, 2, none, none, none, false, 27, 116},
        {u"", 0, 0, none, none, none, false, 0xFFFFFFFE, 0},
        {u"", 0, 0, none, none, none, false, 0xFFFFFFFE, 0},
    };
    const uint8_t excelClsid[16] = {0x10, 0x08, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const Entry& e = entries[i];
        size_t base = Sector(120) + 128 * i;
        for (size_t k = 0; k < 32; ++k) EXPECT_EQ(U(base + 2 * k, 2), k < e.name.size() ? e.name[k] : 0);
        EXPECT_EQ(U(base + 64, 2), e.nameLength);
        EXPECT_EQ(U(base + 66, 1), e.type);
        EXPECT_EQ(U(base + 67, 1), 0u);
        EXPECT_EQ(U(base + 68, 4), e.left);
        EXPECT_EQ(U(base + 72, 4), e.right);
        EXPECT_EQ(U(base + 76, 4), e.child);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(file_[base + 80 + k], e.excel ? excelClsid[k] : 0);
        for (int k = 96; k < 116; ++k) EXPECT_EQ(file_[base + k], 0) << k;
        EXPECT_EQ(U(base + 116, 4), e.start);
        EXPECT_EQ(U(base + 120, 4), e.size);
        EXPECT_EQ(U(base + 124, 4), 0u);
    }
}

TEST_F(BlankWorkbookTest, WorkbookStreamRecordsStandWhereDocumented) {
    struct At {
        size_t offset;
        uint16_t id, length;
    };
    std::vector<At> records = {
        {0, 0x0809, 16},    {20, 0x00E1, 2},    {26, 0x00C1, 2},    {32, 0x00E2, 0},    {36, 0x005C, 112},
        {152, 0x0042, 2},   {158, 0x0161, 2},   {164, 0x013D, 2},   {170, 0x009C, 2},   {176, 0x0019, 2},
        {182, 0x0012, 2},   {188, 0x0013, 2},   {194, 0x01AF, 2},   {200, 0x01BC, 2},   {206, 0x0040, 2},
        {212, 0x008D, 2},   {218, 0x003D, 18},  {240, 0x0022, 2},   {246, 0x000E, 2},   {252, 0x01B7, 2},
        {258, 0x00DA, 2},   {264, 0x0031, 26},  {294, 0x0031, 26},  {324, 0x0031, 26},  {354, 0x0031, 26},
        {384, 0x041E, 12}};
    for (size_t i = 0; i < 21; ++i) records.push_back({400 + 24 * i, 0x00E0, 20});
    for (size_t i = 0; i < 6; ++i) records.push_back({904 + 8 * i, 0x0293, 4});
    const At rest[] = {
        {952, 0x0160, 2},   {958, 0x0085, 14},  {976, 0x008C, 4},   {984, 0x00EB, 90},  {1078, 0x000A, 0},
        {1082, 0x0809, 16}, {1102, 0x000C, 2},  {1108, 0x000F, 2},  {1114, 0x0011, 2},  {1120, 0x0010, 8},
        {1132, 0x005F, 2},  {1138, 0x0080, 8},  {1150, 0x0225, 4},  {1158, 0x0081, 2},  {1164, 0x002A, 2},
        {1170, 0x002B, 2},  {1176, 0x0082, 2},  {1182, 0x0014, 36}, {1222, 0x0015, 41}, {1267, 0x0083, 2},
        {1273, 0x0084, 2},  {1279, 0x0026, 8},  {1291, 0x0027, 8},  {1303, 0x0028, 8},  {1315, 0x0029, 8},
        {1327, 0x00A1, 34}, {1365, 0x0055, 2},  {1371, 0x007D, 12}, {1387, 0x0200, 14}, {1405, 0x00EC, 80},
        {1489, 0x023E, 18}, {1511, 0x001D, 15}, {1530, 0x000A, 0}};
    records.insert(records.end(), std::begin(rest), std::end(rest));

    const size_t stream = Sector(3);  // the Workbook stream opens the mini stream
    size_t offset = 0;
    for (const At& r : records) {
        EXPECT_EQ(offset, r.offset);
        EXPECT_EQ(U(stream + offset, 2), r.id) << r.offset;
        EXPECT_EQ(U(stream + offset + 2, 2), r.length) << r.offset;
        offset += 4 + U(stream + offset + 2, 2);
    }
    EXPECT_EQ(offset, 1534u);

    auto body = [&](size_t recordOffset, size_t at, int width) { return U(stream + recordOffset + 4 + at, width); };
    EXPECT_EQ(body(0, 0, 2), 0x0600u);
    EXPECT_EQ(body(0, 4, 2), 3515u);
    EXPECT_EQ(body(1082, 2, 2), 0x0010u);
    EXPECT_EQ(body(958, 0, 4), 1082u);                     // BOUNDSHEET: where the sheet starts
    EXPECT_EQ(body(264, 11, 4), 0x0500EE02u);  // FONT: family 2, charset 238, name length 5
    EXPECT_EQ(body(294, 11, 1), 0u);                       // the other fonts: family 0
    EXPECT_EQ(body(1120, 0, 8), 0x3F50624DD2F1A9FCu);      // DELTA 0.001
    EXPECT_EQ(body(1279, 0, 8), 0x3FE9333333333333u);      // left margin 0.7875
    EXPECT_EQ(body(1303, 0, 8), 0x3FF0D82D82D82D83u);      // top margin
    EXPECT_EQ(body(1327, 16, 8), 0x3FE9333333333333u);     // SETUP header margin
    EXPECT_EQ(body(1371, 2, 2), 256u);                     // COLINFO last column
    EXPECT_EQ(body(1489, 0, 2), 0x06B6u);                  // WINDOW2 options
    EXPECT_EQ(body(400 + 24 * 15, 4, 2), 0x0001u);         // XF 15: the cell XF
    EXPECT_EQ(body(400 + 24 * 20, 2, 2), 9u);              // XF 20: percent
    EXPECT_EQ(body(904 + 8 * 5, 0, 4), 0xFF058014u);       // STYLE Percent: XF 20, id 5
}

TEST_F(BlankWorkbookTest, CompObjOleAndPropertySets) {
    const size_t mini = Sector(3);
    const size_t compObj = mini + 24 * 64, ole = mini + 26 * 64, document = mini + 27 * 64;
    EXPECT_EQ(U(compObj + 28, 4), 27u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file_[compObj + 32])), "Microsoft Excel 97-Tabelle");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file_[compObj + 63])), "Biff8");
    EXPECT_EQ(U(compObj + 69, 4), 0u);
    EXPECT_EQ(U(ole, 4), 0x02000001u);
    EXPECT_EQ(U(document + 44, 4), 68u);
    EXPECT_EQ(U(document + 64, 4), 92u);
    EXPECT_EQ(U(document + 68 + 20, 2), 0xFDE9u);
    EXPECT_EQ(U(document + 92 + 20, 2), 0xFDE9u);

    const size_t summary = Sector(7);
    EXPECT_EQ(U(summary + 48, 4), 57660u);
    EXPECT_EQ(U(summary + 52, 4), 7u);
    const uint64_t pairs[][2] = {{1, 64}, {9, 72}, {10, 84}, {11, 96}, {12, 108}, {13, 120}, {17, 132}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(U(summary + 56 + 8 * i, 4), pairs[i][0]);
        EXPECT_EQ(U(summary + 60 + 8 * i, 4), pairs[i][1]);
    }
    const size_t dib = summary + 48 + 132 + 16;
    EXPECT_EQ(U(dib + 4, 4), 118u);
    EXPECT_EQ(U(dib + 8, 4), 160u);
    EXPECT_EQ(U(dib + 20, 4), 56960u);
    EXPECT_EQ(U(dib + 40 + 353, 3), 0x0000FFu);  // last white byte, then the row's 2 padding bytes
    EXPECT_EQ(U(summary + 57708 - 512, 4), 0u);
}

}  // namespace
}  // namespace xls
