// The file cabinet as the mail application uses it: a draft's attachments
// live as files of the user's hidden cabinet folder "Personal". The cabinet
// lies above mail, so its operations are bound late, at program start.
// Unbound, there is no cabinet: no hidden folder is had, no file exists and
// none is readable, so attaching a cabinet file is refused.
#pragma once

#include <cstdint>
#include <string>

struct HMailCabinetHooks {
    // The user's hidden folder "Personal" (made on request, full access for
    // the user alone); 0 when it can be neither found nor made.
    uint32_t (*getHiddenFolder)(uint32_t userID, bool create) = nullptr;
    // A new file of the folder copied from the stored file; its id or 0.
    uint32_t (*addFile)(uint32_t folderID, const char* group, const char* sourcePath, const char* fileName) = nullptr;
    void (*removeFile)(uint32_t fileID) = nullptr;
    bool (*isFileInFolder)(uint32_t fileID, uint32_t folderID) = nullptr;
    // True when the file is not in the cabinet or lies in its trash.
    bool (*isFileRemoved)(uint32_t fileID) = nullptr;
    // Bytes of the file; 0 when unknown.
    int64_t (*getFileSize)(uint32_t fileID) = nullptr;
    // The folder's file size limit in bytes (0 or less: none).
    int64_t (*getFileSizeLimit)(uint32_t folderID) = nullptr;
    // The file's "FileName"; empty when unknown.
    std::string (*getFileName)(uint32_t fileID) = nullptr;
    // The acting user may not read the file ("DenyRead").
    bool (*isFileReadDenied)(uint32_t fileID) = nullptr;
    // Finishes (or reopens) the to-do.
    void (*setToDoFinish)(uint32_t toDoID, bool finish) = nullptr;
};

// The process's one set.
HMailCabinetHooks& GetMailCabinetHooks();
