// The stand-in server as an in-process COM server of Windows: its class factory, and its
// registration of the ProgID "Excel.Application" for the machine (DllRegisterServer,
// "regsvr32 ORV2ExcelServer.dll", as an administrator) or for the current user alone
// ("regsvr32 /n /i:user ORV2ExcelServer.dll"). Where the ProgID names another server (the
// spreadsheet application itself) or holds anything of another product, nothing is
// registered; removal takes away only what names this server. The objects are those of the Linux module (AutomationCreateInstance); the macros
// they run are those a host registered with RegisterAutomationMacro.
#include <olectl.h>

#include <atomic>
#include <string>

#include "excel_server/objects.h"
#include "platform/codepage.h"

extern "C" HRESULT AutomationCreateInstance(const CLSID* clsid, const IID* iid, void** object);

namespace xls::excel {
namespace {

constexpr const wchar_t* kProgId = L"Excel.Application";
constexpr const wchar_t* kDescription = L"Excel.Application stand-in (ORV2ExcelServer)";

std::atomic<long> g_locks{0};

// The one class factory: it lives as long as the module, so its count is nominal.
class ClassFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return AutomationCreateInstance(&kApplicationClsid, &iid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) ++g_locks;
        else --g_locks;
        return S_OK;
    }
};

ClassFactory g_factory;

std::wstring ClsidText() {
    wchar_t text[40] = {};
    StringFromGUID2(kApplicationClsid, text, 40);
    return text;
}

std::wstring ModulePath() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&g_factory), &module);
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The default value of a key, or the empty text when the key or its value is not there.
std::wstring DefaultValue(HKEY root, const std::wstring& subKey) {
    wchar_t value[512] = {};
    DWORD bytes = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(root, subKey.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS)
        return std::wstring();
    return value;
}

LONG SetValue(HKEY root, const std::wstring& subKey, const wchar_t* name, const std::wstring& value) {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status;
}

// The user is told why registration was refused: on standard error where the program has
// one (regsvr32 under a console), else in a message box.
void Tell(const std::wstring& text) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err && err != INVALID_HANDLE_VALUE) {
        std::string utf8 = WideToUtf8(std::u16string(reinterpret_cast<const char16_t*>(text.c_str()), text.size())) + "\n";
        DWORD written = 0;
        if (WriteFile(err, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr)) return;
    }
    MessageBoxW(nullptr, text.c_str(), L"ORV2ExcelServer", MB_OK | MB_ICONERROR);
}

// The class tree: HKCU\Software\Classes for the current user, HKLM\Software\Classes for
// the machine.
HKEY RootOf(bool machine) { return machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
const std::wstring kClasses = L"Software\\Classes\\";

// What a ProgID key holds that is not this server's registration, said for the user
// (the value CurVer, the key Shell, ...), or the empty text when it holds only ours or is
// not there: its description as default value and a CLSID key naming our class.
std::wstring ForeignContent(HKEY root, const std::wstring& progIdKey, const std::wstring& clsid) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, progIdKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::wstring();
    std::wstring found;
    wchar_t name[256];
    for (DWORD i = 0; found.empty(); ++i) {
        DWORD length = 256;
        if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (length != 0) found = L"the value " + std::wstring(name, length);
        else if (DefaultValue(root, progIdKey) != kDescription) found = L"its default value";
    }
    for (DWORD i = 0; found.empty(); ++i) {
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        std::wstring sub(name, length);
        if (_wcsicmp(sub.c_str(), L"CLSID") != 0) {
            found = L"the key " + sub;
            continue;
        }
        // CLSID: its default value naming our class, and nothing else.
        HKEY clsidKey = nullptr;
        DWORD values = 0, keys = 0;
        if (RegOpenKeyExW(key, L"CLSID", 0, KEY_READ, &clsidKey) == ERROR_SUCCESS) {
            RegQueryInfoKeyW(clsidKey, nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr);
            RegCloseKey(clsidKey);
        }
        std::wstring named = DefaultValue(root, progIdKey + L"\\CLSID");
        if (keys != 0 || values > 1 || (values == 1 && _wcsicmp(named.c_str(), clsid.c_str()) != 0))
            found = L"the key CLSID" + (named.empty() ? std::wstring() : L" naming " + named);
    }
    RegCloseKey(key);
    return found;
}

// Out of line, as Unregister: each export stays a short call with a return of its own,
// which build-windows.sh finds and checks.
__attribute__((noinline)) HRESULT Register(bool machine) {
    std::wstring clsid = ClsidText();
    // The ProgID as programs see it (the user's registration before the machine's), and
    // in the tree written to: either naming another server, or holding anything of another
    // product, refuses.
    const std::pair<HKEY, std::wstring> views[] = {{HKEY_CLASSES_ROOT, kProgId},
                                                   {RootOf(machine), kClasses + kProgId}};
    for (const auto& [root, progIdKey] : views) {
        std::wstring named = DefaultValue(root, progIdKey + L"\\CLSID");
        if (!named.empty() && _wcsicmp(named.c_str(), clsid.c_str()) != 0) {
            std::wstring server = DefaultValue(HKEY_CLASSES_ROOT, L"CLSID\\" + named + L"\\LocalServer32");
            if (server.empty()) server = DefaultValue(HKEY_CLASSES_ROOT, L"CLSID\\" + named + L"\\InprocServer32");
            Tell(L"ORV2ExcelServer.dll is not registered: the ProgID \"Excel.Application\" already names another "
                 L"server, " + named + (server.empty() ? L"" : L" (" + server + L")") +
                 L". Where the spreadsheet application is installed, it answers; remove the other registration "
                 L"first only if that server is gone.");
            return SELFREG_E_CLASS;
        }
        std::wstring foreign = ForeignContent(root, progIdKey, clsid);
        if (!foreign.empty()) {
            Tell(L"ORV2ExcelServer.dll is not registered: the ProgID \"Excel.Application\" holds another product's "
                 L"registration (" + foreign + L"), which registering would change. Remove it first only if that "
                 L"product is gone.");
            return SELFREG_E_CLASS;
        }
    }
    std::wstring path = ModulePath();
    if (path.empty()) return SELFREG_E_CLASS;
    HKEY root = RootOf(machine);
    std::wstring classKey = kClasses + L"CLSID\\" + clsid;
    LONG status = ERROR_SUCCESS;
    for (LONG s : {SetValue(root, classKey, nullptr, kDescription), SetValue(root, classKey + L"\\ProgID", nullptr, kProgId),
                   SetValue(root, classKey + L"\\InprocServer32", nullptr, path),
                   SetValue(root, classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment"),
                   SetValue(root, kClasses + kProgId, nullptr, kDescription),
                   SetValue(root, kClasses + kProgId + L"\\CLSID", nullptr, clsid)})
        if (status == ERROR_SUCCESS) status = s;
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    return S_OK;
}

// Deletes a key that holds nothing any more (no value, no key).
void DeleteIfEmpty(HKEY root, const std::wstring& subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    DWORD values = 1, keys = 1;
    LONG status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values, nullptr, nullptr,
                                   nullptr, nullptr);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && values == 0 && keys == 0) RegDeleteKeyW(root, subKey.c_str());
}

// Deletes the default value of a key where it is the text given.
void DeleteDefaultIf(HKEY root, const std::wstring& subKey, const std::wstring& value) {
    if (_wcsicmp(DefaultValue(root, subKey).c_str(), value.c_str()) != 0) return;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, nullptr);
    RegCloseKey(key);
}

// Removes what names this server and nothing else: its class key, and in the ProgID key
// the CLSID naming our class and our description, the keys only once nothing else is left
// in them (another product's values stay, with their key).
__attribute__((noinline)) HRESULT Unregister(bool machine) {
    std::wstring clsid = ClsidText();
    HKEY root = RootOf(machine);
    const std::wstring progIdKey = kClasses + kProgId;
    if (_wcsicmp(DefaultValue(root, progIdKey + L"\\CLSID").c_str(), clsid.c_str()) == 0) {
        DeleteDefaultIf(root, progIdKey + L"\\CLSID", clsid);
        DeleteIfEmpty(root, progIdKey + L"\\CLSID");
        DeleteDefaultIf(root, progIdKey, kDescription);
        DeleteIfEmpty(root, progIdKey);
    }
    RegDeleteTreeW(root, (kClasses + L"CLSID\\" + clsid).c_str());
    return S_OK;
}

}  // namespace
}  // namespace xls::excel

using namespace xls;

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == excel::kApplicationClsid)) return CLASS_E_CLASSNOTAVAILABLE;
    return excel::g_factory.QueryInterface(iid, object);
}

STDAPI DllCanUnloadNow() { return excel::g_locks == 0 && DispatchObject::LiveObjects() == 0 ? S_OK : S_FALSE; }

// No tail call: the export returns by itself (see Register).
#define ORV2_OWN_RETURN __attribute__((optimize("no-optimize-sibling-calls")))
STDAPI ORV2_OWN_RETURN DllRegisterServer() { return excel::Register(true); }

STDAPI ORV2_OWN_RETURN DllUnregisterServer() { return excel::Unregister(true); }

// "regsvr32 /n /i:user" (or /u /n /i:user) for the current user, "/i:machine" for the
// machine.
STDAPI DllInstall(BOOL install, LPCWSTR commandLine) {
    std::wstring scope = commandLine ? commandLine : L"";
    bool user = _wcsicmp(scope.c_str(), L"user") == 0;
    if (!user && !scope.empty() && _wcsicmp(scope.c_str(), L"machine") != 0) return E_INVALIDARG;
    return install ? excel::Register(!user) : excel::Unregister(!user);
}
