// The search across the databases of a folder (and, when asked, of its
// sub-folders): for databases whose name or memo match a text, or that hold
// a record the user may read matching it. It runs in portions of about five
// seconds of record searching: each portion saves its progress (how many
// databases the search covers, how many it passed, the ids found) in a
// draft work file of text lines and answers the database at which the next
// request resumes. Folders the user may not read hide what lies below them;
// databases whose records the user may not read are matched by name and
// memo only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/db/catalogue/DBObjectCreator.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HSearch.h"
#include "objects/model/HVector.h"

class HDBFolder;

// The ids of the databases found, in the order found, each once.
class HDBLibrarySearchIDs : public HObject, public HVector, public HVectorIterator {
public:
    void* GetInterface(int kind) override;
    int32_t GetCount() override { return static_cast<int32_t>(m_ids.size()); }
    // The value read as an unsigned 32-bit id.
    int Contains(const HValue& value) override;
    HVectorIterator* GetIterator() override;
    int HasNext() override { return m_position < m_ids.size(); }
    // HInvalidArgumentException past the end.
    const HValue* GetNext() override;

    // Appends an id not yet present.
    void AddID(uint32_t id);
    void Clear() { m_ids.clear(); }
    const std::vector<uint32_t>& IDs() const { return m_ids; }

private:
    std::vector<uint32_t> m_ids;
    size_t m_position = 0;
    HValue m_value;
};

// The progress of one search, kept in the work file of its draft key:
// "LibCount", "Count", then one id a line.
class HDBLibrarySearchDraft : public HObject, public HDBObjectCreator {
public:
    // Loads from the key's work file; a null key makes a new key (no file).
    explicit HDBLibrarySearchDraft(const char* keyText);

    // "LibCount" and "Count" (any letter case); others the empty value.
    const HValue* GetProperty(const char* name) override;
    // "dids": the ids found.
    HObject* GetObject(const char* name) override;

    // Counts 0 and no ids when the file is missing or its first two lines
    // cannot be read.
    void Load();
    // Nothing without a key or a path for it; HServerException 101 when its
    // folder cannot be made.
    void Save();
    void Clear();

    const std::string& GetKey() const { return m_key; }
    int32_t libCount = 0;
    int32_t count = 0;
    HDBLibrarySearchIDs ids;

private:
    std::string m_key;
    HValue m_value;
};

// The progress record of this request, loaded from the key at the first
// call; later calls answer that same record whatever key they are given.
HDBLibrarySearchDraft* GetRequestLibrarySearchDraft(const char* keyText);
// Where one process serves several requests in turn (tests, benchmarks):
// the next call above loads the record again.
void StartNextLibrarySearchRequest();

// The readable folders of a tree, depth first, parents before children; a
// folder the user may not read is left out with everything below it.
class HDBFolderIterator : public HIterator {
public:
    explicit HDBFolderIterator(HDBFolder* start);
    int HasNext() override { return m_position < m_ids.size(); }
    // HServerException 501 past the end or for a folder gone since.
    HObject* GetNext() override;

private:
    void Collect(HDBFolder* folder);

    std::vector<uint32_t> m_ids;
    size_t m_position = 0;
};

// Every database of the readable folders of a tree.
class HDBLibraryIterator : public HIterator, public HDBObjectCreator {
public:
    explicit HDBLibraryIterator(HDBFolder* start) : m_folders(start) {}
    int HasNext() override;
    // HServerException 501 when there is no next database.
    HObject* GetNext() override;

private:
    HDBFolderIterator m_folders;
    HIterator* m_databases = nullptr;
    bool m_done = false;
};

// Recursive: a library iterator of the request; else the iterator of the
// folder's own "Databases", null when it has none. 501 for no such folder.
HIterator* GetDatabaseIterator(uint32_t folderID, bool recursive);

class HDBLibrarySearcher : public HSearch {
public:
    // Each later portion: resumes at the database resumeID. The database
    // id to resume at, or 0 when the search is complete.
    virtual uint32_t Search(const char* text, uint32_t resumeID, const char* keyText, uint32_t folderID,
                            bool recursive, bool matchRecords, bool matchName, bool matchMemo);
    // The first portion: counts the databases the search covers first.
    virtual uint32_t CountAndSearch(const char* text, const char* keyText, uint32_t folderID, bool recursive,
                                    bool matchRecords, bool matchName, bool matchMemo);

protected:
    // Seconds; the portion's budget is measured on it.
    virtual int32_t CurrentSeconds();

private:
    uint32_t RunSearch(const char* text, HIterator* databases, uint32_t resumeID, bool matchRecords,
                       bool matchName, bool matchMemo);
    bool HoldsMatchingRecord(uint32_t did, const char* text);

    bool m_started = true;
    HDBLibrarySearchDraft* m_draft = nullptr;
};

// The process's searcher.
HDBLibrarySearcher& GetLibrarySearcher();
