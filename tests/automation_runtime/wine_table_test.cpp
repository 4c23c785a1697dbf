// Our variant conversion against the table that wine's own VariantChangeTypeEx printed
// (tests/fixtures/automation, made by make_variant_table.sh).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>

#include "automation_runtime/variant_table_support.h"
#include "platform/automation/variant_conversion.h"
#include "platform/locale_settings.h"

namespace xls::testing {
namespace {

struct Row {
    std::string locale, source, target, result;
};

std::vector<Row> WineRows() {
    std::ifstream in(std::string(ORV2_FIXTURES) + "/automation/variant_table_wine.txt");
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Row row;
        std::getline(fields, row.locale, '\t');
        std::getline(fields, row.source, '\t');
        std::getline(fields, row.target, '\t');
        std::getline(fields, row.result);
        rows.push_back(row);
    }
    return rows;
}

VARTYPE TargetType(const std::string& name) {
    static const std::map<std::string, VARTYPE> types = {
        {"I2", VT_I2},     {"I4", VT_I4},     {"R8", VT_R8},       {"DATE", VT_DATE},
        {"BSTR", VT_BSTR}, {"BOOL", VT_BOOL}, {"ERROR", VT_ERROR}, {"DISPATCH", VT_DISPATCH},
    };
    return types.at(name);
}

// Where we answer otherwise than wine, on purpose; the answer we give, or nothing.
std::optional<std::string> KnownDifference(const Row& row) {
    // A time that rounds to the next midnight shows that day, as the cell reads of the
    // host interface count it; wine shows midnight of day 0.
    if (row.source.starts_with("DATE:0.9999") && row.target == "BSTR")
        return row.locale == "041A" ? "ok BSTR:31. 12. 1899." : "ok BSTR:12/31/1899";
    // Texts are not read as dates: nothing of the host interface converts a text to a date.
    if ((row.source.starts_with("BSTR:") || row.source.starts_with("BYREF_VARIANT:BSTR:")) && row.target == "DATE" &&
        row.result.starts_with("ok "))
        return "hr 0x80020005";
    // Wine leaves the point of an exponent form unlocalised; the locale's separator is used
    // throughout here.
    if (row.locale == "041A" && row.result.starts_with("ok BSTR:") && row.result.find('E') != std::string::npos &&
        row.result.find('.') != std::string::npos) {
        std::string ours = row.result;
        ours[ours.find('.')] = ',';
        return ours;
    }
    return std::nullopt;
}

TEST(WineVariantTable, EveryConversionAgreesWithWineOrIsAKnownDifference) {
    std::vector<Row> rows = WineRows();
    ASSERT_GT(rows.size(), 1000u);
    int differences = 0;
    for (const Row& row : rows) {
        SetLocale(row.locale == "041A" ? CroatianLocale() : LocaleSettings());
        TableSource source = ParseSource(row.source);
        Variant out;
        HRESULT hr = VariantChangeTypeEx(&out, &source.value, LOCALE_USER_DEFAULT, 0, TargetType(row.target));
        std::string ours = ResultOf(hr, out);
        std::optional<std::string> known = KnownDifference(row);
        std::string expected = known ? *known : row.result;
        if (known) ++differences;
        EXPECT_EQ(ours, expected) << row.locale << " " << row.source << " -> " << row.target << " (wine: " << row.result
                                  << ")";
    }
    ResetLocale();
    EXPECT_EQ(differences, 19);  // each one explained in KnownDifference
}

}  // namespace
}  // namespace xls::testing
