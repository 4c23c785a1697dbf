#include "native/host_calls.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

namespace xls::hostcalls {

namespace fs = std::filesystem;

namespace {

// The library takes its code page from the locale when it loads: these hosts run under
// the C locale (code page 1252) unless a test loads a copy under another.
[[maybe_unused]] const bool kPlainLocale = [] {
    unsetenv("LC_CTYPE");
    unsetenv("LANG");
    setenv("LC_ALL", "C", 1);
    return true;
}();

}  // namespace

TempDir::TempDir() {
    char pattern[] = "/tmp/orv2_hostcalls_XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::string LoadableCopyOfLibrary(const TempDir& dir, const std::string& name) {
    std::string path = dir.Path() + "/" + name;
    fs::copy_file(ORV2_LIB, path, fs::copy_options::overwrite_existing);
    return path;
}

bool ReadsWorkbooks(const Library& lib) {
    TempDir dir;
    std::string path = dir.Path() + "/probe.xls";
    CapturedStderr err;
    bool read = lib.FileCall("FileNew", path) == 0 && lib.FileCall("FileOpen", path) == 0;
    lib.Call("FileClose");
    return read || err.Text().find("not supported by this build") == std::string::npos;
}

}  // namespace xls::hostcalls
