#pragma once
// The client side of late binding: a member called by name with its arguments in their
// natural order.
#include <span>
#include <string_view>

#include "platform/automation/dispatch.h"

namespace xls {

// Looks the member up (GetIDsOfNames, one name) and invokes it. args are first to last;
// for a put (DISPATCH_PROPERTYPUT or DISPATCH_PROPERTYPUTREF) the last one is the value,
// passed as the named argument DISPID_PROPERTYPUT. The variants are lent, not taken.
// DISP_E_UNKNOWNNAME when the object does not know the name; otherwise Invoke's result,
// with excepInfo filled for DISP_E_EXCEPTION (the caller frees it with ClearExcepInfo).
HRESULT InvokeByName(IDispatch* object, std::u16string_view name, WORD flags, std::span<const VARIANT> args,
                     VARIANT* result, EXCEPINFO* excepInfo, unsigned* argErr = nullptr);

// Frees the strings of exception information and zeroes it.
void ClearExcepInfo(EXCEPINFO* info);

}  // namespace xls
