// Name and external-reference records of corpus workbooks, read and written back: the
// records we write carry the same data, and the names are those xlrd reports.
#include <gtest/gtest.h>

#include "engine/formula/encoder.h"
#include "engine/formula/external_names.h"
#include "engine/formula/internal_names.h"
#include "engine/biff/record_bytes.h"
#include "formula/names_support.h"
#include "platform/exception.h"

namespace xls {
namespace {

using test::TFixtureRecord;

// Hands records to the lists as the workbook reader does (XCT takes the CRNs after it).
void Feed(const std::vector<TFixtureRecord>& records, TExternalNames& ext, TInternalNames& names) {
    for (size_t i = 0; i < records.size(); ++i) {
        const TFixtureRecord& r = records[i];
        const uint8_t* d = r.Data.data();
        switch (r.Id) {
            case BIFFRECID_SUPBOOK: ext.AddSupBook(d, r.Data.size()); break;
            case BIFFRECID_EXTERNNAME: ext.AddExtName(d, r.Data.size()); break;
            case BIFFRECID_EXTERNSHEET: ext.ReadExternSheet(d, r.Data.size()); break;
            case BIFFRECID_NAME: names.ReadName(d, r.Data.size()); break;
            case BIFFRECID_XCT: {
                int count = GetU16(d);
                if (count >= 0xF000) count = 0x10000 - count;
                const int sheet = GetU16(d + 2);
                ext.AddXCT(sheet);
                for (int k = 0; k < count; ++k) {
                    ASSERT_LT(i + 1, records.size());
                    ASSERT_EQ(records[i + 1].Id, BIFFRECID_CRN);
                    ++i;
                    ext.AddCRN(sheet, records[i].Data.data(), records[i].Data.size());
                }
                break;
            }
            default: FAIL() << "unexpected record " << r.Id;
        }
    }
}

class CorpusNames : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusNames, RecordsRoundTripWithTheSameData) {
    const auto records = test::LoadRecordFixture(GetParam());
    TEncodeFormula encoder;
    TExternalNames ext;
    TInternalNames names(&encoder);
    Feed(records, ext, names);
    test::TRecordCollector out;
    ext.WriteRecords(out.Writer());
    names.WriteRecords(out.Writer());
    ASSERT_EQ(out.Records.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(out.Records[i].Id, records[i].Id) << "record " << i;
        EXPECT_EQ(test::Hex(out.Records[i].Data), test::Hex(records[i].Data)) << "record " << i;
    }
}

TEST_P(CorpusNames, NamesScopesAndAreasAsXlrdReportsThem) {
    const auto records = test::LoadRecordFixture(GetParam());
    const auto expected = test::LoadXlrdNames(GetParam());
    TEncodeFormula encoder;
    TExternalNames ext;
    TInternalNames names(&encoder);
    Feed(records, ext, names);
    if (expected.empty()) GTEST_SKIP() << "xlrd refuses this file";
    ASSERT_EQ(names.Count(), int(expected.size()));
    for (const test::TXlrdName& x : expected) {
        const TInternalName* n = names.GetItem(x.Index);
        EXPECT_EQ(n->GetName(), x.Name) << x.Index;
        EXPECT_EQ(int(n->SheetIndex) - 1, x.Scope) << x.Index;
        EXPECT_EQ(n->IsBuiltIn(), x.BuiltIn) << x.Index;
        if (!x.HasArea || !n->IsArea3D()) continue;
        EXPECT_EQ(ext.SheetIndexOf(n->GetExtSheetIndex()), x.Sheet) << x.Index;
        EXPECT_EQ(n->GetRow1(), x.Row1) << x.Index;
        EXPECT_EQ(n->GetRow2() + 1, x.Row2) << x.Index;
        EXPECT_EQ(n->GetCol1(), x.Col1) << x.Index;
        EXPECT_EQ((GetU16(&n->Definition[9]) & 0x3FFF) + 1, x.Col2) << x.Index;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CorpusNames,
                         ::testing::Values("namesdemo.xls", "invalid_formula.xls", "issue20.xls",
                                           "formula_stress_test.xls",
                                           "defined_names_unicode.xls", "named_ranges_2011.xls",
                                           "AutoFilter.xls", "internal_link.xls"),
                         [](const auto& info) {
                             std::string s = info.param;
                             for (char& c : s)
                                 if (!isalnum(uint8_t(c))) c = '_';
                             return s;
                         });

}  // namespace
}  // namespace xls
