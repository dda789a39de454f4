// A scratch folder under /tmp for the store benchmarks, made once per
// process with the per-process transaction store set up in it, and removed
// with everything in it when the process ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "objects/store/SQLiteTransactionStore.h"

class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvbench.XXXXXX").string();
        m_path = mkdtemp(pattern.data());
        SetUpTransactionStore((m_path + "/transaction").c_str(), nullptr);
    }
    ~BenchFolder() { std::filesystem::remove_all(m_path); }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline const BenchFolder& Folder()
{
    static const BenchFolder folder;
    return folder;
}
