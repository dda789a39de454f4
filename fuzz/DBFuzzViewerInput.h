// What the targets over the database application's HTML writers share: the
// server whose script name begins every page link, and the input split at
// zero bytes into the texts a target places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "objects/shell/HGeneralServer.h"

class FuzzScriptServer : public HGeneralServer {
public:
    const char* GetScriptFileName() override { return "qv.cgi"; }
};

// Exactly count texts; the last takes the zero bytes beyond the others.
inline std::vector<std::string> SplitAtZeroBytes(const uint8_t* data, size_t size, size_t count)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < count)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    parts.resize(count);
    return parts;
}
