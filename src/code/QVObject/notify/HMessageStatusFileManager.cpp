// Message read status from "ReadTimes" and the status files (see
// HMessageStatusFileManager.h). Lookups read the folder by path and never
// change the process's current directory.
#include "QVObject/notify/HMessageStatusFileManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "QVObject/message/MessageLookups.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/LocalTime.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"
#include "platform/DirectoryEntries.h"

namespace {

// Answers who has read a message by looking first in its ReadTimes record and then among the
// status files in its folder, and moves confirmations from the files into the record.
// HMessageStatusKey turns a message into a folder, while HStatusFileName and MakeTimeName read and
// write the file names in it. LoadReaders fills the entry list that CountReaders and the iterator
// methods use, until UnloadReaders or a load for another message drops it. File creations and
// removals are queued through the base class. The manager is its own iterator with one cursor, so
// it serves one walk at a time.
constexpr int kListMissing = 101;
constexpr const char* kFolderWord = "Message";

HRecord* ReadTimesOf(HObject* message)
{
    return InterfaceOf<HRecord>(message->GetObject("ReadTimes"));
}

HVector* ReceiversOf(HObject* message)
{
    return InterfaceOf<HVector>(message->GetObject("UIDs"));
}

HValue UserValue(uint32_t userID)
{
    HValue value;
    value.SetInt(static_cast<int32_t>(userID));
    return value;
}

bool HoldsUser(HVector* receivers, uint32_t userID)
{
    for (int32_t i = 0; i < receivers->GetCount(); ++i)
        if (receivers->GetAt(i)->GetDWord() == userID)
            return true;
    return false;
}

// The file name's part as the name rule reads it.
bool ParseUserID(const char* text, size_t length, int32_t& userID)
{
    if (!HStatusFileManager::IsInt32Text(text, static_cast<int32_t>(length)))
        return false;
    userID = static_cast<int32_t>(strtol(std::string(text, length).c_str(), nullptr, 10));
    return true;
}

// The file of that name in the message's status folder; empty when the
// message has no folder.
HServerFileItem StatusFileOf(const HMessageStatusKey& key, const std::string& name)
{
    // MakeFolder ends in the placeholder 0, which gives way to the file name here: Message/42/0
    // and 17.20240305091500 become Message/42/17.20240305091500.
    const HServerFileItem folder = key.MakeFolder();
    const std::vector<std::string>& components = folder.GetComponents();
    HServerFileItem file;
    if (components.empty())
        return file;
    for (size_t i = 0; i + 1 < components.size(); ++i)
        file.AddText(components[i].c_str());
    return file.AddText(name.c_str());
}

// Later times first; entries without a time after those with one, among
// themselves in their list order.
bool ComesBefore(const HMessageStatus* a, const HMessageStatus* b)
{
    const bool aRead = !a->timeStamp.IsEmpty();
    const bool bRead = !b->timeStamp.IsEmpty();
    if (aRead != bRead)
        return aRead;
    // Unread entries compare by index, so Prepare must number the entries before it sorts them.
    if (!aRead)
        return a->index.GetInt() < b->index.GetInt();
    // A value that is present but is no time stamp counts as read at 0, so it sorts behind
    // positive times and still before the unread entries.
    const auto seconds = [](const HValue& value) {
        return value.GetTag() == HValue::kTimeStamp ? value.GetTimeStamp() : 0;
    };
    return seconds(a->timeStamp) > seconds(b->timeStamp);
}

} // namespace

HMessageStatusKey HMessageStatusKey::Of(HObject* message)
{
    HMessageStatusKey key;
    // dbid stays empty for a message that is not distributed, so its DBID property plays no part
    // when keys are compared.
    key.distributed = IsDistributedMessage(message);
    if (key.distributed)
        key.dbid = *message->GetProperty("DBID");
    key.messageID = message->GetID();
    return key;
}

HMessageStatusKey HMessageStatusKey::Of(int databaseType, int32_t dbid, uint32_t messageID)
{
    HMessageStatusKey key;
    key.distributed = databaseType == 1;
    if (key.distributed)
        key.dbid.SetInt(dbid);
    key.messageID = messageID;
    return key;
}

HServerFileItem HMessageStatusKey::MakeFolder() const
{
    HServerFileItem folder;
    if (messageID == 0)
        return folder;
    // Message 42 gives Message/42/0; with distributed set and a dbid of 3 it gives
    // Message/Confirmed/3/42/0, so equal ids from different databases do not share a folder.
    folder.AddText(kFolderWord);
    if (distributed)
        folder.AddText("Confirmed").AddValue(dbid);
    folder.AddNumber(messageID).AddText("0");
    return folder;
}

bool HMessageStatusKey::operator==(const HMessageStatusKey& other) const
{
    return distributed == other.distributed && messageID == other.messageID && dbid == other.dbid;
}

const HValue* HMessageStatus::GetProperty(const char* name)
{
    if (!name)
        return &HValue::GetNullValue();
    if (StrICmp(name, "UID") == 0)
        return &uid;
    if (StrICmp(name, "TimeStamp") == 0)
        return &timeStamp;
    if (StrICmp(name, "Index") == 0)
        return &index;
    return &HValue::GetNullValue();
}

int HMessageStatus::SetProperty(const char* name, const HValue& value)
{
    HValue* field = nullptr;
    if (name && StrICmp(name, "UID") == 0)
        field = &uid;
    else if (name && StrICmp(name, "TimeStamp") == 0)
        field = &timeStamp;
    else if (name && StrICmp(name, "Index") == 0)
        field = &index;
    if (!field)
        return 0;
    *field = value;
    return 1;
}

bool HStatusFileName::Parse(const char* name)
{
    if (!name || !*name)
        return false;
    // The first dot splits the name: 17.20240305091500 gives user 17 and that local time, 17 alone
    // gives no time. The fields are set as parsing goes on, so after false they may hold parts of
    // a bad name and must not be used.
    const char* dot = strchr(name, '.');
    hasTime = dot != nullptr;
    time = 0;
    if (!dot)
        return ParseUserID(name, strlen(name), userID);
    return ParseUserID(name, static_cast<size_t>(dot - name), userID) &&
           HStatusFileManager::ParseTimeName(dot + 1, time);
}

HMessageStatusFileManager& HMessageStatusFileManager::GetInstance()
{
    static HMessageStatusFileManager instance;
    return instance;
}

HMessageStatusFileManager& HMessageStatusFileManager::GetSnapshotInstance()
{
    static HMessageStatusFileManager instance;
    return instance;
}

HMessageStatusFileManager::~HMessageStatusFileManager() = default;

void* HMessageStatusFileManager::GetInterface(int kind)
{
    // The caller gets an untyped pointer, so the cast must pick the HCollection part of this
    // object; with several base classes its address can differ from this.
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
}

const HValue* HMessageStatusFileManager::GetProperty(const char* name)
{
    if (name && StrICmp(name, "Size") == 0)
        return GetSharedIntegerValue(m_entries.GetCount());
    return &HValue::GetNullValue();
}

void HMessageStatusFileManager::SetProperty(const char* name, int value)
{
    if (name && StrICmp(name, "Reverse") == 0)
        m_reverse = value != 0;
}

int HMessageStatusFileManager::SetProperty(const char* name, const HValue& value)
{
    if (!name)
        return 0;
    if (StrICmp(name, "Reverse") == 0) {
        m_reverse = value.GetInt() != 0;
        return 1;
    }
    if (StrICmp(name, "Sort") == 0) {
        const char* text = value.GetString();
        const bool sorted = text && StrICmp(text, "TimeStamp") == 0;
        // Only a real change asks for a new sort. HasNext and GetNext choose their cursor by
        // m_sorted, so Sort and Reverse must be set before GetIterator, not during a walk.
        if (sorted != m_sorted)
            m_prepared = false;
        m_sorted = sorted;
        return 1;
    }
    return 0;
}

std::string HMessageStatusFileManager::FolderPath(const HMessageStatusKey& key) const
{
    std::string path;
    const HServerFileItem folder = key.MakeFolder();
    if (folder.IsEmpty() || !folder.MakeFolderPath(GetFileFolder(), path, false))
        path.clear();
    return path;
}

std::string HMessageStatusFileManager::MakeTimeName(uint32_t userID, int32_t time)
{
    LocalFields local{};
    // A time that cannot be turned into local fields leaves the bare user id as the name, and the
    // file's creation time then counts as the read time.
    if (!TimeStampToLocal(time, local))
        return std::to_string(userID);
    char name[64];
    // The zero padding gives the fixed 14 digits that Parse expects: user 17 on 5 March 2024 at
    // 09:15:00 becomes 17.20240305091500.
    snprintf(name, sizeof name, "%lu.%04d%02d%02d%02d%02d%02d", static_cast<unsigned long>(userID), local.year,
             local.month, local.day, local.hour, local.minute, local.second);
    return name;
}

bool HMessageStatusFileManager::FindStatusFile(HFileStatus& found, const HMessageStatusKey& key, uint32_t userID)
{
    const std::string folder = FolderPath(key);
    if (folder.empty() || userID == 0)
        return false;
    const std::string user = std::to_string(userID);
    if (GetFileStatus((folder + "/" + user).c_str(), found))
        return true;
    std::vector<DirectoryEntry> entries;
    if (ReadDirectoryEntries(folder.c_str(), (user + ".*").c_str(), entries) != 0)
        return false;
    // The earliest readable confirmation counts (concurrent requests of one
    // user may each have left one).
    for (const DirectoryEntry& entry : entries) {
        HStatusFileName name;
        if (entry.isDirectory || !name.Parse(entry.name.c_str()) || !name.hasTime)
            continue;
        if (GetFileStatus((folder + "/" + entry.name).c_str(), found)) {
            // Callers take the read time from creationTime in both cases, so the time in the name
            // replaces the file's own, which can differ because MarkReadByFile only queues the
            // file.
            found.creationTime = name.time;
            return true;
        }
    }
    return false;
}

bool HMessageStatusFileManager::IsRead(HRecord* readTimes, const HMessageStatusKey& key, uint32_t userID)
{
    // A recorded time answers without touching the disk; the folder is searched only when the
    // record has none or readTimes is null.
    if (readTimes && !readTimes->GetValue(userID)->IsEmpty())
        return true;
    HFileStatus found;
    return FindStatusFile(found, key, userID);
}

void HMessageStatusFileManager::GetReadTime(HValue& result, HRecord* readTimes, const HMessageStatusKey& key,
                                            const HValue& userID)
{
    if (readTimes) {
        const HValue* time = readTimes->GetValue(userID.GetDWord());
        if (!time->IsEmpty()) {
            result = *time;
            return;
        }
    }
    HFileStatus found;
    if (FindStatusFile(found, key, userID.GetDWord()))
        result.SetTimeStamp(found.creationTime);
    else
        result.Clear();
}

int32_t HMessageStatusFileManager::CountReaders(HObject* message)
{
    const HMessageStatusKey key = HMessageStatusKey::Of(message);
    // A loaded list answers with the number counted at loading; reads recorded since then show
    // only once the list has been dropped.
    if (IsLoadedFor(message, key))
        return m_readCount;
    HVector* receivers = ReceiversOf(message);
    HRecord* readTimes = ReadTimesOf(message);
    if (!receivers || !readTimes)
        return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < receivers->GetCount(); ++i)
        count += IsRead(readTimes, key, receivers->GetAt(i)->GetDWord()) ? 1 : 0;
    const uint32_t writer = message->GetProperty("UID")->GetDWord();
    if (!HoldsUser(receivers, writer) && IsRead(readTimes, key, writer))
        ++count;
    return count;
}

bool HMessageStatusFileManager::IsLoadedFor(HObject* message, const HMessageStatusKey& key) const
{
    // The address alone is not enough, because a later message object can lie where a freed one
    // was; the key tells them apart. The stored pointer is only compared, never followed.
    return m_readersLoaded && m_loadedMessage == message && m_loadedKey == key;
}

void HMessageStatusFileManager::UnloadReaders()
{
    // The array and the cursor only borrow pointers to these entries, so they must be reset
    // together with the list or they would point at deleted entries.
    m_entries.DeleteAll();
    m_array.clear();
    m_position = nullptr;
    m_index = 0;
    m_prepared = false;
    m_readersLoaded = false;
    m_loadedMessage = nullptr;
    m_loadedKey = HMessageStatusKey();
    m_readCount = 0;
}

bool HMessageStatusFileManager::LoadReaders(HObject* message)
{
    const HMessageStatusKey key = HMessageStatusKey::Of(message);
    if (IsLoadedFor(message, key))
        return true;
    // The old list goes before anything can fail, so after a false result or an exception nothing
    // is marked as loaded and no earlier message's readers pass for this one's.
    UnloadReaders();
    HRecord* readTimes = ReadTimesOf(message);
    if (!readTimes)
        return false;
    HVector* receivers = ReceiversOf(message);
    if (!receivers)
        HTHROW(HServerException, kListMissing);
    const uint32_t writer = message->GetProperty("UID")->GetDWord();
    for (int32_t i = 0; i < receivers->GetCount(); ++i) {
        auto* entry = new HMessageStatus();
        const uint32_t userID = receivers->GetAt(i)->GetDWord();
        // AddHead brings the writer to the front while the others keep their order: receivers 5,
        // 9, 3 with writer 9 are listed as 9, 5, 3.
        if (userID == writer)
            m_entries.AddHead(entry);
        else
            m_entries.AddTail(entry);
        entry->uid.SetInt(static_cast<int32_t>(userID));
        GetReadTime(entry->timeStamp, readTimes, key, entry->uid);
        m_readCount += entry->timeStamp.IsEmpty() ? 0 : 1;
    }
    if (!HoldsUser(receivers, writer)) {
        auto* entry = new HMessageStatus();
        m_entries.AddHead(entry);
        entry->uid.SetInt(static_cast<int32_t>(writer));
    }
    m_readersLoaded = true;
    m_loadedMessage = message;
    m_loadedKey = key;
    return true;
}

int32_t HMessageStatusFileManager::AddReadTime(HObject* message, HRecord* readTimes, const HValue& userID,
                                               const HValue& time)
{
    const int32_t count = message->GetProperty("ReaderCount")->GetInt();
    // A user who already has a time keeps it and is not counted again: with a ReaderCount of 3,
    // the files 17 and 17.20240305091500 together raise it to 4, not 5.
    if (!readTimes->GetValue(userID.GetDWord())->IsEmpty())
        return count;
    if (!readTimes->SetValue(userID.GetDWord(), time))
        HTHROW(HServerException, kListMissing);
    message->SetProperty("ReaderCount", HValue().SetInt(count + 1));
    return count + 1;
}

int32_t HMessageStatusFileManager::SetRead(HObject* message, const HValue& userID, const HValue& time)
{
    HRecord* readTimes = ReadTimesOf(message);
    if (!readTimes)
        return 0;
    // A status file is enough to count as read here. The record then stays as it is, and it is
    // MergeStatusFiles that carries the file's time into it.
    if (IsRead(readTimes, HMessageStatusKey::Of(message), userID.GetDWord()))
        return 1;
    return AddReadTime(message, readTimes, userID, time);
}

void HMessageStatusFileManager::MarkReadByFile(const HMessageStatusKey& key, uint32_t userID, int32_t time)
{
    // With a null record only the files are asked, so a user whose time is already in ReadTimes
    // may still get a file; the merge then removes it without counting the user twice.
    if (key.messageID == 0 || userID == 0 || IsRead(nullptr, key, userID))
        return;
    AddCreateFile(StatusFileOf(key, MakeTimeName(userID, time)));
}

bool HMessageStatusFileManager::LoadStatusFolder(const HMessageStatusKey& key)
{
    const HServerFileItem folder = key.MakeFolder();
    // A listing is only ever of this message's folder.
    ResetListing();
    return !folder.IsEmpty() && LoadFolder(folder);
}

bool HMessageStatusFileManager::MergeStatusFiles(HObject* message)
{
    if (!ReceiversOf(message))
        HTHROW(HServerException, kListMissing);
    HRecord* readTimes = ReadTimesOf(message);
    if (!readTimes)
        return false;
    const HMessageStatusKey key = HMessageStatusKey::Of(message);
    if (!LoadStatusFolder(key) || GetListing().empty()) {
        RemoveStatusFolder(message);
        return true;
    }
    for (const HFileStatus& file : GetListing()) {
        HStatusFileName name;
        // A file of user 0 or of no user id is not a reader's.
        if (!name.Parse(file.name.c_str()) || name.userID <= 0)
            continue;
        const int32_t time = name.hasTime ? name.time : file.creationTime;
        // This changes nothing for a user who already has a time, yet the file's removal is queued
        // all the same. Of two files of one new user, the first in the listing sets the time.
        AddReadTime(message, readTimes, UserValue(static_cast<uint32_t>(name.userID)), HValue().SetTimeStamp(time));
        // Removed by the name it has, which may not be the canonical one
        // (leading zeros, bytes after the time).
        AddRemoveFile(StatusFileOf(key, file.name));
    }
    return true;
}

void HMessageStatusFileManager::RemoveStatusFolder(HObject* message)
{
    const HServerFileItem folder = HMessageStatusKey::Of(message).MakeFolder();
    if (!folder.IsEmpty())
        AddRemoveFolder(folder);
}

void HMessageStatusFileManager::RemoveStatusFile(HObject* message, uint32_t userID, int32_t time)
{
    // The name is built again from the time, so it must be the very second the file was named
    // with; another second names another file.
    const HServerFileItem file =
        StatusFileOf(HMessageStatusKey::Of(message), time != 0 ? MakeTimeName(userID, time) : std::to_string(userID));
    if (!file.IsEmpty() && userID != 0)
        AddRemoveFile(file);
}

void HMessageStatusFileManager::Prepare()
{
    if (m_prepared || !m_readersLoaded)
        return;
    // UnloadReaders empties the array, so a size that differs from the list means it was not built
    // since the load. The index is the place in list order, given before the sort, and sorting
    // does not renumber it.
    if (m_array.size() != static_cast<size_t>(m_entries.GetCount())) {
        m_array.clear();
        for (auto position = m_entries.GetHeadPosition(); position; position = position->pNext)
            m_array.push_back(HItems<HMessageStatus>::ItemAt(position));
        for (size_t i = 0; i < m_array.size(); ++i)
            m_array[i]->index.SetInt(static_cast<int32_t>(i));
    }
    if (m_sorted)
        std::stable_sort(m_array.begin(), m_array.end(), ComesBefore);
    m_prepared = true;
}

HIterator* HMessageStatusFileManager::GetIterator()
{
    if (!m_sorted) {
        m_position = m_reverse ? m_entries.GetTailPosition() : m_entries.GetHeadPosition();
        return this;
    }
    Prepare();
    // Backwards over three entries the index runs 2, 1, 0 and ends at -1, which HasNext takes as
    // the end; an empty array starts there.
    m_index = m_reverse ? static_cast<int32_t>(m_array.size()) - 1 : 0;
    return this;
}

int HMessageStatusFileManager::HasNext()
{
    if (!m_sorted)
        return m_position != nullptr;
    return m_reverse ? m_index >= 0 : m_index < static_cast<int32_t>(m_array.size());
}

HObject* HMessageStatusFileManager::GetNext()
{
    if (!m_sorted) {
        if (!m_position)
            HTHROW(HInvalidArgumentException);
        HMessageStatus* entry = HItems<HMessageStatus>::ItemAt(m_position);
        // The cursor moves on before the entry is returned, and past either end it becomes null,
        // which is what HasNext tests.
        m_position = m_reverse ? m_position->pPrev : m_position->pNext;
        return entry;
    }
    if (m_index < 0 || m_index >= static_cast<int32_t>(m_array.size()))
        HTHROW(HInvalidArgumentException);
    HMessageStatus* entry = m_array[static_cast<size_t>(m_index)];
    m_index += m_reverse ? -1 : 1;
    return entry;
}
