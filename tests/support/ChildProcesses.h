// Real child processes for tests of what only separate processes show: file
// locks and share modes between processes, and process-wide state that must
// not leak into the rest of the test program. A child never returns into the
// test program; it leaves with _exit.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Starts body in a child process that exits with body's result. Output is
// flushed on both sides of the fork, so the child's messages are kept and
// the parent's are not written twice.
inline pid_t StartChildProcess(const std::function<int()>& body)
{
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int result = body();
        fflush(nullptr);
        _exit(result);
    }
    return child;
}

// The child's exit code; minus the signal number when a signal ended it;
// -1000 when it cannot be waited for.
inline int WaitForChildProcess(pid_t child)
{
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child)
        return -1000;
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

// Runs body in a child process; true when it returned true there.
inline bool RunInChildProcess(const std::function<bool()>& body)
{
    return WaitForChildProcess(StartChildProcess([&body] { return body() ? 0 : 1; })) == 0;
}

// Starts count children that wait at one gate, so that all of them run
// body(index) at the same moment; true when every one returned true.
inline bool RunChildProcessesTogether(int count, const std::function<bool(int)>& body)
{
    int gate[2];
    if (pipe(gate) != 0)
        return false;
    std::vector<pid_t> children;
    for (int index = 0; index < count; ++index) {
        const pid_t child = fork();
        if (child == 0) {
            close(gate[1]);
            char ignored;
            (void)!read(gate[0], &ignored, 1);  // returns when the parent closes the gate
            _exit(body(index) ? 0 : 1);
        }
        if (child > 0)
            children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]);
    bool allPassed = static_cast<int>(children.size()) == count;
    for (pid_t child : children)
        allPassed = WaitForChildProcess(child) == 0 && allPassed;
    return allPassed;
}

// Runs body in a child process and answers the text it returned there;
// "<child failed>" when the child did not end normally.
inline std::string TextFromChildProcess(const std::function<std::string()>& body)
{
    int channel[2];
    if (pipe(channel) != 0)
        return "<child failed>";
    const pid_t child = StartChildProcess([&] {
        close(channel[0]);
        const std::string text = body();
        for (size_t sent = 0; sent < text.size();) {
            const ssize_t written = write(channel[1], text.data() + sent, text.size() - sent);
            if (written <= 0)
                return 1;
            sent += static_cast<size_t>(written);
        }
        return 0;
    });
    close(channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    close(channel[0]);
    return WaitForChildProcess(child) == 0 ? text : "<child failed>";
}
