// HFileItem: one uploaded file (or a file handed to the upload machinery):
// the form field's name, the client's cleaned file name as its value, the
// part's content type and the temporary file holding the data. The item owns
// that file and deletes it when destroyed, unless MoveTo moved it away. Code
// below the server sees it as an HUploadedFile.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "objects/model/HProperty.h"
#include "objects/shell/HUploadedFile.h"

class HFileItem : public HProperty, public HUploadedFile {
public:
    HFileItem() = default;
    HFileItem(const HFileItem&) = delete;
    HFileItem& operator=(const HFileItem&) = delete;
    virtual ~HFileItem();

    // The content type, trimmed, and its media type and subtype (around the
    // first '/').
    void SetContentType(const char* text);
    // Takes an existing file (not a folder) when the item has none yet; 1 when
    // taken, its size read from the file system (-1 when that fails).
    int SetFile(const char* contentType, const char* path);
    // Moves the file to target (an existing target is replaced); 1 when done,
    // and the item no longer owns a file.
    int MoveTo(const char* target) override;

    const char* GetPartName() const override { return GetName().GetText(); }
    const char* GetFileName() const override { return GetValue().GetString(); }
    std::string ReadFirstBytes(size_t count) const override;
    const char* GetTemporaryPath() const override { return m_path.GetText(); }

    const HBasicString<>& GetContentType() const { return m_contentType; }
    const HBasicString<>& GetMediaType() const { return m_mediaType; }
    const HBasicString<>& GetMediaSubtype() const { return m_mediaSubtype; }
    const HBasicString<>& GetPath() const { return m_path; }
    int32_t GetSize() const override { return m_size; }
    // For the upload reader: the finished temporary file and its size.
    void SetUploadedFile(const char* path, int32_t size);

private:
    HBasicString<> m_contentType;
    HBasicString<> m_mediaType;
    HBasicString<> m_mediaSubtype;
    HBasicString<> m_path;
    int32_t m_size = 0;
};
