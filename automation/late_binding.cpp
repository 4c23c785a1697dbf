#include "automation/late_binding.h"

#include <span>

#include "platform/automation/bstr.h"
#include "platform/automation/dispatch_call.h"
#include "platform/automation/result_text.h"
#include "platform/automation/variant_conversion.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {
namespace {

IDispatch* ObjectOf(const Variant& value) {
    if (value.vt != VT_DISPATCH || value.pdispVal == nullptr)
        throw Exception("Variant does not reference an automation object");
    return value.pdispVal;
}

// The server's description without the trailing blanks, control characters and full
// stops that would stand before the host's own line breaks.
std::string TrimmedDescription(BSTR description) {
    std::u16string text = BstrText(description);
    while (!text.empty() && (text.back() <= u' ' || text.back() == u'.')) text.pop_back();
    return WideToUtf8(text);
}

[[noreturn]] void RaiseCallError(HRESULT hr, std::u16string_view member, EXCEPINFO& info) {
    std::string message;
    if (hr == DISP_E_UNKNOWNNAME) {
        message = Format("Method '%s' not supported by automation object", WideToUtf8(member).c_str());
    } else if (hr == DISP_E_EXCEPTION) {
        message = TrimmedDescription(info.bstrDescription);
    } else {
        message = ResultText(hr);
        if (message.empty()) message = Format("OLE error %.8x", static_cast<unsigned>(hr));
    }
    ClearExcepInfo(&info);
    throw Exception(message);
}

Variant Invoke(const Variant& object, std::u16string_view member, WORD flags, const OleArgs& args, bool wantResult) {
    IDispatch* target = ObjectOf(object);
    std::vector<VARIANT> raw(args.begin(), args.end());
    Variant result;
    EXCEPINFO info{};
    HRESULT hr = InvokeByName(target, member, flags, raw, wantResult ? &result : nullptr, &info);
    if (FAILED(hr)) RaiseCallError(hr, member, info);
    ClearExcepInfo(&info);
    return result;
}

[[noreturn]] void RaiseConversionError(HRESULT hr, VARTYPE from, VARTYPE to) {
    const char* pattern = hr == DISP_E_OVERFLOW ? "Overflow while converting variant of type (%s) into type (%s)"
                                                : "Could not convert variant of type (%s) into type (%s)";
    throw Exception(Format(pattern, VarTypeName(from), VarTypeName(to)));
}

// An object converts through its default value, the property get of DISPID_VALUE, as the
// system's conversion reads it; read here, so that the server's reason why it has none (a
// formula it cannot compute) becomes the message, which the conversion would drop.
Variant DefaultValueOf(const Variant& object, VARTYPE vt) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    Variant value;
    EXCEPINFO info{};
    HRESULT hr = object.pdispVal->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                         &value, &info, nullptr);
    if (hr == DISP_E_EXCEPTION) RaiseCallError(hr, u"", info);
    ClearExcepInfo(&info);
    // An object whose value is an object again converts no further.
    if (FAILED(hr) || value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN)
        RaiseConversionError(DISP_E_TYPEMISMATCH, object.vt, vt);
    return value;
}

Variant Converted(const Variant& value, VARTYPE vt) {
    const bool object = value.vt == VT_DISPATCH && value.pdispVal != nullptr;
    const Variant fetched = object ? DefaultValueOf(value, vt) : Variant();
    Variant out;
    HRESULT hr = VariantChangeTypeEx(&out, object ? &fetched : &value, LOCALE_USER_DEFAULT, 0, vt);
    if (FAILED(hr)) RaiseConversionError(hr, value.vt, vt);
    return out;
}

}  // namespace

Variant OleGet(const Variant& object, std::u16string_view member, const OleArgs& args) {
    return Invoke(object, member, DISPATCH_PROPERTYGET, args, true);
}

Variant OleFunction(const Variant& object, std::u16string_view member, const OleArgs& args) {
    WORD flags = args.empty() ? WORD(DISPATCH_METHOD | DISPATCH_PROPERTYGET) : DISPATCH_METHOD;
    return Invoke(object, member, flags, args, true);
}

void OleProcedure(const Variant& object, std::u16string_view member, const OleArgs& args) {
    Invoke(object, member, DISPATCH_METHOD, args, false);
}

void OlePut(const Variant& object, std::u16string_view member, const OleArgs& args) {
    WORD flags = !args.empty() && args.back().vt == VT_DISPATCH ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
    Invoke(object, member, flags, args, false);
}

OleText::OleText(std::u16string_view text) : text_(NewBstr(text)) {}

OleText::~OleText() { SysFreeString(text_); }

std::u16string OleToText(const Variant& value) { return BstrText(Converted(value, VT_BSTR).bstrVal); }

double OleToDouble(const Variant& value) { return Converted(value, VT_R8).dblVal; }

int32_t OleToInt(const Variant& value) { return Converted(value, VT_I4).lVal; }

bool OleToBool(const Variant& value) { return Converted(value, VT_BOOL).boolVal != VARIANT_FALSE; }

}  // namespace xls
