// The library takes its ANSI code page from the process's locale when it is loaded, as
// a Windows process takes it from the system locale. Each copy of the library loaded
// under another name has its own state, so one test process sees both code pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>
#include <string>

#include "common/test_common.h"
#include "native/host_calls.h"

namespace xls::hostcalls {
namespace {

namespace fs = std::filesystem;

// The file name FileNew makes of the byte 0xE8: č in code page 1250, è in 1252.
TEST(LibraryCodePage, ChosenByTheLocaleAtLoad) {
    struct Case {
        const char* locale;
        const char* letter;  // UTF-8
    };
    for (Case c : {Case{"hr_HR.UTF-8", "\xC4\x8D"}, Case{"en_US.CP1250", "\xC4\x8D"}, Case{"C", "\xC3\xA8"},
                   Case{"de_DE.UTF-8", "\xC3\xA8"}}) {
        TempDir dir;
        std::string copy = LoadableCopyOfLibrary(dir, "libORV2XLS_copy.so");
        std::unique_ptr<Library> lib;
        {
            testcommon::LocaleEnvironment env(c.locale);
            lib = std::make_unique<Library>(copy);
        }
        ASSERT_TRUE(lib->Loaded());
        ASSERT_EQ(lib->FileCall("FileNew", dir.Path() + "/\xE8.xls"), 0) << c.locale;
        EXPECT_TRUE(fs::exists(dir.Path() + "/" + c.letter + ".xls")) << c.locale;
    }
}

}  // namespace
}  // namespace xls::hostcalls
