#pragma once
// The two interfaces of late binding: IUnknown (lifetime and interface queries) and
// IDispatch (members looked up by name and invoked with variant arguments).
#include "platform/automation/ole_types.h"

namespace xls {

#ifdef _WIN32
// The system's interfaces.
using ::IID_IDispatch;
using ::IID_IUnknown;
#else

constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IDispatch : IUnknown {
    // Identifiers of names: names[0] is the member (matched without regard to letter
    // case), further names would be its parameters.
    virtual HRESULT GetIDsOfNames(const IID& iid, DispatchNames names, unsigned count,
                                  LCID lcid, DISPID* ids) = 0;
    // Calls a member: flags is the call kind, params hold the arguments last first, result
    // (may be null) receives a new value, excepInfo (may be null) the server's error with
    // DISP_E_EXCEPTION, argErr (may be null) the index in rgvarg of a refused argument.
    virtual HRESULT Invoke(DISPID member, const IID& iid, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excepInfo, unsigned* argErr) = 0;

protected:
    ~IDispatch() = default;
};
#endif

}  // namespace xls
