#include "automation_runtime/variant_table_support.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/automation/bstr.h"
#include "platform/automation/com_ptr.h"

namespace xls::testing {
namespace {

std::string Number(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

std::string Escape(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != u'\\') {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

std::u16string Unescape(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 5 < text.size() && text[i + 1] == 'u') {
            out += static_cast<char16_t>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
            i += 5;
        } else {
            out += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
        }
    }
    return out;
}

template <class T>
T* Keep(TableSource& source, T value) {
    auto stored = std::make_shared<T>(std::move(value));
    source.keep.push_back(stored);
    return stored.get();
}

}  // namespace

std::string Describe(const VARIANT& v) {
    switch (v.vt) {
        case VT_EMPTY: return "EMPTY";
        case VT_NULL: return "NULL";
        case VT_I2: return "I2:" + std::to_string(v.iVal);
        case VT_I4: return "I4:" + std::to_string(v.lVal);
        case VT_R8: return "R8:" + Number(v.dblVal);
        case VT_DATE: return "DATE:" + Number(v.date);
        case VT_BSTR: return "BSTR:" + Escape(BstrText(v.bstrVal));
        case VT_BOOL: return "BOOL:" + std::to_string(v.boolVal);
        case VT_ERROR: {
            char buffer[24];
            std::snprintf(buffer, sizeof buffer, "ERROR:0x%08X", static_cast<unsigned>(v.scode));
            return buffer;
        }
        case VT_DISPATCH: return "DISPATCH";
        default: return "VT" + std::to_string(v.vt);
    }
}

std::string ResultOf(HRESULT hr, const VARIANT& value) {
    if (SUCCEEDED(hr)) return "ok " + Describe(value);
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "hr 0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

TableSource ParseSource(const std::string& text) {
    TableSource source;
    size_t colon = text.find(':');
    std::string kind = text.substr(0, colon);
    std::string rest = colon == std::string::npos ? "" : text.substr(colon + 1);
    if (kind == "EMPTY") return source;
    if (kind == "NULL") source.value.vt = VT_NULL;
    else if (kind == "I2") source.value = Variant::I2(static_cast<int16_t>(std::stoi(rest)));
    else if (kind == "I4") source.value = Variant::I4(std::stoi(rest));
    else if (kind == "R8") source.value = Variant::R8(std::strtod(rest.c_str(), nullptr));
    else if (kind == "DATE") source.value = Variant::Date(std::strtod(rest.c_str(), nullptr));
    else if (kind == "BSTR") source.value = Variant::Text(Unescape(rest));
    else if (kind == "BOOL") source.value = Variant::Bool(std::stoi(rest) != 0);
    else if (kind == "ERROR") source.value = Variant::Error(static_cast<SCODE>(std::stoul(rest, nullptr, 16)));
    else if (kind == "DISPATCH") {
        if (rest == "null") {
            source.value = Variant::Object(nullptr);
        } else {
            bool fail = rest == "fail";
            TableSource inner = fail ? TableSource() : ParseSource(rest);
            ComPtr<ValueObject> object(new ValueObject(std::move(inner.value), fail ? DISP_E_MEMBERNOTFOUND : S_OK));
            source.value = Variant::Object(object.Get());
        }
    } else if (kind == "BYREF_I4") {
        source.value = Variant::ByRef(VT_I4, Keep(source, int32_t(std::stoi(rest))));
    } else if (kind == "BYREF_R8") {
        source.value = Variant::ByRef(VT_R8, Keep(source, std::strtod(rest.c_str(), nullptr)));
    } else if (kind == "BYREF_BSTR") {
        auto text = std::shared_ptr<BSTR>(new BSTR(NewBstr(Unescape(rest))), [](BSTR* p) {
            SysFreeString(*p);
            delete p;
        });
        source.keep.push_back(text);
        source.value = Variant::ByRef(VT_BSTR, text.get());
    } else if (kind == "BYREF_VARIANT") {
        auto inner = std::make_shared<TableSource>(ParseSource(rest));
        source.keep.push_back(inner);
        source.value = Variant::ByRef(VT_VARIANT, static_cast<VARIANT*>(&inner->value));
    } else {
        throw std::invalid_argument("unknown source " + text);
    }
    return source;
}

std::span<const DispatchObject::Member> ValueObject::Members() const {
    static const Member members[] = {{u"Value", DISPID_VALUE, kGet | kPut}};
    return members;
}

Variant ValueObject::Call(DISPID, const DispatchArgs& args) {
    if (failure_) throw DispatchError{failure_};
    if (args.IsPut()) throw DispatchError{DISP_E_MEMBERNOTFOUND};
    return value_;
}

}  // namespace xls::testing
