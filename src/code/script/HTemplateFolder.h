// HTemplateFolder: templates read from one page folder. A name is looked up
// exactly first, then case-insensitively within each folder on its way (the
// templates were written for a file system that ignores case). Names that
// could leave the folder are refused: absolute paths, ".." parts and
// symbolic links anywhere below the folder. With a compiled folder, the
// compiled form of "name.html" is "name.txs" there; names with more than one
// folder level have none.
#pragma once

#include <cstdint>
#include <string>

#include "script/HTemplateLoader.h"

class HTemplateFolder : public HTemplateLoader {
public:
    // Larger templates are refused rather than read into memory.
    static constexpr int64_t kMaxTemplateBytes = 8 * 1024 * 1024;

    explicit HTemplateFolder(std::string folder, std::string compiledFolder = {})
        : m_folder(std::move(folder)), m_compiledFolder(std::move(compiledFolder))
    {
        while (m_compiledFolder.size() > 1 && m_compiledFolder.back() == '/')
            m_compiledFolder.pop_back();
    }
    // ".html" is appended unless the name already holds it.
    bool Load(const char* name, HBasicString<0, char>& bytes) override;
    // ".html" is appended to the pattern unless it holds it; the last part
    // of the pattern may hold "*" and "?"; only regular files are listed,
    // sorted as the folder lists them on Windows (upper-case forms first).
    void List(const char* pattern, std::vector<std::string>& names) override;
    // The name is cut at its first ".html" (else ".htm").
    bool GetCompiledPath(const char* name, std::string& path, bool create) override;
    bool GetModificationTime(const char* name, uint32_t& seconds) override;

private:
    // A descriptor of the folder holding the path's last part (walked part
    // by part) and that last part; -1 when the path is refused or missing.
    int OpenParent(const std::string& path, std::string& last) const;

    // The open template file of a name, or -1.
    int OpenTemplate(const char* name) const;

    std::string m_folder;
    std::string m_compiledFolder;
};
