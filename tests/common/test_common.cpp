#include "common/test_common.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include <gtest/gtest.h>

#include <grp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/exception.h"

namespace xls::testcommon {

namespace fs = std::filesystem;

namespace {

// The folder where the corpus is looked for.
std::string CorpusPlace() {
    const char* chosen = std::getenv("ORV2_CORPUS");
    return chosen && *chosen ? chosen : ORV2_ROOT "/../shared/corpus";
}

}  // namespace

const std::string& CorpusDir() {
    static const std::string dir = [] {
        std::error_code error;
        const std::string place = CorpusPlace();
        return fs::is_directory(place, error) ? fs::weakly_canonical(place, error).string() : std::string();
    }();
    return dir;
}

std::string NoCorpusMessage() {
    return "no corpus of real files at " + CorpusPlace() + " (set ORV2_CORPUS to its folder)";
}

std::string CorpusFile(const std::string& relative) { return CorpusDir() + "/" + relative; }

std::vector<std::string> CorpusXlsFiles() {
    std::vector<std::string> files;
    if (CorpusDir().empty()) return files;
    for (const auto& e : fs::recursive_directory_iterator(CorpusDir())) {
        if (!e.is_regular_file()) continue;
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext == ".xls") files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string FreshDir(const std::string& name) {
    const fs::path p = fs::path(ORV2_BUILD_DIR) / "test_tmp" / (name + "_" + std::to_string(getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

namespace {

// How a test run by ctest stands to outside programs: ctest tells each test whether it
// carries the label "oracle" (tests/CMakeLists.txt).
enum class Outside { Unknown, Expected, Refused };
Outside OutsidePrograms() {
    const char* told = std::getenv("ORV2_OUTSIDE_PROGRAMS");
    const std::string text = told ? told : "";
    return text == "expected" ? Outside::Expected : text == "refused" ? Outside::Refused : Outside::Unknown;
}

// The outside programs this process started, in memory that the children it forks
// (RunInChild) share, so that theirs count too. ctest runs each test in a process of its
// own: what its suite's set-up started counts for it.
std::atomic<int>& StartedPrograms() {
    static std::atomic<int>* started = [] {
        void* shared = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        return new (shared == MAP_FAILED ? ::operator new(sizeof(std::atomic<int>)) : shared) std::atomic<int>(0);
    }();
    return *started;
}

// Fails a test labelled "oracle" that ends, neither failed nor skipped, without having
// started an outside program.
class OracleLabelCheck : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        const ::testing::TestResult& result = *test.result();
        if (OutsidePrograms() == Outside::Expected && StartedPrograms() == 0 && !result.Failed() && !result.Skipped())
            ADD_FAILURE() << "The test carries the label oracle but started no outside program: "
                             "take it from tests/oracle_tests.txt.";
    }
};
const bool kOracleLabelChecked = [] {
    StartedPrograms();  // shared before any child is forked
    ::testing::UnitTest::GetInstance()->listeners().Append(new OracleLabelCheck);
    return true;
}();

}  // namespace

std::string RunOracle(const std::vector<std::string>& command, int* status, Stderr errors, const RunPlace& place) {
    const bool ours = !command.empty() && command[0].rfind(ORV2_BUILD_DIR "/", 0) == 0;
    if (!ours) {
        if (OutsidePrograms() == Outside::Refused) {
            ADD_FAILURE() << "The test starts the outside program " << (command.empty() ? "" : command[0])
                          << " but does not carry the label oracle: add it to tests/oracle_tests.txt.";
            if (status) *status = -1;
            return "";
        }
        ++StartedPrograms();
    }
    std::string out;
    const int code = RunProgram(command, &out, errors, place);
    if (status) *status = code;
    return out;
}

std::string RunPython(const std::vector<std::string>& arguments, int* status, Stderr errors, const RunPlace& place) {
    std::vector<std::string> command{kPython};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunOracle(command, status, errors, place);
}

std::string RunPythonOnFiles(const std::string& script, const std::vector<std::string>& files, int* status,
                             Stderr errors) {
    std::vector<std::string> arguments{script};
    arguments.insert(arguments.end(), files.begin(), files.end());
    return RunPython(arguments, status, errors);
}

std::string RunNode(const std::vector<std::string>& arguments, int* status, Stderr errors) {
    std::vector<std::string> command{"node"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // node finds the packages from the folder it runs in.
    return RunOracle(command, status, errors, {.Dir = ORV2_ROOT "/tests/js"});
}

bool HasProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

std::string GnumericXml(const std::string& path) {
    if (!HasProgram("ssconvert")) return "";
    const std::string xml = path + ".gnumeric";
    fs::remove(xml);
    RunOracle({"ssconvert", "--export-type=Gnumeric_XmlIO:sax:0", path, xml}, nullptr, Stderr::Dropped);
    return ReadFileText(xml);
}

std::string PoiCells(const std::vector<std::string>& files, bool activeCell) {
    const std::string jars = "/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:"
                             "/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar:"
                             "/usr/share/java/commons-logging.jar";
    std::vector<std::string> command{"java", "-cp", jars, ORV2_ROOT "/tests/common/poi_cells.java"};
    if (activeCell) command.push_back("--active");
    command.insert(command.end(), files.begin(), files.end());
    return RunOracle(command, nullptr, Stderr::Dropped);
}

std::vector<std::string> DynamicSymbols(const std::string& library) {
    std::istringstream lines(RunOracle({"nm", "-D", "--defined-only", library}));
    std::vector<std::string> names;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string address, type, name;
        if (words >> address >> type >> name) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> FileNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string HexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::vector<uint8_t> BytesOfHex(const std::string& hex) {
    const std::string bytes = FromHex(hex);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no exception)";
}

int RunInChild(const std::function<int()>& body) {
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        int code = 2;
        try {
            code = body();
        } catch (...) {
        }
        fflush(stdout);
        fflush(stderr);
        _exit(code);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool BecomeUnprivilegedUser() {
    return getuid() == 0 && setgroups(0, nullptr) == 0 && setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) == 0 &&
           setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) == 0;
}

int RunAsUnprivilegedUser(const std::string& folder, const std::function<int()>& body) {
    if (getuid() != 0) return body();
    if (chown(folder.c_str(), kUnprivilegedId, kUnprivilegedId) != 0) return kSkipped;
    return RunInChild([&] { return BecomeUnprivilegedUser() ? body() : kSkipped; });
}

bool MountSmallDisk(const std::string& folder, size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    return getuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

CapturedStderr::CapturedStderr() {
    fflush(stderr);
    char name[] = "/tmp/orv2_stderr_XXXXXX";
    fd_ = mkstemp(name);
    unlink(name);
    saved_ = dup(2);
    dup2(fd_, 2);
}

CapturedStderr::~CapturedStderr() { Text(); }

std::string CapturedStderr::Text() {
    if (saved_ >= 0) {
        fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        const off_t size = lseek(fd_, 0, SEEK_END);
        text_.resize(size_t(size));
        if (pread(fd_, text_.data(), text_.size(), 0) != size) text_.clear();
        close(fd_);
    }
    return text_;
}

namespace {
constexpr const char* kLocaleVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
}  // namespace

LocaleEnvironment::LocaleEnvironment(const char* lcAll) {
    for (const char* name : kLocaleVariables) {
        const char* v = getenv(name);
        saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        unsetenv(name);
    }
    if (lcAll) setenv("LC_ALL", lcAll, 1);
}

LocaleEnvironment::~LocaleEnvironment() {
    for (size_t i = 0; i < saved_.size(); ++i) {
        if (saved_[i]) setenv(kLocaleVariables[i], saved_[i]->c_str(), 1);
        else unsetenv(kLocaleVariables[i]);
    }
}

}  // namespace xls::testcommon
