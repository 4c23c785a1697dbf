/*
 * Calls a member of a late-bound object by name. The name is resolved to an identifier with one
 * GetIDsOfNames call, and the arguments are reversed into the last-first block that Invoke
 * expects. A put's value is marked as the named DISPID_PROPERTYPUT argument, and ClearExcepInfo
 * releases the strings a server wrote into exception information.
 */
#include "platform/automation/dispatch_call.h"

#include <string>
#include <vector>

#include "platform/automation/bstr.h"
#include "platform/automation/variant.h"

namespace xls {

HRESULT InvokeByName(IDispatch* object, std::u16string_view name, WORD flags, std::span<const VARIANT> args,
                     VARIANT* result, EXCEPINFO* excepInfo, unsigned* argErr) {
    if (!object) return E_POINTER;
    // The view is copied into an owned buffer because a string_view need not end in NUL, and the
    // names array needs a terminated string.
    std::u16string member(name);
    OLECHAR* names[] = {reinterpret_cast<OLECHAR*>(member.data())};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;

    // rgvarg holds the arguments last first; a put's value goes first, as the named one.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID putId = DISPID_PROPERTYPUT;
    // For a put with args {a, b, v}, rgvarg is {v, b, a}, so rgvarg[0] is the value that the
    // single named argument refers to.
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<unsigned>(reversed.size()), 0};
    // A put with no arguments is sent without a named argument; DispatchArgs on the server side
    // then refuses it.
    if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && !reversed.empty()) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    // Zeroed first so that ClearExcepInfo frees nothing stale when the server leaves the block
    // untouched.
    if (excepInfo) *excepInfo = EXCEPINFO{};
    return object->Invoke(id, IID_NULL, 0, flags, &params, result, excepInfo, argErr);
}

void ClearExcepInfo(EXCEPINFO* info) {
    if (!info) return;
    SysFreeString(info->bstrSource);
    SysFreeString(info->bstrDescription);
    SysFreeString(info->bstrHelpFile);
    *info = EXCEPINFO{};
}

}  // namespace xls
