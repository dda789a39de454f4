// Test support: the input goes through a temporary file so that the script
// can be started with popen and read back in one pass. The system's own
// interpreter runs it, where the Debian reference packages are installed.
#include "PythonReference.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

std::string RunPythonScript(const std::string& scriptPath, const std::string& input)
{
    char inputPath[] = "/tmp/qv_python_input_XXXXXX";
    const int descriptor = mkstemp(inputPath);
    if (descriptor < 0)
        return {};
    const bool written = write(descriptor, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(descriptor);
    std::string output;
    if (written) {
        const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
        const std::string command = std::string(python) + " '" + scriptPath + "' < '" + inputPath + "'";
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char chunk[4096];
            size_t got = 0;
            while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
                output.append(chunk, got);
            if (pclose(pipe) != 0)
                output.clear();
        }
    }
    unlink(inputPath);
    return output;
}

std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t got = 0;
        while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
            output.append(chunk, got);
        pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}
