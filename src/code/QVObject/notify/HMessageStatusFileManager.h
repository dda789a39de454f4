// HMessageStatusFileManager: who has read a message that asks its receivers
// to confirm reading, from the message's "ReadTimes" record and from the
// empty status files in the message's status folder below the file folder
// ("Message/<id>", or "Message/Confirmed/<DBID>/<id>" for the numbered
// files). A confirmation made while the message is not otherwise written is
// only a file "<user id>.<YYYYMMDDhhmmss>" (or the bare user id: its
// creation time); a later write of the message merges the files into
// "ReadTimes" and "ReaderCount" and removes them. The manager is also the
// page scripts' list of the receivers with their read times (HMessageStatus
// entries), loaded for one message at a time: asked about another message,
// it loads that one, so no answer about one message is given for another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/common/HStatusFileManager.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HItems.h"
#include "objects/model/HIterator.h"

class HRecord;

// Where a message's status files lie.
struct HMessageStatusKey {
    bool distributed = false;
    HValue dbid;  // the message's "DBID" (only for the numbered files)
    uint32_t messageID = 0;

    static HMessageStatusKey Of(HObject* message);
    // The hooks' form: database type 1 for the numbered files.
    static HMessageStatusKey Of(int databaseType, int32_t dbid, uint32_t messageID);
    // The folder's components with the dummy last component "0"; empty for
    // a message id of 0, which names no message.
    HServerFileItem MakeFolder() const;
    bool operator==(const HMessageStatusKey& other) const;
};

// One receiver of the page scripts' list: "UID", "TimeStamp" (empty while
// unread) and "Index" (the position once the list is prepared).
class HMessageStatus : public HObject {
public:
    const HValue* GetProperty(const char* name) override;
    int SetProperty(const char* name, const HValue& value) override;
    using HObject::SetProperty;

    HValue uid;
    HValue timeStamp;
    HValue index;
};

// A status file name read by the name rule.
struct HStatusFileName {
    int32_t userID = 0;
    bool hasTime = false;
    int32_t time = 0;

    // "<user id>" or "<user id>.<14 digits of a local time>"; false for any
    // other name.
    bool Parse(const char* name);
};

class HMessageStatusFileManager : public HStatusFileManager, public HCollection, public HIterator {
public:
    // The process's manager of the message logic; the second one holds the
    // list of a message copy kept for a user who left its receivers.
    static HMessageStatusFileManager& GetInstance();
    static HMessageStatusFileManager& GetSnapshotInstance();

    ~HMessageStatusFileManager() override;

    // Kind 5 answers the collection view; every other kind null.
    void* GetInterface(int kind) override;
    // "Size": the number of entries.
    const HValue* GetProperty(const char* name) override;
    // "Reverse" (non-zero: backwards) and "Sort" ("TimeStamp", any case:
    // newest first, unread after them; anything else: list order).
    void SetProperty(const char* name, int value) override;
    int SetProperty(const char* name, const HValue& value) override;
    using HObject::SetProperty;

    // The user read the message: a value in readTimes (may be null), a file
    // named by the user id, or a file "<user id>.<time>".
    bool IsRead(HRecord* readTimes, const HMessageStatusKey& key, uint32_t userID);
    // The read time as a time-stamp value, or the empty value.
    void GetReadTime(HValue& result, HRecord* readTimes, const HMessageStatusKey& key, const HValue& userID);
    // The receivers, and the writer when not one of them, who read it; 0
    // without "UIDs" or "ReadTimes".
    int32_t CountReaders(HObject* message);
    // Fills the list with the message's receivers once per message (the
    // writer first); false without "ReadTimes", HServerException 101 without
    // "UIDs".
    bool LoadReaders(HObject* message);
    // Drops the list, so the next LoadReaders reads the files again.
    void UnloadReaders();
    // Records the user as a reader unless already one: the new reader count;
    // 1 when already read; 0 without "ReadTimes".
    int32_t SetRead(HObject* message, const HValue& userID, const HValue& time);
    // Queues the file "<user id>.<time>" unless the files show the user as a
    // reader already.
    void MarkReadByFile(const HMessageStatusKey& key, uint32_t userID, int32_t time);
    // Folds every status file of the message into "ReadTimes" and
    // "ReaderCount" and queues the removal of the files it folded (an empty
    // or unreadable folder is queued for removal whole); false without
    // "ReadTimes", HServerException 101 without "UIDs".
    bool MergeStatusFiles(HObject* message);
    void RemoveStatusFolder(HObject* message);
    // The user's file, with its time (0: the bare user id).
    void RemoveStatusFile(HObject* message, uint32_t userID, int32_t time);
    // The user's file with the time it records.
    bool FindStatusFile(HFileStatus& found, const HMessageStatusKey& key, uint32_t userID);

    // HCollection and HIterator: the entries in list or sorted order.
    int32_t GetCount() override { return m_entries.GetCount(); }
    HIterator* GetIterator() override;
    int HasNext() override;
    HObject* GetNext() override;

    // "<user id>.<YYYYMMDDhhmmss>" of a local time.
    static std::string MakeTimeName(uint32_t userID, int32_t time);

private:
    std::string FolderPath(const HMessageStatusKey& key) const;
    // The list is that of this message (the object and where its files lie).
    bool IsLoadedFor(HObject* message, const HMessageStatusKey& key) const;
    bool LoadStatusFolder(const HMessageStatusKey& key);
    int32_t AddReadTime(HObject* message, HRecord* readTimes, const HValue& userID, const HValue& time);
    void Prepare();

    bool m_readersLoaded = false;
    HMessageStatusKey m_loadedKey;
    HObject* m_loadedMessage = nullptr;
    bool m_sorted = false;
    bool m_prepared = false;
    std::vector<HMessageStatus*> m_array;
    int32_t m_index = 0;
    HItems<HMessageStatus>::Position m_position = nullptr;
    bool m_reverse = false;
    int32_t m_readCount = 0;
    HItems<HMessageStatus> m_entries;
};
