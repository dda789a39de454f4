// What the batch job tests share: reading a file whole, and a new
// installation made by the installation script (its qv.cgi and db.cgi
// linked to the program given), as a job's command line finds it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CgiProcess.h"

namespace BatchTestFiles {

// The file's bytes; empty when it cannot be read.
inline std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A fatal failure with the script's error output when it fails: call it
// inside ASSERT_NO_FATAL_FAILURE.
inline void MakeInstallation(const std::string& folder, const std::string& program = QV_EXECUTABLE)
{
    const CgiResult made = RunCgiProcess(QV_SOURCE_ROOT "/scripts/new-installation.sh", {folder, program},
                                         {{"PATH", std::getenv("PATH")}}, "", "", 60);
    ASSERT_EQ(made.exitCode, 0) << made.errorOutput;
}

} // namespace BatchTestFiles
