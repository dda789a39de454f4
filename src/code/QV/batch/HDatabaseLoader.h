// HDatabaseLoader: walks one object store file object by object, below the
// object model, and reports what it finds to event handlers instead of
// deciding itself: the database job's check, the store conversion's
// corruption test and the database application's integrity test share it.
// Events (ids 1 to 18) carry the store, the object id and a payload; a
// handler answers 0 go on, 1 stop, 2 delete the record, 4 skip the rest of
// the record's checks. Load flags: 1 load every object, 2 write a rebuild
// copy (path + ".dup"), 4 check the B-tree maps of every object.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HDatabase;
class HDatabaseException;
class HDatabaseLoader;
class HPersist;

struct HDatabaseHeaderInfo {
    uint8_t statusBytes[4] = {};
    uint32_t numbers[12] = {};
    uint32_t objectCount = 0;
    uint32_t lastObjectId = 0;
};

struct HDatabaseRecordInfo {
    uint32_t blockSize = 0;
    uint32_t prevFree = 0;
    uint32_t nextFree = 0;
    uint32_t trailer = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t objectId = 0;
    uint32_t classNameLength = 0;
    HBasicString<> className;
};

struct HDatabaseLoadCounts {
    int32_t foundCount = 0;
    int32_t faultCount = 0;
    int32_t deletedCount = 0;
};

struct HDatabaseLoaderEvent {
    enum Kind { kNone = 0, kText = 1, kData = 2 };
    enum DataType { kNoData = 1, kHeader = 2, kRecord = 3, kCounts = 5 };
    int kind = kNone;
    int dataType = 0;
    int value = 0;
    const void* data = nullptr;
    HBasicString<> text;
};

class HDatabaseLoaderEventHandler {
public:
    virtual int OnLoaderEvent(HDatabaseLoader& loader, int eventId, HDatabase* store, uint32_t objectId,
                              const HDatabaseLoaderEvent& event) = 0;

protected:
    ~HDatabaseLoaderEventHandler() = default;
};

class HDatabaseLoader {
public:
    enum Event {
        kStart = 1, kStat = 2, kNoFile = 3, kHeader = 4, kBadHeader = 5, kOpened = 6, kOpenFailed = 7,
        kCopyFailed = 9, kRecord = 10, kUnreadable = 11, kBadRecord = 12, kLoaded = 13, kNotLoaded = 14,
        kMapsPassed = 15, kMapsFailed = 16, kNotCopied = 17, kFinished = 18, kAllEvents = 19,
    };
    enum Flags { kLoadObjects = 1, kWriteCopy = 2, kCheckMaps = 4 };
    // Handler answers.
    enum Answer { kGoOn = 0, kStop = 1, kDelete = 2, kSkip = 4 };

    HDatabaseLoader() = default;
    HDatabaseLoader(const HDatabaseLoader&) = delete;
    HDatabaseLoader& operator=(const HDatabaseLoader&) = delete;
    virtual ~HDatabaseLoader() = default;

    // Writes what the store holds for the id into a dump file; 1 written.
    virtual int DumpRecord(const char* filePath, HDatabase& store, uint32_t objectId) = 0;

    // 1 for ids 1 to 18 (one entry) and 19 (all); 0 otherwise.
    int SetEventHandler(int eventId, HDatabaseLoaderEventHandler* handler);
    HDatabaseLoaderEventHandler* GetEventHandler(int eventId) const;

    const HBasicString<>& GetErrorText() const { return m_errorText; }
    const HBasicString<>& GetPath() const { return m_path; }

    // "x%02X" for every byte of a class name that is not an ASCII letter or
    // digit, as dump file lines write it.
    static void EscapeClassName(const char* name, HBasicString<>& out);

    // 1 when the object is no B-tree map, or every node of its maps loads
    // and no object sits in two of its entries; 0 otherwise. What it loads
    // it unloads again.
    static int CheckMap(HPersist* object);
    // CheckMap on the object of the id, which is unloaded again when this
    // loaded it; 0 when it does not load or the check throws (the text in
    // the error text).
    int CheckMapObject(HDatabase& store, uint32_t objectId);

protected:
    int FireEvent(int eventId, HDatabase* store, uint32_t objectId, int kind, const void* data, int dataType,
                  int value = 0);
    // The file's header as this format keeps it; 1 read.
    virtual int ReadHeader(const char* path, HDatabaseHeaderInfo& header) = 0;
    // The first steps of a walk, alike in both formats: the start, stat and
    // header events, and the store opened for reading with the opened
    // event; each failure fires its own event. False when the walk ends
    // there.
    bool OpenForWalk(const char* path, HDatabase& store, HDatabaseException& error);
    // The text of the exception being handled, for the error text.
    static void TextOfCurrentException(HBasicString<>& out);
    // Unloads an object the walk has examined, but never the root, which
    // the store itself holds and goes on using.
    static bool UnloadExamined(HDatabase& store, HPersist* object);

    // The object model's reading settings for one checked load (a record
    // length limit, the length check, strict class lookup), put back when
    // the load ends.
    class StrictReading {
    public:
        explicit StrictReading(int32_t maxLength);
        ~StrictReading();
        StrictReading(const StrictReading&) = delete;
        StrictReading& operator=(const StrictReading&) = delete;

    private:
        int32_t m_maxLength;
        bool m_lengthCheck;
        bool m_strict;
    };

    HBasicString<> m_errorText;
    HBasicString<> m_path;

private:
    HDatabaseLoaderEventHandler* m_handlers[18] = {};
};
