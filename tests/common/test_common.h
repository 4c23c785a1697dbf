#pragma once
// What tests of every folder need around them: the corpus files, folders of their own,
// outside programs run as commands, captured standard error.
#include <functional>
#include <string>
#include <vector>

namespace xls::testcommon {

// Every .xls file of the corpus, sorted by path.
std::vector<std::string> CorpusXlsFiles();
// A fresh, empty folder under the build directory, of this process alone (tests run side
// by side).
std::string FreshDir(const std::string& name);
// Runs a shell command; returns its standard output, and in status (when given) its exit
// code (-1 when it did not end normally).
std::string RunCommand(const std::string& command, int* status = nullptr);
// The file names as shell arguments, each in single quotes after a blank.
std::string QuotedArguments(const std::vector<std::string>& files);
std::string ReadFileText(const std::string& path);
// Lower-case hexadecimal digits of the bytes.
std::string HexOf(const std::string& bytes);
// The message of the Exception f raises, or "(no exception)".
std::string MessageOf(const std::function<void()>& f);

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

}  // namespace xls::testcommon
