#pragma once
// Loads the library as a host does (dlopen, calls by name) and captures the message
// boxes its default sink writes to standard error.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/test_common.h"

namespace xls::testing {

using RecordExport = int32_t (*)(void*, int32_t);
using PlainExport = int32_t (*)();

class HostLibrary {
public:
    HostLibrary() : handle_(dlopen(ORV2_LIB, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) ADD_FAILURE() << dlerror();
    }
    ~HostLibrary() {
        if (handle_) dlclose(handle_);
    }
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;

    void* Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

    // Calls a record export with the whole buffer, as a host does (size minus 1).
    int32_t Call(const char* name, std::vector<uint8_t>& record) const {
        auto f = reinterpret_cast<RecordExport>(Symbol(name));
        if (!f) {
            ADD_FAILURE() << "no export " << name;
            return -1;
        }
        return f(record.data(), static_cast<int32_t>(record.size()) - 1);
    }
    int32_t Call(const char* name) const {
        auto f = reinterpret_cast<PlainExport>(Symbol(name));
        if (!f) {
            ADD_FAILURE() << "no export " << name;
            return -1;
        }
        return f();
    }

    void SetLanguage(int32_t language) const {
        std::vector<uint8_t> r(6);
        PutInt32(r, 2, language);
        EXPECT_EQ(Call("LanguageSet", r), 0);
    }

    static void PutInt32(std::vector<uint8_t>& r, size_t offset, int32_t v) {
        for (int i = 0; i < 4; ++i) r[offset + i] = uint8_t(uint32_t(v) >> (8 * i));
    }
    static int32_t GetInt32(const std::vector<uint8_t>& r, size_t offset) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | r[offset + i];
        return int32_t(v);
    }
    // A text field: the count, then the characters (the rest of the array left as it is).
    static void PutText(std::vector<uint8_t>& r, size_t countOffset, size_t arrayOffset, const std::string& text,
                        int32_t count) {
        PutInt32(r, countOffset, count);
        std::memcpy(r.data() + arrayOffset, text.data(), text.size());
    }

private:
    void* handle_;
};

using testcommon::CapturedStderr;

}  // namespace xls::testing
