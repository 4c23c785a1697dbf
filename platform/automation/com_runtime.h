#pragma once
// Object creation by ProgID. A class is known only through a registration in a trusted
// place: a call of the host process itself (CoRegisterClassFactory, CoRegisterServerModule),
// or a file in SystemRegistrationFolder() that only the administrator can write. Nothing
// is looked up through the working directory or the environment. A server module is
// loaded with local symbols and stays loaded; it exports kServerEntryPoint (and may export
// kServerCodePageEntryPoint).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/dispatch.h"

namespace xls {

// Why a server registration or module is passed over: the entry on its way that decided it
// and what is wrong with that entry. `kind` None: nothing was passed over.
struct ServerRefusal {
    enum class Kind {
        None,
        Missing,           // the entry does not exist
        NotFile,           // a plain file was expected
        NotFolder,         // a folder was expected
        NotAdministrators, // it belongs to `owner`, not to user 0
        OpenToOthers,      // its group or others may write it (`mode`)
        TooManyLinks,      // its symbolic links lead on too long, or in a circle
        Malformed,         // a registration without "clsid={...}" and "module=/..."
        NotLoadable,       // the loader refused the module (`detail` says why)
        NoEntryPoint,      // the module exports no kServerEntryPoint
    };
    Kind kind = Kind::None;
    std::string subject;  // the registration file or the server module refused
    bool module = false;  // whether `subject` is a server module
    std::string entry;    // the file, folder or link that decided it
    bool entryFolder = false;
    uint32_t owner = 0;
    uint32_t mode = 0;    // the entry's permission bits
    std::string detail;
};

#ifdef _WIN32
// The system's registrations are not ours to judge.
inline ServerRefusal ServerRefusalOf(std::u16string_view) { return {}; }
// The system's (ole32): classes are registered in the registry.
using ::CoCreateInstance;
using ::CoInitializeEx;
using ::CoUninitialize;
inline HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsid) {
    return ::CLSIDFromProgID(reinterpret_cast<const OLECHAR*>(progId), clsid);
}
#else
// Starts (or nests) the use of the runtime on the calling thread: S_OK the first time,
// S_FALSE when it is in use already.
HRESULT CoInitialize(void* reserved);
// The same; the runtime has one threading model, whatever coInit asks for.
HRESULT CoInitializeEx(void* reserved, uint32_t coInit);
// Ends one CoInitialize of the calling thread.
void CoUninitialize();

// The class registered under a ProgID (letter case does not count); CO_E_CLASSSTRING when
// there is none.
HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsid);
// A new object of the class, asked for interface iid; needs CoInitialize on the thread.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid, void** object);

// Makes a new object of a class for the interface asked for.
using ClassFactory = std::function<HRESULT(const IID& iid, void** object)>;
// Registers a class made in this process (replacing a registration of the same ProgID).
HRESULT CoRegisterClassFactory(const char16_t* progId, const CLSID& clsid, ClassFactory factory);
// Registers a class served by the module at an absolute path.
HRESULT CoRegisterServerModule(const char16_t* progId, const CLSID& clsid, const std::string& modulePath);
// Withdraws a registration of this process.
HRESULT CoRevokeRegistration(const char16_t* progId);

// The folder of the administrator's registrations: one file per ProgID, named after it,
// with the lines "clsid={xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" and "module=<absolute path>".
// The folder, its parent and the file must belong to the administrator (user 0) and be
// writable by nobody else.
const char* SystemRegistrationFolder();
// For tests alone (no library calls it): the runtime reads the administrator's registrations
// from `folder` instead, from the next look-up on; an empty text goes back to
// SystemRegistrationFolder(). Lets a test see the machine as if nobody had registered a server.
void SetRegistrationFolderForTests(const std::string& folder);

// A registration as read from a folder of the administrator's registrations.
struct SystemRegistration {
    std::u16string progId;
    CLSID clsid;
    std::string modulePath;
};
// The registrations of a folder whose files, the folder and its parent are trusted; files
// that are not (wrong owner, writable by others, not plain files, malformed) are passed over.
std::vector<SystemRegistration> ReadRegistrationFolder(const std::string& folder);

// The file a module path of the administrator's registrations leads to, when only the
// administrator can change what is loaded from it: the path is absolute, and every folder
// from the root down, the module itself and, for each symbolic link on the way, every folder
// and file its target leads through belong to user 0 and are writable by nobody else. Empty
// when not: such a module is never loaded.
std::string TrustedModulePath(const std::string& path);

// The entry point of a server module, extern "C":
// HRESULT AutomationCreateInstance(const CLSID* clsid, const IID* iid, void** object)
constexpr const char* kServerEntryPoint = "AutomationCreateInstance";
using ServerEntryPoint = HRESULT (*)(const CLSID* clsid, const IID* iid, void** object);
// A server module may also export, extern "C", void AutomationUseAnsiCodePage(int codePage):
// before each object it makes, it is handed the ANSI code page of the module that asks for
// the object, and takes it as its own. On Windows every module of a process reads the
// thread's code page; here each module has its own, and a server that converted text in
// another code page than its client's would lose the letters the two do not share.
constexpr const char* kServerCodePageEntryPoint = "AutomationUseAnsiCodePage";
using ServerCodePageEntryPoint = void (*)(int codePage);

// Why the class registered under a ProgID could not be made: the registration file of the
// administrator's folder that is passed over, or the server module that is not loaded (not
// trusted, refused by the loader, without its entry point). None when the ProgID has no
// registration at all, or one that works.
ServerRefusal ServerRefusalOf(std::u16string_view progId);
// TrustedModulePath, and where it gives the empty text, why.
std::string TrustedModulePath(const std::string& path, ServerRefusal* why);

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" and back; false for a text of another form.
std::string GuidText(const GUID& guid);
bool GuidFromText(const std::string& text, GUID* guid);
#endif

}  // namespace xls
