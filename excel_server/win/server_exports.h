#pragma once
// The exports of ORV2ExcelServer.dll, from which its module-definition file is made and its
// export table checked: S(name, ordinal, bytes of arguments) for the entry points of a COM
// server (stdcall on 32-bit Windows, exported under their plain names), C(name, ordinal) for
// the host's registration of macros, a C function.
#define ORV2_SERVER_EXPORT_LIST(S, C)                                                                    \
    S(DllCanUnloadNow, 1, 0) S(DllGetClassObject, 2, 12) S(DllRegisterServer, 3, 0) S(DllUnregisterServer, 4, 0) \
    S(DllInstall, 5, 8) C(RegisterAutomationMacro, 6)
