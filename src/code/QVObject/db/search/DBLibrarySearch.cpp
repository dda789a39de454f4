// The search across databases (see DBLibrarySearch.h).
#include "QVObject/db/search/DBLibrarySearch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/catalogue/DBLifecycle.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "QVObject/db/records/DBDraftFile.h"
#include "QVObject/db/records/DBRecordSelection.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/Clock.h"
#include "objects/model/HCollection.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Searches databases folder by folder and keeps the progress in a file between requests.
// CountAndSearch starts a search and Search continues it; both fetch the request's draft, build a
// database iterator and hand over to RunSearch. RunSearch tests each database by name, memo or
// records, adds hits to the draft, and saves it when the time is used up or the databases run out.
// The id it returns must come back as resumeID, with the same draft key, for the next portion to
// go on from there. The draft and the searcher's state are shared by all calls within a request.
constexpr int kNotFound = 501;
constexpr int32_t kPortionSeconds = 5;
// A work file holds two counts and ids of a catalogue's databases.
constexpr size_t kWorkFileLimit = 16 * 1024 * 1024;

HCollection* CollectionOfRelation(HObject* object, const char* name)
{
    auto* target = InterfaceOf<HTarget>(object);
    return target ? InterfaceOf<HCollection>(target->GetRelation(name)) : nullptr;
}

uint32_t FolderIDOf(HObject* database)
{
    auto* target = InterfaceOf<HTarget>(database);
    HObject* parent = target ? target->GetRelation("Parent") : nullptr;
    return parent ? parent->GetID() : 0;
}

// The hook is optional; without one nothing is closed.
void CloseDatabaseStore(uint32_t did)
{
    if (const auto close = GetDBShellHooks().closeDatabase)
        close(did);
}

} // namespace

void* HDBLibrarySearchIDs::GetInterface(int kind)
{
    // The cast matters because the HVector base need not start at the same address as the object,
    // and the caller gets only an untyped pointer.
    return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : HObject::GetInterface(kind);
}

int HDBLibrarySearchIDs::Contains(const HValue& value)
{
    return std::find(m_ids.begin(), m_ids.end(), value.GetDWord()) != m_ids.end() ? 1 : 0;
}

HVectorIterator* HDBLibrarySearchIDs::GetIterator()
{
    // The list is its own iterator, so there is one position for everybody: starting a second walk
    // restarts the first.
    m_position = 0;
    return this;
}

const HValue* HDBLibrarySearchIDs::GetNext()
{
    if (m_position >= m_ids.size())
        HTHROW(HInvalidArgumentException);
    // The same value object is filled again at each step, so a caller must copy what it needs
    // before the next call.
    m_value.SetInt(static_cast<int32_t>(m_ids[m_position++]));
    return &m_value;
}

void HDBLibrarySearchIDs::AddID(uint32_t id)
{
    if (std::find(m_ids.begin(), m_ids.end(), id) == m_ids.end())
        m_ids.push_back(id);
}

HDBLibrarySearchDraft::HDBLibrarySearchDraft(const char* keyText)
{
    if (!keyText) {
        const HDBDraftKey made(nullptr);
        m_key = made.GetText().GetText() ? made.GetText().GetText() : "";
        return;
    }
    m_key = keyText;
    Load();
}

const HValue* HDBLibrarySearchDraft::GetProperty(const char* name)
{
    // Both properties answer through the one m_value, so reading "Count" overwrites what an
    // earlier "LibCount" pointer shows.
    if (StrICmp(name, "LibCount") == 0)
        return &m_value.SetInt(libCount);
    if (StrICmp(name, "Count") == 0)
        return &m_value.SetInt(count);
    return &HValue::GetNullValue();
}

HObject* HDBLibrarySearchDraft::GetObject(const char* name)
{
    return StrICmp(name, "dids") == 0 ? &ids : nullptr;
}

// Resets the counts only; the ids stay, which is why Load clears them separately.
void HDBLibrarySearchDraft::Clear()
{
    libCount = 0;
    count = 0;
}

void HDBLibrarySearchDraft::Load()
{
    // Clearing before the read means a missing or short file cannot leave progress from an earlier
    // load.
    Clear();
    ids.Clear();
    std::string bytes;
    if (m_key.empty() || !ReadDraftFile(HDBDraftKey(m_key.c_str()), bytes, kWorkFileLimit))
        return;
    std::istringstream lines(bytes);
    std::string first;
    std::string second;
    if (!std::getline(lines, first) || !std::getline(lines, second))
        return;
    libCount = static_cast<int32_t>(std::atol(first.c_str()));
    count = static_cast<int32_t>(std::atol(second.c_str()));
    for (std::string line; std::getline(lines, line);)
        ids.AddID(static_cast<uint32_t>(std::strtoul(line.c_str(), nullptr, 10)));
}

void HDBLibrarySearchDraft::Save()
{
    if (m_key.empty())
        return;
    const HDBDraftKey key(m_key.c_str());
    HBasicString<> path;
    // The path itself is not used further; asking for it only shows whether the key has one.
    if (key.GetSlot() == 0 || !key.GetFilePath(path))
        return;
    // Two 32-bit numbers of up to 11 characters, two line ends and the closing zero need 25 bytes
    // at most.
    char counts[32];
    std::snprintf(counts, sizeof counts, "%d\n%d\n", libCount, count);
    std::string text = counts;
    for (uint32_t id : ids.IDs())
        text += std::to_string(id) + "\n";
    WriteDraftFile(key, text);
}

namespace {

HDBLibrarySearchDraft*& RequestDraft()
{
    static HDBLibrarySearchDraft* s_draft = nullptr;
    return s_draft;
}

} // namespace

HDBLibrarySearchDraft* GetRequestLibrarySearchDraft(const char* keyText)
{
    HDBLibrarySearchDraft*& draft = RequestDraft();
    // The request's object record takes ownership and the static pointer only refers to the draft.
    // A null key is replaced by text, so the constructor loads and does not make a new key.
    if (!draft)
        draft = RecordRequestObject(std::make_unique<HDBLibrarySearchDraft>(keyText ? keyText : ""));
    return draft;
}

void StartNextLibrarySearchRequest()
{
    // Only forgets the pointer; nothing is deleted here.
    RequestDraft() = nullptr;
}

HDBFolderIterator::HDBFolderIterator(HDBFolder* start)
{
    if (start)
        Collect(start);
}

void HDBFolderIterator::Collect(HDBFolder* folder)
{
    // Returning before the children are looked at is what hides the whole branch below an
    // unreadable folder.
    if (!IsObjectReadable(folder))
        return;
    m_ids.push_back(folder->GetID());
    HCollection* children = CollectionOfRelation(folder, "Folders");
    if (!children)
        return;
    // The children are gathered first so that the walk is over before the recursion starts and
    // nested calls cannot disturb it.
    std::vector<HDBFolder*> below;
    for (HIterator* walk = children->GetIterator(); walk->HasNext();)
        if (auto* child = dynamic_cast<HDBFolder*>(walk->GetNext()))
            below.push_back(child);
    for (HDBFolder* child : below)
        Collect(child);
}

HObject* HDBFolderIterator::GetNext()
{
    auto* folders = InterfaceOf<HCollection>(GetDBRoot()->GetObject("Folders"));
    // Only ids were collected at the start, so the folder is looked up afresh and may be gone by
    // now. The position moves on only after a successful lookup.
    HObject* folder = m_position < m_ids.size() && folders ? folders->GetByID(m_ids[m_position]) : nullptr;
    if (!folder)
        HTHROW(HServerException, kNotFound);
    ++m_position;
    return folder;
}

// Does the actual advancing: it steps through folders until one has a database left, passing over
// those with none. Repeated calls do not skip anything. It can throw 501 itself, through
// m_folders.GetNext, when a collected folder has gone.
int HDBLibraryIterator::HasNext()
{
    if (m_done)
        return 0;
    if (m_databases && m_databases->HasNext())
        return 1;
    while (m_folders.HasNext()) {
        HCollection* databases = CollectionOfRelation(m_folders.GetNext(), "Databases");
        if (!databases)
            continue;
        m_databases = databases->GetIterator();
        if (m_databases->HasNext())
            return 1;
    }
    m_done = true;
    return 0;
}

HObject* HDBLibraryIterator::GetNext()
{
    // This call also moves to the next folder when needed, so GetNext works without a HasNext
    // before it.
    if (!HasNext())
        HTHROW(HServerException, kNotFound);
    return m_databases->GetNext();
}

HIterator* GetDatabaseIterator(uint32_t folderID, bool recursive)
{
    HDBFolder* folder = GetDBFolder(folderID);
    if (recursive)
        return RecordRequestObject(std::make_unique<HDBLibraryIterator>(folder));
    HCollection* databases = CollectionOfRelation(folder, "Databases");
    return databases ? databases->GetIterator() : nullptr;
}

int32_t HDBLibrarySearcher::CurrentSeconds()
{
    return GetNow();
}

uint32_t HDBLibrarySearcher::CountAndSearch(const char* text, const char* keyText, uint32_t folderID,
                                            bool recursive, bool matchRecords, bool matchName, bool matchMemo)
{
    m_draft = GetRequestLibrarySearchDraft(keyText);
    int32_t libraries = 0;
    // For the whole tree the root's own collection gives the number without a walk through the
    // folders.
    if (recursive && folderID == GetRootFolder()->GetID()) {
        HCollection* all = InterfaceOf<HCollection>(GetDBRoot()->GetObject("Databases"));
        libraries = all ? all->GetCount() : 0;
    } else if (HIterator* counting = GetDatabaseIterator(folderID, recursive)) {
        while (counting->HasNext()) {
            counting->GetNext();
            ++libraries;
        }
    }
    m_draft->libCount = libraries;
    // Counting used up the first iterator, so the search needs a new one.
    HIterator* databases = GetDatabaseIterator(folderID, recursive);
    if (!databases)
        return 0;
    return RunSearch(text, databases, 0, matchRecords, matchName, matchMemo);
}

uint32_t HDBLibrarySearcher::Search(const char* text, uint32_t resumeID, const char* keyText, uint32_t folderID,
                                    bool recursive, bool matchRecords, bool matchName, bool matchMemo)
{
    m_draft = GetRequestLibrarySearchDraft(keyText);
    // Makes RunSearch pass over databases, uncounted, until it meets resumeID.
    m_started = false;
    HIterator* databases = GetDatabaseIterator(folderID, recursive);
    if (!databases)
        return 0;
    return RunSearch(text, databases, resumeID, matchRecords, matchName, matchMemo);
}

bool HDBLibrarySearcher::HoldsMatchingRecord(uint32_t did, const char* text)
{
    HObject* rowSet = MakeRecordRowSet(did, nullptr, false, 0, 0, nullptr, text, kListRead, false, false);
    if (!rowSet)
        return false;
    // One row is enough, since only the presence of a match is asked for.
    rowSet->SetProperty("Rows", HValue().SetInt(1));
    rowSet->GetProperty("Prev");
    HCollection* rows = InterfaceOf<HCollection>(rowSet);
    HIterator* walk = rows ? rows->GetIterator() : nullptr;
    return walk && walk->HasNext();
}

uint32_t HDBLibrarySearcher::RunSearch(const char* text, HIterator* databases, uint32_t resumeID,
                                       bool matchRecords, bool matchName, bool matchMemo)
{
    if (!matchRecords && !matchName && !matchMemo)
        return 0;
    if (matchName || matchMemo) {
        // The old search state must go before the new text is parsed and the property names are
        // added, as the searcher is reused from call to call.
        ResetSearch();
        GetSearchText() = text ? text : "";
        ParseSearchText();
        if (matchName)
            GetPropertyNames().AddTail("Name");
        if (matchMemo)
            GetPropertyNames().AddTail("Memo");
    }
    int32_t start = CurrentSeconds();
    while (databases->HasNext()) {
        HObject* database = databases->GetNext();
        if (!database || IsDeleted(database))
            continue;
        const uint32_t did = database->GetID();
        if (!m_started) {
            if (did != resumeID)
                continue;
            // The budget starts at the resume point, so time spent skipping does not count against
            // it.
            start = CurrentSeconds();
            m_started = true;
        }
        const bool readable = CanReadRecordsByDID(did, true);
        // The check comes before the database is counted or tested, so the next portion begins
        // with exactly this one. With whole seconds, a difference of 5 still goes on and 6 stops.
        // Only record searches are cut into portions; a search by name and memo alone runs to the
        // end.
        if (matchRecords && readable && CurrentSeconds() - start > kPortionSeconds) {
            m_draft->Save();
            return did;
        }
        // Databases in missing or unreadable folders count as passed too, though they are not
        // tested.
        ++m_draft->count;
        const uint32_t folderID = FolderIDOf(database);
        auto* folders = InterfaceOf<HCollection>(GetDBRoot()->GetObject("Folders"));
        HObject* folder = folderID && folders ? folders->GetByID(folderID) : nullptr;
        if (folder && IsObjectReadable(folder)) {
            // HitTest may run only when the text was parsed above, hence the guard. A hit by name
            // or memo spares the record search.
            bool matched = (matchName || matchMemo) && HitTest(database);
            if (!matched && matchRecords && readable)
                matched = HoldsMatchingRecord(did, text);
            if (matched)
                m_draft->ids.AddID(did);
        }
        // Memory must not grow with the number of databases searched.
        CloseDatabaseStore(did);
    }
    m_draft->Save();
    return 0;
}

HDBLibrarySearcher& GetLibrarySearcher()
{
    // One object lives as long as the process, so its search state outlasts a request; both entry
    // points set m_draft before RunSearch uses it.
    static HDBLibrarySearcher searcher;
    return searcher;
}
