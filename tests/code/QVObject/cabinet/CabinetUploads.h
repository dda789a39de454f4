// Uploads and a limit-setting server for the cabinet's file tests: an upload
// whose temporary file really exists (the Exif reader opens it; named by
// process, as several processes may upload at once), and the
// server's file count limit.
#pragma once

#include <unistd.h>

#include <string>
#include <utility>

#include "ScratchDirectory.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HUploadedFile.h"

class CabinetUpload : public HUploadedFile {
public:
    CabinetUpload(const ScratchDirectory& scratch, std::string fileName, const std::string& bytes)
        : m_fileName(std::move(fileName)), m_size(static_cast<int32_t>(bytes.size())),
          m_path(scratch.Write("upload-" + std::to_string(getpid()) + "-" + std::to_string(++s_count), bytes))
    {
    }
    const char* GetPartName() const override { return m_fileName.c_str(); }
    const char* GetFileName() const override { return m_fileName.c_str(); }
    int32_t GetSize() const override { return m_size; }
    std::string ReadFirstBytes(size_t count) const override { return ScratchDirectory::Read(m_path).substr(0, count); }
    const char* GetTemporaryPath() const override { return m_path.c_str(); }
    int MoveTo(const char*) override { return 0; }

private:
    inline static int s_count = 0;
    std::string m_fileName;
    int32_t m_size;
    std::string m_path;
};

class CabinetServer : public HGeneralServer {
public:
    int32_t GetFileCountLimit() override { return fileCount; }
    int32_t fileCount = kDefaultFileCount;
};
