// The entry points of the server module: object creation for the runtime, and the
// registration of the macros that Application.Run may run. Macros stored in workbooks
// are never run.
#include <map>
#include <mutex>

#include "platform/automation/com_ptr.h"
#include "platform/automation/com_runtime.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "excel_server/objects.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls::excel {
namespace {

using MacroProc = HRESULT (*)(IDispatch* application, void* context);

struct Macro {
    MacroProc proc;
    void* context;
};

struct MacroTable {
    std::mutex mutex;
    std::map<std::u16string, Macro> macros;  // by upper-cased name
};

MacroTable& Macros() {
    static MacroTable table;
    return table;
}

// Message boxes of the engine inside the server show nothing: their text is kept and
// becomes the error of the member during which it came.
thread_local std::u16string t_engineMessage;

void SilenceEngineMessages() {
    static std::once_flag once;
    std::call_once(once, [] {
        SetMessageSink([](const std::u16string&, const std::u16string& text) {
            if (t_engineMessage.empty()) t_engineMessage = text;
        });
    });
}

}  // namespace

// A message the engine showed during a member is its error, before any error that came
// after it.
Variant ServerObject::Call(DISPID id, const DispatchArgs& args) {
    t_engineMessage.clear();
    auto raiseMessage = [] {
        std::string text = WideToUtf8(t_engineMessage);
        t_engineMessage.clear();
        throw Exception(text);
    };
    Variant result;
    try {
        result = Answer(id, args);
    } catch (const Exception&) {
        if (!t_engineMessage.empty()) raiseMessage();
        throw;
    }
    if (!t_engineMessage.empty()) raiseMessage();
    return result;
}

void RunMacro(const std::u16string& name, IDispatch* application) {
    // "Book.xls!Macro" names the macro after the book.
    std::u16string key = WideUpper(name.substr(name.rfind(u'!') == std::u16string::npos ? 0 : name.rfind(u'!') + 1));
    Macro macro{};
    {
        std::lock_guard lock(Macros().mutex);
        auto it = Macros().macros.find(key);
        if (it == Macros().macros.end())
            throw Exception(Format("The macro '%s' is not registered with the server", WideToUtf8(name).c_str()));
        macro = it->second;
    }
    HRESULT hr = macro.proc(application, macro.context);
    if (FAILED(hr)) throw Exception(Format("The macro '%s' failed (%.8x)", WideToUtf8(name).c_str(), unsigned(hr)));
}

}  // namespace xls::excel

using namespace xls;

extern "C" __attribute__((visibility("default"))) HRESULT AutomationCreateInstance(const CLSID* clsid, const IID* iid,
                                                                                  void** object) {
    if (!object || !clsid || !iid) return E_POINTER;
    *object = nullptr;
    if (!(*clsid == excel::kApplicationClsid)) return REGDB_E_CLASSNOTREG;
    try {
        excel::SilenceEngineMessages();
        ComPtr<IDispatch> application(excel::NewApplication());
        return application->QueryInterface(*iid, object);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// The code page of the library that asks for the objects, handed over by the automation
// runtime of Linux (platform/automation/com_runtime.h; on Windows every module reads the
// thread's): where the engine converts text (CHAR, CODE, older versions' files) it uses the
// host's code page, as ORV2XLS does.
extern "C" __attribute__((visibility("default"))) void AutomationUseAnsiCodePage(int codePage) {
    try {
        SetAnsiCodePage(codePage);
    } catch (const Exception&) {
        // A code page the platform layer does not know leaves the one in use.
    }
}

// Registers (or with a null procedure withdraws) a macro that Application.Run runs by
// name, letter case ignored; the procedure gets the application and the context.
extern "C" __attribute__((visibility("default"))) HRESULT RegisterAutomationMacro(
    const char16_t* name, HRESULT (*proc)(IDispatch* application, void* context), void* context) {
    if (!name || !*name) return E_INVALIDARG;
    try {
        std::lock_guard lock(excel::Macros().mutex);
        std::u16string key = WideUpper(name);
        if (proc) excel::Macros().macros[key] = {proc, context};
        else excel::Macros().macros.erase(key);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
