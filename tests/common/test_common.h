#pragma once
// What tests of every folder need around them: the corpus files, folders of their own,
// outside programs run as commands, captured standard error.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/run_program.h"

namespace xls::testcommon {

// The corpus of real files that other programs wrote (see README) lies outside the
// repository: in the folder $ORV2_CORPUS where that is set, else ../shared/corpus beside
// it. Its folder, or "" where that folder does not exist.
const std::string& CorpusDir();
// Why a test that reads the corpus skips where there is none: the folder it looked for.
std::string NoCorpusMessage();
// A file of the corpus, by its path in it ("xlrd/profiles.xls").
std::string CorpusFile(const std::string& relative);
// Every .xls file of the corpus, sorted by path; none where there is no corpus.
std::vector<std::string> CorpusXlsFiles();
// Ends (skips) the test that reads the corpus where there is none, saying so in one line.
#define ORV2_SKIP_WITHOUT_CORPUS() \
    if (::xls::testcommon::CorpusDir().empty()) GTEST_SKIP() << ::xls::testcommon::NoCorpusMessage()
// A fresh, empty folder under the build directory, of this process alone (tests run side
// by side).
std::string FreshDir(const std::string& name);
// Debian's Python, whose modules (xlrd, olefile, msoffcrypto) the oracles use.
inline constexpr const char* kPython = "/usr/bin/python3";
// Runs a program (an outside oracle of the tests, or one of ours as a user runs it) with its
// arguments, each one word whatever it holds; returns its output, and in status (when given)
// its exit code (-1 when it did not start or end normally). This and the runners below are
// the one way a test starts a program. A test that starts an outside one (any but those of
// the build folder) carries the ctest label "oracle", and one that carries it starts one:
// run by ctest, a test fails where that does not hold (tests/CMakeLists.txt).
std::string RunOracle(const std::vector<std::string>& command, int* status = nullptr, Stderr errors = Stderr::Shown,
                      const RunPlace& place = {});
// The same for a Python script (its path, or "-c" and the code) and its arguments.
std::string RunPython(const std::vector<std::string>& arguments, int* status = nullptr, Stderr errors = Stderr::Shown,
                      const RunPlace& place = {});
// A Python script run over files, named after it.
std::string RunPythonOnFiles(const std::string& script, const std::vector<std::string>& files, int* status = nullptr,
                             Stderr errors = Stderr::Shown);
// Node.js with SheetJS (the packages of tests/js): a script (its path, or "-e" and the code)
// and its arguments.
std::string RunNode(const std::vector<std::string>& arguments, int* status = nullptr, Stderr errors = Stderr::Shown);
// Whether a program of that name is installed (on the PATH); it starts nothing.
bool HasProgram(const std::string& name);
// What Gnumeric reads of a workbook, as its XML file (uncompressed), written beside it; ""
// where ssconvert is not installed or refuses the file.
std::string GnumericXml(const std::string& path);
// What Apache POI (Debian's, run by the machine's JDK) reads of each file, one run for all:
// "== <path>", then "sheet <name>" and "<cell> <text as POI formats it>" lines, or "error
// <exception>" where POI refuses the file (tests/common/poi_cells.java). With activeCell,
// each sheet line is followed by "active <the sheet's active cell>".
std::string PoiCells(const std::vector<std::string>& files, bool activeCell = false);
// The names a shared library exports (its dynamic symbols), sorted.
std::vector<std::string> DynamicSymbols(const std::string& library);
std::string ReadFileText(const std::string& path);
// The names in a folder, sorted (a temporary file left behind shows here).
std::vector<std::string> FileNames(const std::string& dir);
// Lower-case hexadecimal digits of the bytes.
std::string HexOf(const std::string& bytes);
// The bytes that hexadecimal digits stand for (two digits a byte).
std::string FromHex(const std::string& hex);
std::vector<uint8_t> BytesOfHex(const std::string& hex);
// The message of the Exception f raises, or "(no exception)".
std::string MessageOf(const std::function<void()>& f);

// Runs body in a forked child process and returns what body returned, or -1 when the child
// did not end normally. Expectations that fail in the child are printed by the child; let
// body return ::testing::Test::HasFailure() to pass them on.
int RunInChild(const std::function<int()>& body);
// In a child process of root: becomes an unprivileged user (uid and gid 65534, no other
// groups). False when that is not possible.
bool BecomeUnprivilegedUser();
// A child's code for "the case can not be set up here".
inline constexpr int kSkipped = 77;
// Runs body as a user who is not root and owns folder: in this process when it is not
// root's; else folder is given to the unprivileged user and body runs in a child become that
// user (kSkipped when it could not). Returns what body returned.
int RunAsUnprivilegedUser(const std::string& folder, const std::function<int()>& body);
// In a child process of root: mounts a file system of `bytes` bytes on folder, in a mount
// namespace of the child alone. False when that is not possible.
bool MountSmallDisk(const std::string& folder, size_t bytes);
inline constexpr unsigned kUnprivilegedId = 65534;

// Captures what is written to standard error (file descriptor 2) while it lives.
class CapturedStderr {
public:
    CapturedStderr();
    ~CapturedStderr();
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;
    // Stops capturing (once) and returns what was written.
    std::string Text();

private:
    int fd_ = -1;
    int saved_ = -1;
    std::string text_;
};

// The locale variables LC_ALL, LC_CTYPE and LANG while it lives: LC_ALL set to the locale
// given (none where it is null), the other two unset; then as they were.
class LocaleEnvironment {
public:
    explicit LocaleEnvironment(const char* lcAll);
    ~LocaleEnvironment();
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

private:
    std::vector<std::optional<std::string>> saved_;
};

}  // namespace xls::testcommon
