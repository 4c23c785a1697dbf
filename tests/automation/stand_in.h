#pragma once
// The fixture of the tests that run the same host calls through ORV2XLS and ORV2EXCEL with
// the stand-in for the spreadsheet application.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "automation/linked_exports.h"
#include "automation/records.h"
#include "common/message_capture.h"
#include "common/test_common.h"
#include "excel_server/objects.h"
#include "platform/automation/com_runtime.h"

namespace xls::testing {

// ORV2XLS loaded as a host loads it and ORV2EXCEL's exports linked in, driving the stand-in
// server registered for the test; both speak English, and a test has a folder of its own.
class StandIn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CoRegisterServerModule(u"Excel.Application", excel::kApplicationClsid, ORV2_EXCEL_SERVER), S_OK);
        xls_ = dlopen(ORV2_LIB, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(xls_, nullptr) << dlerror();
        dir_ = testcommon::FreshDir("automation_stand_in");
        for (const HostExports* lib : {&excel_, &native_}) {
            Record english = RecordBuilder(6).I32(2, 1).Done();
            ASSERT_EQ(lib->Call("LanguageSet", english), 0);
        }
    }
    void TearDown() override {
        {
            testcommon::CapturedStderr quiet;
            excel_.Call("FileClose");
            native_.Call("FileClose");
        }
        if (xls_) dlclose(xls_);
        CoRevokeRegistration(u"Excel.Application");
        CoUninitialize();
    }

    int32_t FileCall(const HostExports& lib, const char* name, const std::string& path) {
        Record r = RecordBuilder(262).Text(2, 6, path).Done();
        return lib.Call(name, r);
    }

    HostExports excel_{LinkedExport};
    void* xls_ = nullptr;
    HostExports native_{[this](const char* name) { return xls_ ? dlsym(xls_, name) : nullptr; }};
    testcommon::MessageCapture messages_;
    std::string dir_;
};

// In a child process of root: /etc shows, for this process and its children alone, a
// registration of the stand-in server made as the administrator makes one, so that the
// loaded ORV2EXCEL (which reads no other) finds it. It names a copy of the module in a
// folder of the administrator's (/etc/orv2/lib), since the runtime loads no module from a
// folder others may write, as the build folder may be (a clone under /tmp). Returns "" when
// it worked, else why it is not possible here.
std::string RegisterStandInForTheSystem(const std::string& scratch);

}  // namespace xls::testing
