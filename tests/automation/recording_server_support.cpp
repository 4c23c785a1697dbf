#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <optional>

#include "automation/recording_server.h"
#include "platform/automation/bstr.h"
#include "platform/automation/com_runtime.h"
#include "platform/automation/dispatch.h"
#include "platform/codepage.h"

namespace xls::testing {
namespace {

constexpr CLSID kRecordingClsid = {0x5A0C1E77, 0x1B2C, 0x4D3E, {0x8F, 0x90, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}};

struct ServerLog {
    std::map<std::u16string, std::deque<Answer>> scripts;  // by upper-cased member
    std::vector<std::u16string> names;                     // id - 1 -> member as first asked
    std::vector<std::string> trace;
    int created = 0;
};

ServerLog& Log() {
    static ServerLog log;
    return log;
}

std::atomic<int> g_live{0};

class RecordingObject;
std::string Describe(const VARIANT& v);

class RecordingObject final : public IDispatch {
public:
    explicit RecordingObject(std::string name) : name_(std::move(name)) { ++g_live; }

    const std::string& Name() const { return name_; }

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetIDsOfNames(const IID&, const char16_t* const* names, unsigned count, LCID, DISPID* ids) override {
        if (count != 1) return E_INVALIDARG;
        std::u16string upper = WideUpper(names[0]);
        std::vector<std::u16string>& known = Log().names;
        for (size_t i = 0; i < known.size(); ++i) {
            if (WideUpper(known[i]) == upper) {
                ids[0] = DISPID(i + 1);
                return S_OK;
            }
        }
        known.push_back(names[0]);
        ids[0] = DISPID(known.size());
        return S_OK;
    }
    HRESULT Invoke(DISPID member, const IID&, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, unsigned*) override {
        std::u16string name = member == DISPID_VALUE ? u"<value>" : Log().names.at(size_t(member - 1));
        std::string line = name_ + "." + WideToUtf8(name) + " " + Kind(flags) + "(";
        for (unsigned i = params->cArgs; i > 0; --i) {
            line += Describe(params->rgvarg[i - 1]);
            if (i > 1) line += ", ";
        }
        line += ")";
        Log().trace.push_back(line);

        std::optional<Answer> scripted = Next(WideUpper(name));
        if (!scripted || scripted->object) {
            // Unscripted: a new object, for those who ask for a result.
            if (result && !(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))) {
                result->vt = VT_DISPATCH;
                result->pdispVal = new RecordingObject(WideToUtf8(name));
            }
            return S_OK;
        }
        const Answer& answer = *scripted;
        if (answer.fails) {
            if (excepInfo) {
                *excepInfo = EXCEPINFO{};
                excepInfo->bstrSource = NewBstr(u"Recording server");
                excepInfo->bstrDescription = NewBstr(answer.description);
            }
            return DISP_E_EXCEPTION;
        }
        if (!result || (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))) return S_OK;
        return VariantCopy(result, &answer.value);
    }

private:
    static std::string Kind(WORD flags) {
        switch (flags) {
            case DISPATCH_METHOD: return "method";
            case DISPATCH_PROPERTYGET: return "get";
            case DISPATCH_METHOD | DISPATCH_PROPERTYGET: return "method|get";
            case DISPATCH_PROPERTYPUT: return "put";
            case DISPATCH_PROPERTYPUTREF: return "putref";
        }
        return "flags " + std::to_string(flags);
    }

    static std::optional<Answer> Next(const std::u16string& upper) {
        auto it = Log().scripts.find(upper);
        if (it == Log().scripts.end() || it->second.empty()) return std::nullopt;
        Answer answer = it->second.front();
        if (it->second.size() > 1) it->second.pop_front();
        return answer;
    }

    ~RecordingObject() { --g_live; }

    std::string name_;
    std::atomic<ULONG> references_{1};
};

std::string Number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

std::string Describe(const VARIANT& v) {
    bool ref = (v.vt & VT_BYREF) != 0;
    std::string amp = ref ? "&" : "";
    switch (v.vt & VT_TYPEMASK) {
        case VT_I2: return "I2" + amp + " " + std::to_string(ref ? *v.piVal : v.iVal);
        case VT_I4: return "I4" + amp + " " + std::to_string(ref ? *v.plVal : v.lVal);
        case VT_R8: return "R8" + amp + " " + Number(ref ? *v.pdblVal : v.dblVal);
        case VT_DATE: return "DATE" + amp + " " + Number(ref ? *v.pdate : v.date);
        case VT_BOOL: {
            VARIANT_BOOL b = ref ? *v.pboolVal : v.boolVal;
            return "BOOL" + amp + (b == VARIANT_TRUE ? " true" : b == VARIANT_FALSE ? " false" : " " + std::to_string(b));
        }
        case VT_BSTR: return "BSTR" + amp + " '" + WideToUtf8(BstrText(ref ? *v.pbstrVal : v.bstrVal)) + "'";
        case VT_ERROR: {
            SCODE code = ref ? *v.pscode : v.scode;
            return code == DISP_E_PARAMNOTFOUND ? "omitted" + amp : "ERROR" + amp + " " + std::to_string(code);
        }
        case VT_DISPATCH: {
            IDispatch* object = ref ? *v.ppdispVal : v.pdispVal;
            return "DISPATCH" + amp + " " + (object ? static_cast<RecordingObject*>(object)->Name() : "null");
        }
        case VT_VARIANT: return ref ? "VARIANT& " + Describe(*v.pvarVal) : "VARIANT";
    }
    return "vt " + std::to_string(v.vt);
}

}  // namespace

RecordingServer::RecordingServer() {
    Log() = ServerLog{};
    CoRegisterClassFactory(u"Excel.Application", kRecordingClsid, [](const IID& iid, void** object) {
        ++Log().created;
        auto* app = new RecordingObject("App");
        HRESULT hr = app->QueryInterface(iid, object);
        app->Release();
        return hr;
    });
}

RecordingServer::~RecordingServer() { CoRevokeRegistration(u"Excel.Application"); }

void RecordingServer::Script(const std::u16string& member, std::vector<Answer> answers) {
    Log().scripts[WideUpper(member)] = std::deque<Answer>(answers.begin(), answers.end());
}

std::vector<std::string> RecordingServer::TakeTrace() {
    std::vector<std::string> trace = std::move(Log().trace);
    Log().trace.clear();
    return trace;
}

int RecordingServer::LiveObjects() { return g_live; }

int RecordingServer::Created() const { return Log().created; }

}  // namespace xls::testing
