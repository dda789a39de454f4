// Runs a program the way a web server runs a CGI program: a given
// environment only, bytes on standard input, standard output and standard
// error collected, with
// a time-out so that a hung child cannot hang the test.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

struct CgiResult {
    int exitCode = -1000;  // minus the signal number when a signal ended it
    std::string output;
    std::string errorOutput;  // standard error
};

CgiResult RunCgiProcess(const std::string& program, const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& environment, const std::string& input,
                        const std::string& workingDirectory = "", int timeoutSeconds = 20);

// Starts the program with the arguments in the folder (the caller's
// environment, output discarded) and kills it (SIGKILL) after the delay;
// true when it was still running then.
bool RunAndKill(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                int delayMicroseconds);
// The same, killed as soon as reached() answers true (asked about every
// 50 microseconds) or, at the latest, once the program ended or after
// timeoutMicroseconds; true when the kill came at reached() and found the
// program running.
bool RunAndKillWhen(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                    const std::function<bool()>& reached, int timeoutMicroseconds);
