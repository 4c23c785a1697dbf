#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "automation_runtime/variant_table_support.h"
#include "platform/automation/bstr.h"
#include "platform/automation/com_ptr.h"
#include "platform/automation/dispatch_call.h"
#include "platform/automation/dispatch_object.h"
#include "platform/exception.h"

namespace xls::testing {
namespace {

enum : DISPID { kValue = 0, kSub = 1, kJoin = 2, kFail = 3, kThrowStd = 4, kThrowOther = 5, kTwice = 6, kName = 7 };

// A small server object: Sub(a, [b = 10]) = a - b shows the argument order, Join(text,
// number, object) reads through references, Value and Name are properties.
class Calculator : public DispatchObject {
public:
    int32_t value = 0;
    std::u16string name = u"calc";

protected:
    std::span<const Member> Members() const override {
        static const Member members[] = {{u"Value", kValue, kGet | kPut}, {u"Sub", kSub, kMethod},
                                         {u"Join", kJoin, kMethod},       {u"Fail", kFail, kMethod},
                                         {u"ThrowStd", kThrowStd, kMethod}, {u"ThrowOther", kThrowOther, kMethod},
                                         {u"Twice", kTwice, kMethod},     {u"Name", kName, kGet | kPut}};
        return members;
    }
    std::u16string Source() const override { return u"Calculator"; }
    Variant Call(DISPID id, const DispatchArgs& args) override {
        switch (id) {
            case kValue:
                args.ExpectCount(0, 0);
                if (args.IsPut()) {
                    value = args.PutInt();
                    return Variant();
                }
                return Variant::I4(value);
            case kName:
                if (args.IsPut()) {
                    name = args.PutText();
                    return Variant();
                }
                return Variant::Text(name);
            case kSub:
                args.ExpectCount(1, 2);
                return Variant::I4(args.Int(0) - (args.Has(1) ? args.Int(1) : 10));
            case kJoin: {
                args.ExpectCount(3, 3);
                std::u16string text = args.Text(0) + u"/" + args.Text(1) + u"/";
                IDispatch* object = args.Object(2);
                return Variant::Text(text + (object == this ? u"self" : u"other"));
            }
            case kFail: throw Exception("Cell out of range.  ");
            case kThrowStd: throw std::runtime_error("broken");
            case kThrowOther: throw 42;
            case kTwice: return Variant::R8(args.Double(0) * 2);
        }
        throw DispatchError{DISP_E_MEMBERNOTFOUND};
    }
};

struct Call {
    std::vector<Variant> args;  // first to last
    HRESULT hr = S_OK;
    Variant result;
    EXCEPINFO info{};
    unsigned argErr = 99;
};

// Invokes with rgvarg built last first, as a caller must, and a named put when asked.
void Invoke(IDispatch* object, DISPID id, WORD flags, Call& call, bool namedPut = false) {
    std::vector<VARIANT> reversed(call.args.rbegin(), call.args.rend());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params = {reversed.data(), namedPut ? &putId : nullptr, static_cast<unsigned>(reversed.size()),
                         namedPut ? 1u : 0u};
    call.hr = object->Invoke(id, IID_NULL, 0, flags, &params, &call.result, &call.info, &call.argErr);
}

TEST(DispatchObject, NamesAreFoundWithoutRegardToLetterCase) {
    ComPtr<Calculator> calc(new Calculator);
    for (const char16_t* name : {u"sub", u"SUB", u"Sub", u"sUb"}) {
        DISPID id = -99;
        EXPECT_EQ(calc->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
        EXPECT_EQ(id, kSub);
    }
    const char16_t* unknown = u"Subtract";
    DISPID id = 5;
    EXPECT_EQ(calc->GetIDsOfNames(IID_NULL, &unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    const char16_t* withParameter[] = {u"Sub", u"a"};
    DISPID ids[2];
    EXPECT_EQ(calc->GetIDsOfNames(IID_NULL, withParameter, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], kSub);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST(DispatchObject, ArgumentsArriveFirstToLastWhateverTheirFormAndOmittedOnesTakeTheirDefault) {
    ComPtr<Calculator> calc(new Calculator);
    int32_t ten = 10;
    double three = 3;
    BSTR seven = NewBstr(u"7");
    Variant omitted = Variant::Omitted();
    SCODE notFound = DISP_E_PARAMNOTFOUND;
    struct Case {
        std::vector<Variant> args;
        int32_t expected;
    };
    std::vector<Case> cases;
    cases.push_back({{Variant::I4(10), Variant::I4(3)}, 7});
    cases.push_back({{Variant::I2(10), Variant::R8(3)}, 7});
    cases.push_back({{Variant::ByRef(VT_I4, &ten), Variant::ByRef(VT_R8, &three)}, 7});
    cases.push_back({{Variant::ByRef(VT_BSTR, &seven), Variant::Text(u"2")}, 5});
    cases.push_back({{Variant::I4(30)}, 20});
    cases.push_back({{Variant::I4(30), Variant::Omitted()}, 20});
    cases.push_back({{Variant::I4(30), Variant::ByRef(VT_VARIANT, &omitted)}, 20});
    cases.push_back({{Variant::I4(30), Variant::ByRef(VT_ERROR, &notFound)}, 20});
    cases.push_back({{Variant::Bool(true), Variant::Date(1.5)}, -3});
    for (Case& c : cases) {
        Call call;
        call.args = std::move(c.args);
        Invoke(calc.Get(), kSub, DISPATCH_METHOD | DISPATCH_PROPERTYGET, call);
        ASSERT_EQ(call.hr, S_OK);
        EXPECT_EQ(Describe(call.result), "I4:" + std::to_string(c.expected));
    }
    SysFreeString(seven);

    // Text, number and an object held in a variant that is passed by reference.
    Variant self = Variant::Object(calc.Get());
    Call join;
    join.args.push_back(Variant::Text(u"a"));
    join.args.push_back(Variant::R8(1.5));
    join.args.push_back(Variant::ByRef(VT_VARIANT, &self));
    Invoke(calc.Get(), kJoin, DISPATCH_METHOD, join);
    ASSERT_EQ(join.hr, S_OK);
    EXPECT_EQ(BstrText(join.result.bstrVal), u"a/1.5/self");
}

TEST(DispatchObject, APutTakesItsValueAsTheNamedArgumentOnly) {
    ComPtr<Calculator> calc(new Calculator);
    Call put;
    put.args.push_back(Variant::Text(u"42"));
    Invoke(calc.Get(), kValue, DISPATCH_PROPERTYPUT, put, true);
    ASSERT_EQ(put.hr, S_OK);
    EXPECT_EQ(calc->value, 42);

    Call unnamed;
    unnamed.args.push_back(Variant::I4(5));
    Invoke(calc.Get(), kValue, DISPATCH_PROPERTYPUT, unnamed, false);
    EXPECT_EQ(unnamed.hr, DISP_E_PARAMNOTOPTIONAL);

    Call namedMethod;
    namedMethod.args.push_back(Variant::I4(5));
    Invoke(calc.Get(), kSub, DISPATCH_METHOD, namedMethod, true);
    EXPECT_EQ(namedMethod.hr, DISP_E_NONAMEDARGS);
    EXPECT_EQ(calc->value, 42);

    // Through the caller's helper: the value last, and the get returns it.
    Variant name = Variant::Text(u"renamed");
    EXCEPINFO info{};
    EXPECT_EQ(InvokeByName(calc.Get(), u"NAME", DISPATCH_PROPERTYPUT, std::span<const VARIANT>(static_cast<VARIANT*>(&name), 1), nullptr, &info),
              S_OK);
    Variant got;
    EXPECT_EQ(InvokeByName(calc.Get(), u"name", DISPATCH_PROPERTYGET, {}, &got, &info), S_OK);
    EXPECT_EQ(BstrText(got.bstrVal), u"renamed");
    EXPECT_EQ(InvokeByName(calc.Get(), u"Nonsense", DISPATCH_METHOD, {}, &got, &info), DISP_E_UNKNOWNNAME);
}

TEST(DispatchObject, ErrorsComeBackAsCodesWithTheExceptionInformationAndTheRefusedArgument) {
    ComPtr<Calculator> calc(new Calculator);
    Call fail;
    Invoke(calc.Get(), kFail, DISPATCH_METHOD, fail);
    EXPECT_EQ(fail.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(BstrText(fail.info.bstrDescription), u"Cell out of range.  ");
    EXPECT_EQ(BstrText(fail.info.bstrSource), u"Calculator");
    EXPECT_EQ(fail.info.scode, E_FAIL);
    ClearExcepInfo(&fail.info);

    Call std;
    Invoke(calc.Get(), kThrowStd, DISPATCH_METHOD, std);
    EXPECT_EQ(std.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(BstrText(std.info.bstrDescription), u"broken");
    ClearExcepInfo(&std.info);

    Call other;
    Invoke(calc.Get(), kThrowOther, DISPATCH_METHOD, other);
    EXPECT_EQ(other.hr, E_UNEXPECTED);

    // The second argument is no number: rgvarg index 0.
    Call sub;
    sub.args.push_back(Variant::I4(1));
    sub.args.push_back(Variant::Text(u"x"));
    Invoke(calc.Get(), kSub, DISPATCH_METHOD, sub);
    EXPECT_EQ(sub.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(sub.argErr, 0u);
    Call overflow;
    overflow.args.push_back(Variant::R8(1e10));
    Invoke(calc.Get(), kSub, DISPATCH_METHOD, overflow);
    EXPECT_EQ(overflow.hr, DISP_E_OVERFLOW);
    EXPECT_EQ(overflow.argErr, 0u);

    Call count;
    Invoke(calc.Get(), kSub, DISPATCH_METHOD, count);
    EXPECT_EQ(count.hr, DISP_E_BADPARAMCOUNT);
    Call notObject;
    notObject.args = {};
    notObject.args.push_back(Variant::I4(1));
    notObject.args.push_back(Variant::I4(1));
    notObject.args.push_back(Variant::I4(1));
    Invoke(calc.Get(), kJoin, DISPATCH_METHOD, notObject);
    EXPECT_EQ(notObject.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(notObject.argErr, 0u);

    Call unknown;
    Invoke(calc.Get(), 99, DISPATCH_METHOD, unknown);
    EXPECT_EQ(unknown.hr, DISP_E_MEMBERNOTFOUND);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(calc->Invoke(kValue, IID_IDispatch, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(calc->Invoke(kValue, IID_NULL, 0, 0, &none, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(calc->Invoke(kValue, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    VARIANT bad;
    VariantInit(&bad);
    bad.vt = 0x77;
    DISPPARAMS badType = {&bad, nullptr, 1, 0};
    unsigned argErr = 9;
    EXPECT_EQ(calc->Invoke(kSub, IID_NULL, 0, DISPATCH_METHOD, &badType, nullptr, nullptr, &argErr), DISP_E_BADVARTYPE);
    EXPECT_EQ(argErr, 0u);
    bad.vt = VT_I4 | VT_BYREF;  // a reference to nothing
    EXPECT_EQ(calc->Invoke(kSub, IID_NULL, 0, DISPATCH_METHOD, &badType, nullptr, nullptr, &argErr), DISP_E_BADVARTYPE);
}

// A kind of call the member does not carry out is refused before it runs, naming the
// member and the kind; a method called for its result reaches a property as a get.
TEST(DispatchObject, ACallOfAKindTheMemberDoesNotCarryOutIsRefused) {
    struct Case {
        DISPID id;
        WORD flags;
        const char16_t* refusal;  // nullptr: carried out
    };
    const Case cases[] = {
        {kValue, DISPATCH_PROPERTYGET, nullptr},
        {kValue, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr},
        {kValue, DISPATCH_METHOD, u"Value cannot be called as a method"},
        {kSub, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr},
        {kSub, DISPATCH_PROPERTYGET, u"Sub cannot be called as a property get"},
        {kSub, DISPATCH_PROPERTYPUT, u"Sub cannot be called as a property put"},
        {kSub, DISPATCH_PROPERTYPUTREF, u"Sub cannot be called as a property put"},
    };
    for (const Case& c : cases) {
        ComPtr<Calculator> calc(new Calculator);
        Call call;
        call.args.push_back(Variant::I4(5));
        const bool put = c.flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
        if (!put && c.id == kValue) call.args.clear();
        Invoke(calc.Get(), c.id, c.flags, call, put);
        if (!c.refusal) {
            EXPECT_EQ(call.hr, S_OK) << c.id << " " << c.flags;
            continue;
        }
        EXPECT_EQ(call.hr, DISP_E_EXCEPTION) << c.id << " " << c.flags;
        EXPECT_EQ(call.info.scode, DISP_E_MEMBERNOTFOUND);
        EXPECT_EQ(BstrText(call.info.bstrDescription), c.refusal);
        EXPECT_EQ(BstrText(call.info.bstrSource), u"Calculator");
        EXPECT_EQ(call.result.vt, VT_EMPTY);
        ClearExcepInfo(&call.info);
        // Without room for the exception information, the code alone.
        std::vector<VARIANT> raw(call.args.rbegin(), call.args.rend());
        DISPID putId = DISPID_PROPERTYPUT;
        DISPPARAMS params = {raw.data(), put ? &putId : nullptr, unsigned(raw.size()), put ? 1u : 0u};
        EXPECT_EQ(calc->Invoke(c.id, IID_NULL, 0, c.flags, &params, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
        EXPECT_EQ(calc->value, 0);
    }
}

TEST(DispatchObject, QueryInterfaceAndReferenceCounting) {
    auto* calc = new Calculator;
    void* object = nullptr;
    EXPECT_EQ(calc->QueryInterface(IID_IDispatch, &object), S_OK);
    EXPECT_EQ(object, static_cast<IDispatch*>(calc));
    EXPECT_EQ(calc->QueryInterface(IID_IUnknown, &object), S_OK);
    const IID other = {1, 2, 3, {4}};
    EXPECT_EQ(calc->QueryInterface(other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(calc->Release(), 2u);
    EXPECT_EQ(calc->Release(), 1u);
    EXPECT_EQ(calc->Release(), 0u);  // deleted: the sanitizer build sees any later use
}

// Random argument blocks of every shape: never a crash, never a C++ exception, and every
// result the caller receives is a variant it can clear.
TEST(DispatchObject, RandomInvokesEndInResultCodes) {
    ComPtr<Calculator> calc(new Calculator);
    std::mt19937 random(2024);
    int32_t i4 = 3;
    double r8 = 2.5;
    BSTR text = NewBstr(u"12");
    SCODE error = DISP_E_PARAMNOTFOUND;
    VARIANT_BOOL flag = VARIANT_TRUE;
    Variant inner = Variant::Text(u"5");
    IDispatch* self = calc.Get();
    const VARTYPE types[] = {VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R8, VT_DATE, VT_BSTR, VT_DISPATCH, VT_ERROR, VT_BOOL,
                             VT_VARIANT, VT_UNKNOWN, 0x55, VT_I4 | VT_BYREF, VT_R8 | VT_BYREF, VT_BSTR | VT_BYREF,
                             VT_ERROR | VT_BYREF, VT_BOOL | VT_BYREF, VT_VARIANT | VT_BYREF, VT_DISPATCH | VT_BYREF};
    for (int round = 0; round < 20000; ++round) {
        unsigned count = random() % 5;
        std::vector<VARIANT> args(count);
        std::vector<Variant> owned(count);
        for (unsigned i = 0; i < count; ++i) {
            VARTYPE vt = types[random() % std::size(types)];
            Variant& v = owned[i];
            switch (vt) {
                case VT_I2: v = Variant::I2(static_cast<int16_t>(random())); break;
                case VT_I4: v = Variant::I4(static_cast<int32_t>(random())); break;
                case VT_R8: v = Variant::R8(std::ldexp(static_cast<double>(random()), random() % 80 - 40)); break;
                case VT_DATE: v = Variant::Date(static_cast<double>(random() % 5000000) - 1000000); break;
                case VT_BSTR: v = Variant::Text(random() % 2 ? u"7" : u"x"); break;
                case VT_DISPATCH: v = Variant::Object(random() % 2 ? self : nullptr); break;
                case VT_ERROR: v = Variant::Error(random() % 2 ? DISP_E_PARAMNOTFOUND : E_FAIL); break;
                case VT_BOOL: v = Variant::Bool(random() % 2); break;
                case VT_I4 | VT_BYREF: v = Variant::ByRef(VT_I4, &i4); break;
                case VT_R8 | VT_BYREF: v = Variant::ByRef(VT_R8, &r8); break;
                case VT_BSTR | VT_BYREF: v = Variant::ByRef(VT_BSTR, &text); break;
                case VT_ERROR | VT_BYREF: v = Variant::ByRef(VT_ERROR, &error); break;
                case VT_BOOL | VT_BYREF: v = Variant::ByRef(VT_BOOL, &flag); break;
                case VT_VARIANT | VT_BYREF: v = Variant::ByRef(VT_VARIANT, &inner); break;
                case VT_DISPATCH | VT_BYREF: v = Variant::ByRef(VT_DISPATCH, &self); break;
                default: v.vt = vt; break;  // unknown types and types without a value
            }
            args[i] = v;
        }
        DISPID putId = random() % 4 == 0 ? DISPID_PROPERTYPUT : static_cast<DISPID>(random() % 5) - 2;
        unsigned named = count > 0 && random() % 3 == 0 ? 1 : 0;
        DISPPARAMS params = {args.data(), named ? &putId : nullptr, count, named};
        WORD flags = static_cast<WORD>(random() % 17);
        DISPID member = static_cast<DISPID>(random() % 10) - 1;
        if (member == kThrowOther) member = kValue;
        Variant result;
        EXCEPINFO info{};
        unsigned argErr = 0;
        HRESULT hr = calc->Invoke(member, IID_NULL, 0, flags, &params, &result, &info, &argErr);
        if (hr == DISP_E_EXCEPTION) ClearExcepInfo(&info);
        if (FAILED(hr)) {
            EXPECT_EQ(result.vt, VT_EMPTY);
        }
        for (Variant& v : owned) {
            if (v.vt == 0x55 || v.vt == VT_NULL || v.vt == VT_UNKNOWN || v.vt == VT_VARIANT) v.vt = VT_EMPTY;
        }
    }
    SysFreeString(text);
}

}  // namespace
}  // namespace xls::testing
