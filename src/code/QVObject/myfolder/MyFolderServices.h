// The neighbours the personal folders call but do not own: the message store
// (finding, confirming and deleting messages), the file cabinet (memo files)
// and the commit of a portion of a long removal. They are bound late: the
// program or a test installs an implementation, and the default one answers
// as if there were no message and no file, so that nothing is ever granted or
// deleted on its say-so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;

class HMyFolderServices {
public:
    virtual ~HMyFolderServices() = default;

    // --- Messages. The message of a message element, or null.
    virtual HObject* FindMessage(uint32_t dbid, uint32_t eid);
    // Counts as the user's confirmation of the message.
    virtual void ConfirmMessage(int storeKind, uint32_t dbid, uint32_t eid, int32_t ctime, uint32_t elementID,
                                uint32_t userID);
    // Records (or, with both flags false, withdraws) the user's deletion.
    virtual void MarkMessageDeleted(HObject* message, int32_t now, bool removed, bool deleted);
    // Every receiver, leaver and the creator have removed the message.
    virtual bool IsRemovedByAll(HObject* message);
    // The user has left the message of the element.
    virtual bool IsOutReceiver(HObject* element);
    virtual void DeleteMessage(int storeKind, HObject* message);
    // The receivers' names; false when the message has no receiver list.
    virtual bool GetReceiverNames(HObject* message, std::vector<std::string>& names);

    // --- File cabinet.
    virtual bool IsFileRemoved(uint32_t fileID);
    virtual bool IsFileInHiddenFolder(uint32_t fileID);
    // Bytes of a cabinet file; 0 when unknown.
    virtual int64_t GetFileSize(uint32_t fileID);
    virtual void RemoveFile(uint32_t fileID);
    // Finds or makes the user's hidden folder of the personal files, with
    // full access for the user; false when it cannot be had.
    virtual bool PrepareHiddenFolder(uint32_t userID);
    // The hidden folder's file size limit in bytes (0 or less: none).
    virtual int64_t GetHiddenFolderFileSizeLimit(uint32_t userID);
    // Copies a stored draft file into the hidden folder; its new id or 0.
    virtual uint32_t AddFileFromStoredFile(uint32_t userID, const char* group, const char* sourcePath,
                                           const char* fileName);

    // --- Session. The acting user is in administrator mode.
    virtual bool IsAdministrator();

    // --- Stores of a long removal ("Personal", "Message", "Cabinet").
    virtual bool AreRemovalStoresOpen();
    // Makes the work done so far durable; the objects of the stores may be
    // reloaded afterwards, so callers hold ids, not pointers, across it.
    virtual void CommitRemovalPortion();
};

// The installed services (the default one when none is).
HMyFolderServices& GetMyFolderServices();
// Installs services (null: the default again); not owned.
void SetMyFolderServices(HMyFolderServices* services);
