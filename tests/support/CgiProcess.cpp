// Running a program with its own environment, input and output.
#include "CgiProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "ChildProcesses.h"

namespace {

// Appends what the pipe holds; false once the writer closed it.
bool ReadSome(int descriptor, std::string& out)
{
    char buffer[4096];
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    // A read error counts as the end too, so the caller's loop cannot spin on a broken pipe.
    if (count <= 0)
        return false;
    out.append(buffer, static_cast<size_t>(count));
    return true;
}

} // namespace

// Input is fed and both outputs are drained in one poll loop. Writing all input first could
// deadlock: the child would block on a full output pipe while the parent blocks on its input.
CgiResult RunCgiProcess(const std::string& program, const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& environment, const std::string& input,
                        const std::string& workingDirectory, int timeoutSeconds)
{
    CgiResult result;
    int toChild[2], fromChild[2], errorsFromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0 || pipe(errorsFromChild) != 0)
        return result;
    const pid_t child = StartChildProcess([&] {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        dup2(errorsFromChild[1], 2);
        // Holding its own copy of the input's write end, the child would never see end of file.
        close(toChild[1]);
        close(fromChild[0]);
        close(errorsFromChild[0]);
        // The change comes before execve, so a relative program path is looked up from
        // workingDirectory.
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0)
            return 126;
        // All strings are built before any pointer to them is taken, since a growing vector moves
        // its strings.
        std::vector<std::string> assignments;
        for (const auto& [name, value] : environment)
            assignments.push_back(name + "=" + value);
        std::vector<char*> envp, argv{const_cast<char*>(program.c_str())};
        for (auto& assignment : assignments)
            envp.push_back(assignment.data());
        envp.push_back(nullptr);
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve failed.
        return 127;
    });
    // The parent drops the child's ends; with its own copies of the write ends open, its reads
    // would never reach end of file.
    close(toChild[0]);
    close(fromChild[1]);
    close(errorsFromChild[1]);
    // Writing to a child that has closed its input then fails with an error instead of ending the
    // test process.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    // A blocking write of more than the pipe has room for would stall the loop and leave the
    // outputs undrained.
    fcntl(toChild[1], F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool open = true, errorsOpen = true;
    while ((open || errorsOpen) && std::chrono::steady_clock::now() < deadline) {
        // poll skips entries with descriptor -1, so finished pipes drop out.
        pollfd fds[3] = {{open ? fromChild[0] : -1, POLLIN, 0},
                         {written < input.size() ? toChild[1] : -1, POLLOUT, 0},
                         {errorsOpen ? errorsFromChild[0] : -1, POLLIN, 0}};
        // The wait is capped at 100 ms so that the deadline is checked even while the child is
        // silent.
        if (poll(fds, 3, 100) < 0)
            break;
        if (fds[1].revents & (POLLOUT | POLLERR)) {
            const ssize_t count = write(toChild[1], input.data() + written, input.size() - written);
            // If 65536 of 100000 bytes went out, the next round offers the other 34464. A failed
            // write gives up the rest by counting it as written.
            written = count > 0 ? written + count : input.size();
        }
        // Closing tells the child its input is complete; with empty input this happens in the
        // first round.
        if (written >= input.size() && toChild[1] >= 0) {
            close(toChild[1]);
            toChild[1] = -1;
        }
        if (fds[0].revents & (POLLIN | POLLHUP))
            open = ReadSome(fromChild[0], result.output);
        if (fds[2].revents & (POLLIN | POLLHUP))
            errorsOpen = ReadSome(errorsFromChild[0], result.errorOutput);
    }
    if (toChild[1] >= 0)
        close(toChild[1]);
    close(fromChild[0]);
    close(errorsFromChild[0]);
    // An output still open means the loop gave up early, so the child is killed before the wait;
    // exitCode is then -9 if the kill ended it.
    if (open || errorsOpen)
        kill(child, SIGKILL);
    result.exitCode = WaitForChildProcess(child);
    return result;
}

namespace {

// The program started in the folder with its output discarded.
pid_t StartQuietly(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder)
{
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

} // namespace

bool RunAndKill(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                int delayMicroseconds)
{
    const pid_t child = StartQuietly(program, arguments, folder);
    usleep(static_cast<useconds_t>(delayMicroseconds));
    // kill also succeeds on a child that has exited but is not yet reaped, so the wait status has
    // to confirm that a signal ended it.
    const bool running = kill(child, SIGKILL) == 0;
    int status = 0;
    waitpid(child, &status, 0);
    return running && WIFSIGNALED(status);
}

bool RunAndKillWhen(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                    const std::function<bool()>& reached, int timeoutMicroseconds)
{
    const pid_t child = StartQuietly(program, arguments, folder);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeoutMicroseconds);
    int status = 0;
    bool atPoint = false;
    while (std::chrono::steady_clock::now() < deadline) {
        // This call has already reaped the child, so nothing is left to kill or wait for.
        if (waitpid(child, &status, WNOHANG) == child)
            return false;
        if ((atPoint = reached()))
            break;
        usleep(50);
    }
    // Also reached on time-out, where atPoint is still false: the child is ended, but the answer
    // is false.
    const bool running = kill(child, SIGKILL) == 0;
    waitpid(child, &status, 0);
    return atPoint && running && WIFSIGNALED(status);
}
