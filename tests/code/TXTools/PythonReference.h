// Runs a Python reference script of tests/code/TXTools/fixtures with the
// given standard input and returns its standard output (empty on failure).
#pragma once

#include <string>

std::string RunPythonReference(const std::string& script, const std::string& input);
