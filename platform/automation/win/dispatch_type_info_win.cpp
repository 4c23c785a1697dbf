// The system's IDispatch also offers type information; our objects have none, and their
// callers bind every member by name.
#include "platform/automation/dispatch_object.h"

namespace xls {

HRESULT ORV2_COM_CALL DispatchObject::GetTypeInfoCount(UINT* count) {
    if (!count) return E_INVALIDARG;
    *count = 0;
    return S_OK;
}

HRESULT ORV2_COM_CALL DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
}

}  // namespace xls
