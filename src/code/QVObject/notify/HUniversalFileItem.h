// HUniversalFileItem: one queued file operation for one or more recipients:
// a file name below a folder path that ends in each recipient's id. The
// notification queue describes every write, claim and removal with one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HUniversalFileItem {
public:
    HUniversalFileItem() = default;
    virtual ~HUniversalFileItem() = default;
    HUniversalFileItem(const HUniversalFileItem&) = default;
    HUniversalFileItem& operator=(const HUniversalFileItem&) = default;

    // Copies the bytes; false (nothing kept) for null bytes or length 0.
    virtual bool SetContent(const char* bytes, int32_t length);
    virtual const char* GetContent() const { return Content.data(); }
    virtual int32_t GetContentLength() const { return static_cast<int32_t>(Content.size()); }

    // An id that is already there is not added again.
    void AddRecipient(uint32_t id);
    // The user folder, each folder part and the recipient id, each followed
    // by "/"; with create, every level is made on the way. False (path
    // empty) without folder parts, without a user folder, or when a level
    // cannot be made.
    bool GetFolderPath(uint32_t recipient, std::string& path, bool create) const;
    // The folder path followed by the file name; false also without a name.
    bool GetFilePath(uint32_t recipient, std::string& path, bool create) const;

    std::string FileName;
    std::vector<std::string> Folders;
    std::vector<uint32_t> Recipients;
    std::string Content;
};
