#include "platform/automation/com_runtime.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/codepage.h"

namespace xls {
namespace {

struct Registration {
    std::u16string progId;
    CLSID clsid;
    ClassFactory factory;    // a class of this process, or
    std::string modulePath;  // a server module
    bool fromSystem = false;  // read from the administrator's folder: the module is checked
};

struct Registry {
    std::mutex mutex;
    std::vector<Registration> host;    // the host process's own
    std::vector<Registration> system;  // read from the administrator's folder
    bool systemRead = false;
    std::string systemFolder = SystemRegistrationFolder();
    std::map<std::string, void*> modules;  // loaded server modules by path
    std::map<std::string, ServerRefusal> failedModules;  // why a module was not loaded, by path
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

thread_local int t_initCount = 0;

using Kind = ServerRefusal::Kind;

bool IsAdministrators(const struct stat& st) { return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0; }

// Records in `why` (where given) what is wrong with an entry; always false.
bool Refuse(ServerRefusal* why, Kind kind, const std::string& entry, bool folder, const struct stat* st = nullptr) {
    if (why) {
        why->kind = kind;
        why->entry = entry;
        why->entryFolder = folder;
        why->owner = st ? st->st_uid : 0;
        why->mode = st ? st->st_mode & 07777 : 0;
    }
    return false;
}

// Whether a folder or a plain file, as asked, that only the administrator can change is
// there (a symbolic link is neither).
bool IsTrusted(const std::string& path, bool folder, ServerRefusal* why) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return Refuse(why, Kind::Missing, path, folder);
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return Refuse(why, folder ? Kind::NotFolder : Kind::NotFile, path, folder, &st);
    if (st.st_uid != 0) return Refuse(why, Kind::NotAdministrators, path, folder, &st);
    if (!IsAdministrators(st)) return Refuse(why, Kind::OpenToOthers, path, folder, &st);
    return true;
}

std::string ParentFolder(const std::string& folder) {
    size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
}

bool IsValidProgId(std::u16string_view progId) {
    if (progId.empty() || progId.size() > 39) return false;
    for (char16_t c : progId) {
        bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                  c == u'_';
        if (!ok) return false;
    }
    return progId.front() != u'.';
}

std::optional<SystemRegistration> ReadRegistrationFile(const std::string& folder, const std::string& name,
                                                       ServerRefusal* why = nullptr) {
    std::u16string progId = AsciiToWide(name);
    if (!IsValidProgId(progId)) return std::nullopt;
    std::string path = folder + "/" + name;
    if (!IsTrusted(path, false, why)) return std::nullopt;
    std::ifstream in(path);
    SystemRegistration reg{progId, IID_NULL, {}};
    bool haveClsid = false;
    std::string line;
    for (int lines = 0; lines < 16 && std::getline(in, line); ++lines) {
        if (line.size() > 4096) break;
        if (line.rfind("clsid=", 0) == 0) haveClsid = GuidFromText(line.substr(6), &reg.clsid);
        else if (line.rfind("module=", 0) == 0) reg.modulePath = line.substr(7);
    }
    if (line.size() > 4096 || !haveClsid || reg.modulePath.empty() || reg.modulePath[0] != '/') {
        Refuse(why, Kind::Malformed, path, false);
        return std::nullopt;
    }
    return reg;
}

// Why the administrator's folder gives no registration of a ProgID that has a file there.
ServerRefusal RegistrationFileRefusal(const std::string& folder, std::u16string_view progId) {
    ServerRefusal why;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return why;
    std::string name;
    for (int entries = 0; entries < 1024 && name.empty(); ++entries) {
        dirent* entry = ::readdir(dir);
        if (!entry) break;
        if (WideSameText(AsciiToWide(entry->d_name), progId)) name = entry->d_name;
    }
    ::closedir(dir);
    if (name.empty()) return why;
    why.subject = folder + "/" + name;
    if (IsTrusted(ParentFolder(folder), true, &why) && IsTrusted(folder, true, &why))
        ReadRegistrationFile(folder, name, &why);
    return why;
}

// Reads the administrator's registrations once; called with the registry locked.
void ReadSystemRegistrations(Registry& registry) {
    if (registry.systemRead) return;
    registry.systemRead = true;
    for (SystemRegistration& reg : ReadRegistrationFolder(registry.systemFolder))
        registry.system.push_back(Registration{reg.progId, reg.clsid, {}, reg.modulePath, true});
}

const Registration* FindByProgId(const std::vector<Registration>& list, std::u16string_view progId) {
    for (const Registration& reg : list)
        if (WideSameText(reg.progId, progId)) return &reg;
    return nullptr;
}

// The host's registration of a ProgID, else the administrator's; called with the registry locked.
const Registration* FindRegistration(Registry& registry, std::u16string_view progId) {
    if (const Registration* reg = FindByProgId(registry.host, progId)) return reg;
    ReadSystemRegistrations(registry);
    return FindByProgId(registry.system, progId);
}

const Registration* FindByClsid(const std::vector<Registration>& list, const CLSID& clsid) {
    for (const Registration& reg : list)
        if (reg.clsid == clsid) return &reg;
    return nullptr;
}

// A refusal of the module, its reason to be filled in.
ServerRefusal ModuleRefusal(const std::string& path) {
    ServerRefusal why;
    why.subject = path;
    why.module = true;
    return why;
}

HRESULT CreateFromModule(Registry& registry, const Registration& reg, const IID& iid, void** object) {
    void*& handle = registry.modules[reg.modulePath];
    ServerRefusal why = ModuleRefusal(reg.modulePath);
    if (!handle) {
        // A module named by the administrator's folder is loaded from where it was checked.
        const std::string path = reg.fromSystem ? TrustedModulePath(reg.modulePath, &why) : reg.modulePath;
        if (!path.empty()) {
            handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* error = ::dlerror();
                Refuse(&why, Kind::NotLoadable, path, false);
                why.detail = error ? error : "";
            }
        }
    }
    if (!handle) {
        registry.failedModules[reg.modulePath] = why;
        return CO_E_DLLNOTFOUND;
    }
    auto create = reinterpret_cast<ServerEntryPoint>(::dlsym(handle, kServerEntryPoint));
    if (!create) {
        Refuse(&why, Kind::NoEntryPoint, reg.modulePath, false);
        registry.failedModules[reg.modulePath] = why;
        return CO_E_ERRORINDLL;
    }
    registry.failedModules.erase(reg.modulePath);
    if (auto useCodePage = reinterpret_cast<ServerCodePageEntryPoint>(::dlsym(handle, kServerCodePageEntryPoint)))
        useCodePage(AnsiCodePage());
    return create(&reg.clsid, &iid, object);
}

HRESULT Register(Registration reg) {
    if (!IsValidProgId(reg.progId)) return CO_E_CLASSSTRING;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (Registration& existing : registry.host) {
        if (WideSameText(existing.progId, reg.progId)) {
            existing = std::move(reg);
            return S_OK;
        }
    }
    registry.host.push_back(std::move(reg));
    return S_OK;
}

}  // namespace

std::string TrustedModulePath(const std::string& path) { return TrustedModulePath(path, nullptr); }

std::string TrustedModulePath(const std::string& path, ServerRefusal* why) {
    if (path.empty() || path[0] != '/') {
        Refuse(why, Kind::Missing, path, false);
        return {};
    }
    // The path is walked one name at a time from the root, each symbolic link replaced by
    // its target, so that every entry that decides what is loaded is looked at.
    std::vector<std::string> pending;  // the names still to walk, the next one last
    auto push = [&](const std::string& text) {
        std::vector<std::string> names;
        for (size_t at = 0; at <= text.size();) {
            size_t slash = text.find('/', at);
            if (slash == std::string::npos) slash = text.size();
            if (slash > at) names.push_back(text.substr(at, slash - at));
            at = slash + 1;
        }
        pending.insert(pending.end(), names.rbegin(), names.rend());
    };
    struct stat st{};
    if (!IsTrusted("/", true, why)) return {};
    std::string resolved;  // with no links in it; "" is the root
    push(path);
    for (int links = 0; !pending.empty();) {
        const std::string name = pending.back();
        pending.pop_back();
        if (name == ".") continue;
        if (name == "..") {
            resolved.erase(resolved.empty() ? 0 : resolved.rfind('/'));
            continue;
        }
        const std::string next = resolved + "/" + name;
        const bool last = pending.empty();
        if (::lstat(next.c_str(), &st) != 0) {
            Refuse(why, Kind::Missing, next, !last);
            return {};
        }
        if (S_ISLNK(st.st_mode)) {
            // The link's folder is trusted, so only the administrator chose its target.
            char target[4096];
            const ssize_t n = ++links > 40 ? 0 : ::readlink(next.c_str(), target, sizeof target);
            if (n <= 0 || size_t(n) == sizeof target) {
                Refuse(why, Kind::TooManyLinks, next, !last);
                return {};
            }
            if (target[0] == '/') resolved.clear();
            push(std::string(target, size_t(n)));
            continue;
        }
        if (last ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) {
            Refuse(why, last ? Kind::NotFile : Kind::NotFolder, next, !last, &st);
            return {};
        }
        if (!IsAdministrators(st)) {
            Refuse(why, st.st_uid != 0 ? Kind::NotAdministrators : Kind::OpenToOthers, next, !last, &st);
            return {};
        }
        resolved = next;
    }
    // A path that ends in "." or ".." names no module.
    if (::lstat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Refuse(why, Kind::NotFile, resolved.empty() ? "/" : resolved, false);
        return {};
    }
    return resolved;
}

HRESULT CoInitialize(void*) { return t_initCount++ == 0 ? S_OK : S_FALSE; }

HRESULT CoInitializeEx(void* reserved, uint32_t) { return CoInitialize(reserved); }

void CoUninitialize() {
    if (t_initCount > 0) --t_initCount;
}

const char* SystemRegistrationFolder() { return "/etc/orv2/automation"; }

void SetRegistrationFolderForTests(const std::string& folder) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.systemFolder = folder.empty() ? SystemRegistrationFolder() : folder;
    registry.system.clear();
    registry.systemRead = false;
}

std::vector<SystemRegistration> ReadRegistrationFolder(const std::string& folder) {
    std::vector<SystemRegistration> result;
    if (!IsTrusted(ParentFolder(folder), true, nullptr) || !IsTrusted(folder, true, nullptr)) return result;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return result;
    int entries = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (++entries > 1024) break;
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (auto reg = ReadRegistrationFile(folder, name)) result.push_back(std::move(*reg));
    }
    ::closedir(dir);
    return result;
}

HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsid) {
    if (!progId || !clsid) return E_INVALIDARG;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const Registration* reg = FindRegistration(registry, progId);
    if (!reg) return CO_E_CLASSSTRING;
    *clsid = reg->clsid;
    return S_OK;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (t_initCount == 0) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER))) return REGDB_E_CLASSNOTREG;
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.mutex);
    const Registration* reg = FindByClsid(registry.host, clsid);
    if (!reg) {
        ReadSystemRegistrations(registry);
        reg = FindByClsid(registry.system, clsid);
    }
    if (!reg) return REGDB_E_CLASSNOTREG;
    if (reg->factory) {
        ClassFactory factory = reg->factory;
        lock.unlock();  // the factory may register classes itself
        return factory(iid, object);
    }
    Registration copy = *reg;
    HRESULT hr = CreateFromModule(registry, copy, iid, object);
    return hr;
}

ServerRefusal ServerRefusalOf(std::u16string_view progId) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const Registration* reg = FindRegistration(registry, progId);
    if (!reg) return RegistrationFileRefusal(registry.systemFolder, progId);
    ServerRefusal why = ModuleRefusal(reg->modulePath);
    if (reg->factory) return {};
    if (reg->fromSystem && TrustedModulePath(reg->modulePath, &why).empty()) return why;
    auto failed = registry.failedModules.find(reg->modulePath);
    return failed != registry.failedModules.end() ? failed->second : ServerRefusal{};
}

HRESULT CoRegisterClassFactory(const char16_t* progId, const CLSID& clsid, ClassFactory factory) {
    if (!progId || !factory) return E_INVALIDARG;
    return Register(Registration{progId, clsid, std::move(factory), {}});
}

HRESULT CoRegisterServerModule(const char16_t* progId, const CLSID& clsid, const std::string& modulePath) {
    if (!progId || modulePath.empty() || modulePath[0] != '/') return E_INVALIDARG;
    return Register(Registration{progId, clsid, {}, modulePath});
}

HRESULT CoRevokeRegistration(const char16_t* progId) {
    if (!progId) return E_INVALIDARG;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (auto it = registry.host.begin(); it != registry.host.end(); ++it) {
        if (WideSameText(it->progId, progId)) {
            registry.host.erase(it);
            return S_OK;
        }
    }
    return CO_E_CLASSSTRING;
}

std::string GuidText(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

bool GuidFromText(const std::string& text, GUID* guid) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    static const int groups[] = {8, 4, 4, 4, 12};
    std::string hex;
    size_t pos = 1;
    for (int g = 0; g < 5; ++g) {
        for (int i = 0; i < groups[g]; ++i, ++pos) {
            if (!std::isxdigit(static_cast<unsigned char>(text[pos]))) return false;
            hex += text[pos];
        }
        if (g < 4 && text[pos++] != '-') return false;
    }
    auto part = [&](size_t at, size_t len) { return static_cast<uint32_t>(std::stoul(hex.substr(at, len), nullptr, 16)); };
    guid->Data1 = part(0, 8);
    guid->Data2 = static_cast<uint16_t>(part(8, 4));
    guid->Data3 = static_cast<uint16_t>(part(12, 4));
    for (int i = 0; i < 8; ++i) guid->Data4[i] = static_cast<uint8_t>(part(16 + 2 * i, 2));
    return true;
}

}  // namespace xls
