// Test helpers of address files: an uploaded file whose part name, client
// file name and bytes are held in memory, so a test can offer pictures and
// other files without a request, and file entries made directly.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "objects/model/HCollection.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/HPersist.h"

class AddressUpload : public HUploadedFile {
public:
    AddressUpload(std::string part, std::string fileName, std::string bytes)
        : m_part(std::move(part)), m_fileName(std::move(fileName)), m_bytes(std::move(bytes))
    {
    }
    const char* GetPartName() const override { return m_part.c_str(); }
    const char* GetFileName() const override { return m_fileName.c_str(); }
    int32_t GetSize() const override { return static_cast<int32_t>(m_bytes.size()); }
    std::string ReadFirstBytes(size_t count) const override { return m_bytes.substr(0, count); }
    const char* GetTemporaryPath() const override { return "/nonexistent/upload"; }
    int MoveTo(const char*) override { return 0; }

private:
    std::string m_part;
    std::string m_fileName;
    std::string m_bytes;
};

// The first bytes of a PNG file.
inline const std::string kPngBytes = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";

// A file entry named so in the owner's "Files" (made); its id.
inline uint32_t NewFileEntry(HObject* owner, const char* fileName)
{
    HObject* files = GetChildObject(owner, "Files", IFACE_COLLECTION, "List");
    HPersist* entry = CreateObjectByClassName("Object", files);
    EXPECT_EQ(InterfaceOf<HCollection>(files)->AddTail(entry), 1);
    entry->SetProperty("FileName", fileName);
    return entry->GetID();
}
