#include "native/native_state.h"

#include "engine/workbook/tabrix.h"
#include "platform/exception.h"

namespace xls {

NativeState& State() {
    static NativeState state;
    return state;
}

TForm1& OpenForm() {
    if (!State().Form1) throw Exception("No workbook is open.");
    return *State().Form1;
}

TTabrix2& OpenWorkbook() { return *OpenForm().XLSdll; }

}  // namespace xls
