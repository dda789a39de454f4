// Moves the process into a directory for one test and back afterwards.
#pragma once

#include <string>
#include <unistd.h>

class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& path)
    {
        char buffer[4096];
        m_saved = getcwd(buffer, sizeof buffer) ? buffer : "/";
        m_ok = chdir(path.c_str()) == 0;
    }
    ~CurrentDirectory() { (void)!chdir(m_saved.c_str()); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

    bool IsOk() const { return m_ok; }

private:
    std::string m_saved;
    bool m_ok = false;
};
