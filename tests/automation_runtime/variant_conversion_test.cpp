#include <gtest/gtest.h>

#include <string>

#include "automation_runtime/variant_table_support.h"
#include "platform/automation/bstr.h"
#include "platform/automation/variant_conversion.h"
#include "platform/locale_settings.h"

namespace xls::testing {
namespace {

struct Case {
    const char* source;
    VARTYPE target;
    const char* us;  // under the US-English settings
    const char* hr;  // under the Croatian settings
};

// The conversions the host interface makes of cell values (to text, double, integer,
// boolean) and of member results, with rounding, overflow and mismatch.
const Case kCases[] = {
    {"EMPTY", VT_BSTR, "ok BSTR:", "ok BSTR:"},
    {"EMPTY", VT_R8, "ok R8:0", "ok R8:0"},
    {"EMPTY", VT_I4, "ok I4:0", "ok I4:0"},
    {"EMPTY", VT_BOOL, "ok BOOL:0", "ok BOOL:0"},
    {"R8:1.5", VT_BSTR, "ok BSTR:1.5", "ok BSTR:1,5"},
    {"R8:0.33333333333333331", VT_BSTR, "ok BSTR:0.333333333333333", "ok BSTR:0,333333333333333"},
    {"R8:1e+20", VT_BSTR, "ok BSTR:1E+20", "ok BSTR:1E+20"},
    {"R8:1.0000000000000001e-05", VT_BSTR, "ok BSTR:1E-05", "ok BSTR:1E-05"},
    {"R8:-0", VT_BSTR, "ok BSTR:0", "ok BSTR:0"},
    {"R8:2.5", VT_I4, "ok I4:2", "ok I4:2"},  // halves go to the even neighbour
    {"R8:-2.5", VT_I4, "ok I4:-2", "ok I4:-2"},
    {"R8:1.5", VT_I4, "ok I4:2", "ok I4:2"},
    {"R8:2147483647.5", VT_I4, "hr 0x8002000A", "hr 0x8002000A"},
    {"R8:-2147483648.5", VT_I4, "ok I4:-2147483648", "ok I4:-2147483648"},
    {"R8:32767.5", VT_I2, "hr 0x8002000A", "hr 0x8002000A"},
    {"I4:70000", VT_I2, "hr 0x8002000A", "hr 0x8002000A"},
    {"R8:5", VT_BOOL, "ok BOOL:-1", "ok BOOL:-1"},
    {"BOOL:-1", VT_BSTR, "ok BSTR:-1", "ok BSTR:-1"},  // no flags: a boolean reads as its number
    {"BOOL:-1", VT_R8, "ok R8:-1", "ok R8:-1"},
    {"DATE:44927.5", VT_BSTR, "ok BSTR:1/1/2023 12:00:00 PM", "ok BSTR:01. 01. 2023. 12:00:00"},
    {"DATE:0.5", VT_BSTR, "ok BSTR:12:00:00 PM", "ok BSTR:12:00:00"},
    {"DATE:44927", VT_BSTR, "ok BSTR:1/1/2023", "ok BSTR:01. 01. 2023."},
    {"DATE:-1.25", VT_BSTR, "ok BSTR:12/29/1899 6:00:00 AM", "ok BSTR:29. 12. 1899. 06:00:00"},
    {"DATE:44927.5", VT_R8, "ok R8:44927.5", "ok R8:44927.5"},
    {"BSTR:1.5", VT_R8, "ok R8:1.5", "ok R8:15"},  // the point separates thousands in Croatian
    {"BSTR:1,5", VT_R8, "ok R8:15", "ok R8:1.5"},
    {"BSTR: 5 ", VT_I4, "ok I4:5", "ok I4:5"},
    {"BSTR:2.5", VT_I4, "ok I4:2", "ok I4:25"},
    {"BSTR:(4)", VT_I4, "ok I4:-4", "ok I4:-4"},
    {"BSTR:3-", VT_I4, "ok I4:-3", "ok I4:-3"},
    {"BSTR:$5", VT_R8, "ok R8:5", "hr 0x80020005"},
    {"BSTR:&H10", VT_I4, "ok I4:16", "ok I4:16"},
    {"BSTR:1e3", VT_R8, "ok R8:1000", "ok R8:1000"},
    {"BSTR:abc", VT_R8, "hr 0x80020005", "hr 0x80020005"},
    {"BSTR:", VT_R8, "hr 0x80020005", "hr 0x80020005"},
    {"BSTR:", VT_BOOL, "hr 0x80020005", "hr 0x80020005"},
    {"BSTR:2147483648", VT_I4, "hr 0x8002000A", "hr 0x8002000A"},
    {"BSTR:1e400", VT_R8, "hr 0x8002000A", "hr 0x8002000A"},
    {"BSTR:True", VT_BOOL, "ok BOOL:-1", "ok BOOL:-1"},
    {"BSTR:false", VT_BOOL, "ok BOOL:0", "ok BOOL:0"},
    {"BSTR:yes", VT_BOOL, "hr 0x80020005", "hr 0x80020005"},
    {"BSTR:\\u010D", VT_BSTR, "ok BSTR:\\u010D", "ok BSTR:\\u010D"},
    {"ERROR:0x800A07FA", VT_R8, "hr 0x80020005", "hr 0x80020005"},
    {"ERROR:0x800A07FA", VT_BSTR, "hr 0x80020005", "hr 0x80020005"},
    {"NULL", VT_BSTR, "hr 0x80020005", "hr 0x80020005"},
    // An object (a cell's range) converts through its default value.
    {"DISPATCH:R8:2.5", VT_BSTR, "ok BSTR:2.5", "ok BSTR:2,5"},
    {"DISPATCH:BSTR:abc", VT_R8, "hr 0x80020005", "hr 0x80020005"},
    {"DISPATCH:EMPTY", VT_I4, "ok I4:0", "ok I4:0"},
    {"DISPATCH:R8:70000", VT_I4, "ok I4:70000", "ok I4:70000"},
    {"DISPATCH:R8:3000000000", VT_I4, "hr 0x8002000A", "hr 0x8002000A"},
    {"DISPATCH:BOOL:-1", VT_BOOL, "ok BOOL:-1", "ok BOOL:-1"},
    {"DISPATCH:fail", VT_R8, "hr 0x80020005", "hr 0x80020005"},
    {"DISPATCH:null", VT_R8, "hr 0x80020008", "hr 0x80020008"},
    {"BYREF_I4:7", VT_BSTR, "ok BSTR:7", "ok BSTR:7"},
    {"BYREF_VARIANT:BSTR:3,5", VT_R8, "ok R8:35", "ok R8:3.5"},
};

TEST(VariantChangeTypeEx, ConvertsByTheRulesOfTheUserLocale) {
    for (bool croatian : {false, true}) {
        SetLocale(croatian ? CroatianLocale() : LocaleSettings());
        for (const Case& c : kCases) {
            TableSource source = ParseSource(c.source);
            Variant out;
            HRESULT hr = VariantChangeTypeEx(&out, &source.value, LOCALE_USER_DEFAULT, 0, c.target);
            EXPECT_EQ(ResultOf(hr, out), croatian ? c.hr : c.us) << c.source << " to " << c.target;
        }
    }
    ResetLocale();
}

TEST(VariantChangeTypeEx, FixedLocalesIgnoreTheUserSettingsAndFailuresLeaveTheTargetAlone) {
    SetLocale(CroatianLocale());
    Variant source = Variant::R8(1.5), out;
    ASSERT_EQ(VariantChangeTypeEx(&out, &source, LOCALE_EN_US, 0, VT_BSTR), S_OK);
    EXPECT_EQ(BstrText(out.bstrVal), u"1.5");
    ASSERT_EQ(VariantChangeTypeEx(&out, &source, LOCALE_HR_HR, 0, VT_BSTR), S_OK);
    EXPECT_EQ(BstrText(out.bstrVal), u"1,5");
    ResetLocale();

    Variant text = Variant::Text(u"abc");
    EXPECT_EQ(VariantChangeTypeEx(&out, &text, LOCALE_USER_DEFAULT, 0, VT_R8), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(BstrText(out.bstrVal), u"1,5");

    // In place: the source is the target.
    Variant value = Variant::Text(u"42");
    ASSERT_EQ(VariantChangeTypeEx(&value, &value, LOCALE_USER_DEFAULT, 0, VT_I4), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 42);

    EXPECT_EQ(VariantChangeTypeEx(&out, &value, LOCALE_USER_DEFAULT, 1, VT_BSTR), E_INVALIDARG);
    EXPECT_EQ(VariantChangeTypeEx(&out, &value, LOCALE_USER_DEFAULT, 0, 77), DISP_E_BADVARTYPE);
    Variant bad;
    bad.vt = 99;
    EXPECT_EQ(VariantChangeTypeEx(&out, &bad, LOCALE_USER_DEFAULT, 0, VT_I4), DISP_E_BADVARTYPE);
    bad.vt = VT_EMPTY;
}

TEST(Bstr, IsLengthPrefixedAndKeepsEmbeddedNulsAndItsLength) {
    const char16_t chars[] = {u'a', 0, u'b'};
    BSTR text = SysAllocStringLen(chars, 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(text)[-1], 6u);
    EXPECT_EQ(text[3], 0);
    EXPECT_EQ(BstrText(text), std::u16string(chars, 3));
    SysFreeString(text);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFF), nullptr);
    BSTR empty = SysAllocString(nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}

}  // namespace
}  // namespace xls::testing
