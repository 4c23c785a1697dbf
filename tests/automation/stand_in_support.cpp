#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "automation/stand_in.h"

namespace xls::testing {

namespace fs = std::filesystem;

std::string RegisterStandInForTheSystem(const std::string& scratch) {
    auto failed = [](const std::string& what) { return what + ": " + std::strerror(errno); };
    if (getuid() != 0) return "not root: no private mount namespace";
    if (unshare(CLONE_NEWNS) != 0) return failed("no private mount namespace");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("mounts not private");
    // The overlay's own folders lie on a file system of this namespace alone, whatever file
    // system the build folder is on.
    fs::create_directories(scratch);
    if (mount("tmpfs", scratch.c_str(), "tmpfs", 0, "mode=0755") != 0) return failed("no tmpfs for the overlay");
    const std::string upper = scratch + "/upper", work = scratch + "/work";
    fs::create_directories(upper);
    fs::create_directories(work);
    fs::permissions(upper, fs::perms(0755));
    const std::string options = "lowerdir=/etc,upperdir=" + upper + ",workdir=" + work;
    if (mount("overlay", "/etc", "overlay", 0, options.c_str()) != 0) return failed("no overlay on /etc");
    for (const char* folder : {"/etc/orv2", "/etc/orv2/automation", "/etc/orv2/lib"}) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms(0755));
    }
    const std::string module = "/etc/orv2/lib/libORV2ExcelServer.so";
    fs::copy_file(ORV2_EXCEL_SERVER, module, fs::copy_options::overwrite_existing);
    fs::permissions(module, fs::perms(0644));
    std::FILE* f = std::fopen("/etc/orv2/automation/Excel.Application", "w");
    if (!f) return failed("no registration file");
    std::fprintf(f, "clsid={3F9E2A51-7C2D-4B8E-9A61-0D52E417B3C8}\nmodule=%s\n", module.c_str());
    std::fclose(f);
    return "";
}

}  // namespace xls::testing
