// Runs a Python reference script with the given standard input and returns
// its standard output (empty on failure). The runner lives in the shared
// test support library; the short form finds the script in the fixtures/
// folder of the test program that includes this header.
#pragma once

#include <string>

std::string RunPythonScript(const std::string& scriptPath, const std::string& input);
// What a shell command writes to its standard output, trailing line ends
// removed; empty when it cannot be started.
std::string CommandOutput(const std::string& command);

#ifdef QV_TEST_SOURCE_DIR
inline std::string RunPythonReference(const std::string& script, const std::string& input)
{
    return RunPythonScript(QV_TEST_SOURCE_DIR "/fixtures/" + script, input);
}
#endif
