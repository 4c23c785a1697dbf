#pragma once
// The exports that ORV2EXCEL has beyond the shared list, in the form of export_list.h.
#define ORV2_EXCEL_EXPORT_LIST(R, N) R(ExecMacro, 46, 262)
