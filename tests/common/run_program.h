#pragma once
// Programs run by the tests and the benchmarks: each argument is one word, whatever it
// holds, with no shell between.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace xls::testcommon {

// What becomes of a program's standard error: shown on ours, dropped, or joined to its
// output.
enum class Stderr { Shown, Dropped, Joined };
// Where a program runs: its working folder, and the file it reads as standard input ("" for
// ours, each; a relative input is found from its working folder).
struct RunPlace {
    std::string Dir = "";
    std::string Input = "";
};

// Runs the program (a path, or a name found on the PATH) with its arguments and waits for
// it. Its standard output is handed back in output where that is given, else dropped.
// Returns its exit code, or -1 when it could not start or did not end normally.
inline int RunProgram(const std::vector<std::string>& command, std::string* output, Stderr errors = Stderr::Shown,
                      const RunPlace& place = {}) {
    if (command.empty()) return -1;
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    int out[2] = {-1, -1};
    if (output && pipe2(out, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!place.Dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, place.Dir.c_str());
    if (!place.Input.empty()) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, place.Input.c_str(), O_RDONLY, 0);
    if (output)
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errors == Stderr::Dropped || (errors == Stderr::Joined && !output))
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    else if (errors == Stderr::Joined)
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        close(out[1]);
        char buffer[65536];
        for (ssize_t n; spawned == 0 && ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR));)
            if (n > 0) output->append(buffer, size_t(n));
        close(out[0]);
    }
    if (spawned != 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace xls::testcommon
