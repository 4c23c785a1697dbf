#pragma once
// ORV2EXCEL's exports as linked into the test program, by name, so that a test shares the
// automation runtime where it registers the stand-in server.
#include <map>
#include <string>

#include "host/exports.h"

namespace xls::testing {

inline void* LinkedExport(const char* name) {
    static const std::map<std::string, void*> exports = {
#define ORV2_ENTRY_RECORD(n, ordinal, size) {#n, reinterpret_cast<void*>(&::n)},
#define ORV2_ENTRY_PLAIN(n, ordinal) {#n, reinterpret_cast<void*>(&::n)},
        ORV2_EXPORT_LIST(ORV2_ENTRY_RECORD, ORV2_ENTRY_PLAIN) ORV2_EXCEL_EXPORT_LIST(ORV2_ENTRY_RECORD, ORV2_ENTRY_PLAIN)
#undef ORV2_ENTRY_RECORD
#undef ORV2_ENTRY_PLAIN
    };
    auto it = exports.find(name);
    return it == exports.end() ? nullptr : it->second;
}

}  // namespace xls::testing
