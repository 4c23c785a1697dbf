// Records of merged cells, validations, hyperlinks and conditional formats built by hand:
// damaged ones fail with a message or stay as they are, odd but valid ones (a list with
// constant data behind its tokens, links with a GUID) are read from the right places and
// written back unchanged, and what would not fit into one record is split or refused.
#include <gtest/gtest.h>

#include "engine/biff/stream.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "common/record_builder.h"
#include "readwrite_support.h"

namespace xls {
namespace {

using namespace rwtest;
using namespace testcommon;
using testcommon::MessageOf;

std::vector<Rec> WrittenSheet(TTabrix2& book) {
    TMemoryStream target;
    book.WriteToStream(&target);
    std::vector<Rec> all = Records(target.Bytes()), sheet;
    int bofs = 0;
    for (const Rec& r : all) {
        if (r.id == 0x0809) ++bofs;
        if (bofs == 2) sheet.push_back(r);
    }
    return sheet;
}

std::vector<Rec> Only(const std::vector<Rec>& recs, std::initializer_list<uint16_t> ids) {
    std::vector<Rec> out;
    for (const Rec& r : recs)
        for (uint16_t id : ids)
            if (r.id == id) out.push_back(r);
    return out;
}

const Bytes kArea = Words({4, 6, 1, 2});  // rows 4..6, columns 1..2
const Bytes kDval = Cat(Cat(Words({0, 0, 0, 0, 0}), Words({0xFFFF, 0xFFFF})), Words({1, 0}));
// Four empty texts as Gnumeric writes them: a zero count and the option byte.
const Bytes kEmptyTexts(12, 0);

Bytes Dv(uint32_t options, const Bytes& formulas, const Bytes& areas) {
    Bytes d = Words({uint16_t(options), uint16_t(options >> 16)});
    d = Cat(Cat(d, kEmptyTexts), formulas);
    return Cat(d, areas);
}

TEST(SheetObjectRecords, DamagedRecordsFailWithTheirMessage) {
    const Bytes oneDv = Dv(1, Bytes{3, 0, 0, 0, 0x1E, 1, 0, 0, 0, 0, 0}, Cat(Words({1}), kArea));
    const Bytes shortDv = Dv(1, Words({9, 0, 0x011E}), {});
    const Bytes condfmt = Cat(Words({4, 1, 4, 6, 1, 2, 1}), kArea);
    const Bytes cf = Cat(Words({0x0301, 3, 0, 0, 0x003F, 0}), Bytes{0x1E, 1, 0});
    struct Case {
        const char* name;
        std::vector<Rec> records;
        const char* message;
    } cases[] = {
        {"DVAL counts more DV than follow", {{0x01B2, Cat(Bytes(kDval.begin(), kDval.end() - 4), Words({2, 0}))}, {0x01BE, oneDv}},
         "Excpected record missing: DV"},
        {"DV formula past its end", {{0x01B2, kDval}, {0x01BE, shortDv}}, "Record data is too short"},
        {"DV text with rich text flags", {{0x01B2, kDval}, {0x01BE, Cat(Words({1, 0, 1}), Bytes{0x08, 'a'})}},
         "Unhandled string in DV"},
        {"CONDFMT with two and one CF", {{0x01B0, Cat(Words({2}), Bytes(condfmt.begin() + 2, condfmt.end()))}, {0x01B1, cf}},
         "Excpected record missing: CF"},
        {"CF font block past its end", {{0x01B0, Cat(Words({1}), Bytes(condfmt.begin() + 2, condfmt.end()))},
                                        {0x01B1, Cat(Words({0x0301, 0, 0, 0, 0x0400}), Words({0}))}},
         "Record data is too short"},
    };
    for (const Case& c : cases) {
        TTabrix2 book;
        const std::string message = ReadBytes(book, OneSheet(c.records));
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    }
}

TEST(SheetObjectRecords, ListWithConstantDataReadsItsAreasAndWritesBackTheSame) {
    // {"x";"y"} as an array constant: ptgArray, then the data after the token block.
    const Bytes array = {0x60, 0, 0, 0, 0, 0, 0, 0,        // token
                         0, 1, 0,                          // one column, two rows
                         2, 1, 0, 0, 'x', 2, 1, 0, 0, 'y'};  // two strings
    const Bytes formulas = Cat(Cat(Words({8, 0}), array), Words({0, 0}));
    const Bytes dv = Dv(0x00000103, formulas, Cat(Words({1}), kArea));
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet({{0x01B2, kDval}, {0x01BE, dv}})), "");
    TDataValidations& validations = book.Sheets().GetItem(0)->Validations();
    ASSERT_EQ(validations.Count(), 1);
    const TDataValidation& v = validations.GetItem(0);
    EXPECT_EQ(v.Formula(0).Extra.size(), 13u);
    ASSERT_EQ(v.Areas.Count(), 1);
    EXPECT_EQ(v.Areas.GetItem(0).Row2, 6);
    EXPECT_EQ(v.Areas.GetItem(0).Col2, 2);
    const std::vector<Rec> out = Only(WrittenSheet(book), {0x01B2, 0x01BE});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].data, kDval);
    EXPECT_EQ(out[1].data, dv);
    // Changed, it is written from the model with the same data behind the tokens.
    validations.GetItem(0).SetValidationStyle(vsWarning);
    const std::vector<Rec> changed = Only(WrittenSheet(book), {0x01BE});
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_NE(changed[0].data, dv);
    TTabrix2 again;
    TMemoryStream target;
    book.WriteToStream(&target);
    ASSERT_EQ(ReadBytes(again, target.Bytes()), "");
    const TDataValidation& back = again.Sheets().GetItem(0)->Validations().GetItem(0);
    EXPECT_EQ(back.GetValidationStyle(), vsWarning);
    EXPECT_EQ(back.Formula(0).Extra, v.Formula(0).Extra);
    EXPECT_EQ(back.Areas.GetItem(0).Row2, 6);
}

TEST(SheetObjectRecords, LinksOfOtherShapesAndDamagedLinksStayAsTheyAre) {
    const Bytes head = Cat(Words({3, 3, 0, 0}), Bytes{0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA,
                                                   0x00, 0x4B, 0xA9, 0x0B, 2, 0, 0, 0});
    // A moniker, a location and a GUID: no workbook link.
    const Bytes guid = Cat(Cat(head, Words({0x29, 0})), Cat(Words({0, 0}), Bytes(16, 7)));
    // A URL whose length runs past the record.
    const Bytes cut = Cat(Cat(head, Words({0x03, 0})), Cat(Bytes{0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82,
                                                                0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B},
                                                          Words({0x7FFF, 0x7FFF, 'a'})));
    // A workbook link with a creation time: read, and written back raw while unchanged.
    const Bytes timed = Cat(Cat(head, Words({0x48, 0})), Cat(Words({3, 0, 'A', '1', 0}), Bytes(8, 9)));
    const Bytes tip = Cat(Words({0x0800, 3, 3, 0, 0}), Words({'t', 0}));
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet({{0x01B8, guid}, {0x01B8, cut}, {0x01B8, timed}, {0x0800, tip}})), "");
    THyperlinks& links = book.Sheets().GetItem(0)->Hyperlinks();
    ASSERT_EQ(links.Count(), 3);
    EXPECT_EQ(links.GetItem(0).HyperlinkType(), hltUnknown);
    EXPECT_EQ(links.GetItem(1).HyperlinkType(), hltUnknown);
    EXPECT_EQ(links.GetItem(2).HyperlinkType(), hltWorkbook);
    EXPECT_EQ(links.GetItem(2).GetAddress(), u"A1");
    EXPECT_EQ(links.GetItem(2).GetToolTip(), u"t");
    const std::vector<Rec> out = Only(WrittenSheet(book), {0x01B8, 0x0800});
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].data, guid);
    EXPECT_EQ(out[1].data, cut);
    EXPECT_EQ(out[2].data, timed);
    EXPECT_EQ(out[3].data, tip);
}

TEST(SheetObjectRecords, WhatDoesNotFitOneRecordIsSplitOrRefused) {
    TTabrix2 book;
    TSheet& sheet = *book.Sheets().GetItem(0);
    TDataValidation& dv = sheet.Validations().Add();
    dv.SetValidationType(vtInteger);
    dv.SetExpression1(u"1");
    TConditionalFormat& cf = sheet.ConditionalFormats().Add();
    cf.Condition(0).SetFormula(0, u"1");
    cf.Condition(0).FmtFont.SetColor(10);
    for (int i = 0; i < 2000; ++i) {
        dv.Areas.AddArea(0, 2 * i, 0, 2 * i);
        cf.Areas.AddArea(1, 2 * i, 1, 2 * i);
        sheet.MergedCells().AddArea(2, 2 * i, 3, 2 * i);
    }
    const std::vector<Rec> out = WrittenSheet(book);
    for (const Rec& r : out) EXPECT_LE(r.data.size(), 8224u) << std::hex << r.id;
    const std::vector<Rec> dvs = Only(out, {0x01BE});
    ASSERT_EQ(dvs.size(), 2u);
    EXPECT_EQ(Only(out, {0x01B2})[0].data[14], 2);
    EXPECT_EQ(Only(out, {0x01B0}).size(), 2u);
    EXPECT_EQ(Only(out, {0x01B1}).size(), 2u);
    EXPECT_EQ(Only(out, {0x00E5}).size(), 2u);
    TMemoryStream target;
    book.WriteToStream(&target);
    TTabrix2 back;
    ASSERT_EQ(ReadBytes(back, target.Bytes()), "");
    TSheet& read = *back.Sheets().GetItem(0);
    EXPECT_EQ(read.Validations().Count(), 2);
    EXPECT_EQ(read.Validations().GetItem(0).Areas.Count() + read.Validations().GetItem(1).Areas.Count(), 2000);
    EXPECT_EQ(read.ConditionalFormats().Count(), 2);
    EXPECT_EQ(read.MergedCells().Count(), 2000);

    // Texts that would not fit are refused, and nothing changes.
    THyperlink& link = sheet.Hyperlinks().Add();
    link.SetAddress(u"http://example.com/");
    EXPECT_EQ(MessageOf([&] { link.SetDescription(std::u16string(5000, u'x')); }), "Hyperlink is too long");
    EXPECT_EQ(link.GetDescription(), u"");
    EXPECT_EQ(MessageOf([&] { link.SetToolTip(std::u16string(5000, u'x')); }), "Hyperlink is too long");
    EXPECT_EQ(MessageOf([&] { dv.SetErrorMsg(std::u16string(5000, u'x')); }), "Validation does not fit into one record");
    EXPECT_EQ(dv.GetErrorMsg(), u"");
}

TEST(SheetObjectRecords, ALinkWithoutAddressIsNotWrittenAndNewConditionsNeedFormats) {
    TTabrix2 book;
    TSheet& sheet = *book.Sheets().GetItem(0);
    sheet.Hyperlinks().Add();
    TConditionalFormat& cf = sheet.ConditionalFormats().Add();
    cf.Areas.AddArea(0, 0, 0, 0);
    cf.Condition(0).SetFormula(0, u"1");
    std::vector<Rec> out = WrittenSheet(book);
    EXPECT_TRUE(Only(out, {0x01B8, 0x01B0, 0x01B1}).empty());
    cf.Condition(0).FmtFont.SetColor(10);
    out = Only(WrittenSheet(book), {0x01B1});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].data.size(), 12u + 118 + 3);
    EXPECT_EQ(out[0].data[9], 0x04);  // font block present, the new flags kept
    EXPECT_EQ(out[0].data[6], 0xFF);
}

}  // namespace
}  // namespace xls
