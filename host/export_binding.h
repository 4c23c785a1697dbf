#pragma once
// How our libraries export a function to their host: C linkage, by plain name, and the
// calling convention of the host interface. On 32-bit Windows that is stdcall (the callee
// removes its arguments); elsewhere it is the platform's only C convention.
#if defined(_WIN32)
// The module-definition file of the library names its exports and their ordinals.
#define ORV2_API extern "C"
#else
// Only the names of the library's version script reach the dynamic symbol table.
#define ORV2_API extern "C" __attribute__((visibility("default")))
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define ORV2_CALL __stdcall
#else
#define ORV2_CALL
#endif
