// The stored classes of the shared file cabinet and the wrapper a page sees a
// file through. A folder's rights are resolved once per loaded folder: in the
// shared area from its first-level (or group) folder, in the hidden area from
// its nearest ancestor with rights, so the hidden root's empty rights close
// everything below it that sets none of its own. Files are plain stored
// objects; HSharedFile adds their computed rights.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/common/HFolder.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HSearch.h"

class HAccess;

class HSharedFolder : public HFolder, public HSearch {
public:
    static constexpr const char* kClassName = "SharedFolder";

    using HFolder::HFolder;
    using HFolder::SetProperty;

    // "Name" (the group's name for a group folder, see FolderName), "DenyRead"
    // and "DenyFull" (the resolved rights for the acting user; the shared
    // null value, not denied, when the folder has none); others as HFolder.
    const HValue* GetProperty(const char* name) override;
    // "SearchText" keeps the text and splits it into words.
    int SetProperty(const char* name, const HValue& value) override;
    // "SearchItems": the search's item list.
    HObject* GetObject(const char* name) override;
    // "HitTest" (optional object, default this folder): the shared true value
    // when the search text is not empty and the object matches it.
    const HValue* Call(const char* method, HArgs& args) override;
    const char* ClassName() const override { return kClassName; }

    // Names from the first-level folder down, " > " between; the shared root
    // (unnamed, without parent) is left out, a group folder is not.
    HBasicString<> GetPath() override;
    // The first-level folder, or the group folder itself; null for the root
    // or when a parent does not load.
    HFolder* GetTopLevel() override;

    // The rights that hold for this folder; null when none do.
    HAccess* GetAccess();
    // Rights were written or a folder moved: every loaded folder finds its
    // top-level folder and rights again on the next question.
    static void ForgetResolvedAccess();

private:
    void ResolveAccess();
    const HValue* FolderName();

    HAccess* m_access = nullptr;
    uint64_t m_accessGeneration = 0;
    HFolder* m_top = nullptr;
    uint64_t m_topGeneration = 0;
};

// The files of a folder (relation "Files"), iterated in the order "Sort"
// chooses: "Subject", "FileName", "User", "TimeStamp" or "Size".
class HFileList : public HRelationList {
public:
    static constexpr const char* kClassName = "FileList";
    enum SortKey : int32_t { kBySubject = 0, kByFileName, kByUser, kByTime, kBySize };

    using HRelationList::HRelationList;
    using HRelationList::SetProperty;

    const char* ClassName() const override { return kClassName; }
    int SetProperty(const char* name, const HValue& value) override;
    void SetProperty(const char* name, int value) override;

    HIterator* GetIterator() override;
    int HasNext() override;
    HObject* GetNext() override;

    SortKey GetSortKey() const { return m_sortKey; }
    // A member that goes must not stay in the loaded array, where it would
    // be met after it was freed: the next iteration loads the list afresh.
    int ReleaseMember(HPersist* object) override;
    // Every member as it is now, in list order, whatever the page's sorted
    // walk loaded earlier; what a name check must see.
    std::vector<HObject*> CurrentMembers();

private:
    // The members as loaded at the first iteration; added ones stay out.
    void LoadSorted();
    void ForgetLoaded();

    SortKey m_sortKey = kBySubject;
    bool m_sorted = false;
    bool m_loaded = false;
    bool m_reverse = false;
    std::vector<HObject*> m_files;
    size_t m_next = 0;
};

// The page's view of one cabinet file: its properties, with "DenyRead" and
// "DenyFull" computed from the file's own rights, else its folder's.
class HSharedFile : public HObject {
public:
    void SetFile(HObject* file) { m_file = file; }
    HObject* GetFile() const { return m_file; }

    // HServerException 501 while no file is set or for a file without folder.
    const HValue* GetProperty(const char* name) override;
    HObject* GetObject(const char* name) override;

    // Whether the file is denied to the acting user at that level ("DenyRead"
    // or "DenyFull"): a file's own rights may open what its folder closes,
    // never close what it opens.
    static const HValue* FileDenies(HObject* file, const char* level);

private:
    HObject* m_file = nullptr;
};

// The process's one HSharedFile.
HSharedFile& GetSharedFileWrapper();

// Registers "SharedFolder" and "FileList" and the folder base, and lets a
// folder find the cabinet's hidden root; calling it again changes nothing.
void RegisterCabinetClasses();
