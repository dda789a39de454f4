// The bytes of every stored file of an installation's data and file
// folders, to show that a refused request wrote nothing anywhere.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "program/LoginBrowser.h"

namespace installation_snapshot {

using Files = std::map<std::string, std::string>;

// path -> bytes; the gate that every request passes (it holds no one's
// data) is left out.
inline Files Snapshot(const std::string& home)
{
    Files files;
    for (const char* folder : {"/tx5/data", "/tx5/file"}) {
        if (!std::filesystem::exists(home + folder))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home + folder)) {
            if (entry.is_regular_file() && entry.path().filename() != "maint.gate")
                files[entry.path().string()] = browser_tests::FileBytes(entry.path().string());
        }
    }
    return files;
}

// The paths whose bytes differ, came or went, one a line.
inline std::string Changed(const Files& before, const Files& after)
{
    std::string changed;
    for (const auto& [path, bytes] : before) {
        const auto found = after.find(path);
        if (found == after.end() || found->second != bytes)
            changed += path + "\n";
    }
    for (const auto& [path, bytes] : after) {
        if (!before.count(path))
            changed += path + "\n";
    }
    return changed;
}

}  // namespace installation_snapshot
