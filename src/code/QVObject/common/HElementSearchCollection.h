// HElementSearchCollection: the page of hits of a free-text search over a
// user's folders of stored elements (mails, personal-folder elements). The
// folders are walked in a fixed order, each in the order of one of its
// element maps; a page starts at an element position within a folder
// (Head/HFID) and ends where the next page starts (Next/NFID); the
// positions of the last Rows hits before the page are kept, so the first of
// them is where the previous page starts (Prev/PFID). Every walk is bounded
// by the number of elements examined (SearchNum). The application part
// names the folders, their maps and subfolders, decides a hit and wraps it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HSearch.h"

class HContainerList;
class HFolder;
class HPersist;

// What a visit of a map entry asks of the walk.
enum class ElementVisit { kLetGo, kKeep, kStop };
// Walks the stored elements of a B-tree element map in its iteration order
// (its "Reverse" as set), loading each; an element the walk loaded and the
// visit lets go is unloaded again. Entries that do not load are skipped.
// Anything that is no B-tree map of elements is not walked.
void WalkElementMap(HObject* map, const std::function<ElementVisit(HPersist*)>& visit);

// A hit of such a search: the element found.
class HElementHit : public HObject {
public:
    explicit HElementHit(HObject* element) : m_element(element) {}
    // "ElementType": the element's; HServerException 10204 without element.
    const HValue* GetProperty(const char* name) override;
    // "HitElement": the element.
    HObject* GetObject(const char* name) override;
    const HValue* Call(const char*, HArgs&) override { return &HValue::GetNullValue(); }
    HObject* GetElement() const { return m_element; }

private:
    HObject* m_element;
};

class HElementSearchCollection : public HObject, public HCollection, public HIterator, public HSearch {
public:
    HElementSearchCollection() = default;
    ~HElementSearchCollection() override;
    void* GetInterface(int kind) override;

    // The settings every such collection shares (ASCII case ignored):
    // "Reverse", "Head", "HFID", "FID", "ElementMode", "NoContents",
    // "SearchNum", "SearchText", "SubFolder", "Rows". "Head", "HFID",
    // "SearchNum" and "Rows" forget the page; a positive "Rows" also
    // empties the window of earlier hits and sizes it. 1 when the name is
    // one of them.
    using HObject::SetProperty;
    int SetProperty(const char* name, const HValue& value) override;
    // "Size", "Head", "HFID", "Prev", "PFID", "Next", "NFID" (the search
    // runs first), "ElementMode"; other names the null value.
    const HValue* GetProperty(const char* name) override;
    HObject* GetObject(const char* name) override;

    // HServerException 101: the page is made by the search only.
    int Add(HObject* object) override;
    int32_t GetCount() override { return 0; }
    int IsEmpty() override { return 1; }
    // Forgets the page, the examined count and that the search ran.
    void RemoveAll() override;
    HIterator* GetIterator() override;
    // Without rows, while a hit remains; with rows, also only Rows of them.
    int HasNext() override;
    // HInvalidArgumentException past the last hit.
    HObject* GetNext() override;

    // Runs the search unless it has run for these settings.
    void Execute();

    size_t GetHitCount() const { return m_hits.size(); }
    int32_t GetExamined() const { return m_examined; }

protected:
    // A folder of the walk: the folder object (null for the whole element
    // map) and its id (0 then).
    struct Folder {
        HObject* object = nullptr;
        uint32_t id = 0;
    };

    // The walk order of a user's folders: the Inbox, Sent and Unsent as
    // findSpecial finds them, the folders of the list that are not special,
    // then the Trash when it is used.
    static std::vector<Folder> UserFolders(HFolder* (*findSpecial)(const char*), HContainerList* list,
                                           bool (*isSpecial)(HObject*), bool trashUsed);
    // The folder to walk for a given id: none for a missing folder or a
    // Trash not in use.
    static Folder FolderToWalk(HFolder* folder, bool unusedTrash);

    // Made fresh before each run: read the settings the run depends on.
    virtual void PrepareRun() {}
    // The folders walked for FID 0, in order; each at most once per run.
    virtual std::vector<Folder> TopFolders() = 0;
    // The folder of FID; none (object null) when it is not walked.
    virtual Folder FolderOfID(uint32_t folderID) = 0;
    // The map whose order walks the folder (object null: the whole map).
    virtual HObject* ElementMapOf(const Folder& folder) = 0;
    // The subfolders of the folder: its "Folders" relation, in order.
    virtual std::vector<Folder> SubFolders(const Folder& folder);
    // A new wrapper of the element as a hit.
    virtual HObject* MakeHit(HObject* element) = 0;
    // One stored element of the walk, loaded and counted as examined: by
    // default it is tested (HitTest) and takes one position. false when the
    // whole search ends.
    virtual bool VisitElement(HPersist* element);

    // HitTest; a wrapper that a failed test left pending goes.
    bool TestHit(HObject* object);
    // For the application part's match rules: a hit wrapper made by wrap
    // unless one is pending or the page start is being located.
    void NoteMatch(const std::function<HObject*()>& wrap);
    bool IsLocating() const { return m_locating; }
    // One position of the walk, tested already: while the page start is
    // located, an earlier hit is remembered and the head ends the locating;
    // a hit of the page is appended (its pending wrapper, else one of wrap),
    // on a full page it is where the next page starts and the whole search
    // ends (false). A position that is no hit drops the pending wrapper.
    bool TakePosition(bool hit, const std::function<HObject*()>& wrap);
    bool LimitReached() const { return m_searchNum != 0 && m_examined >= m_searchNum; }

    bool GetReverse() const { return m_reverse; }
    bool GetElementMode() const { return m_elementMode; }
    bool GetNoContents() const { return m_noContents; }
    uint32_t GetFID() const { return m_fid; }
    int32_t GetRows() const { return m_rows; }

private:
    bool PageFull() const { return m_rows > 0 && m_hits.size() >= static_cast<size_t>(m_rows); }
    void Run();
    // false when the whole search ends.
    bool WalkFolder(const Folder& folder);
    void PrepareMap(HObject* map);
    void Remember(int32_t position);
    void ClearHits();

    bool m_executed = false;
    bool m_subFolder = true;
    bool m_elementMode = false;
    bool m_reverse = false;
    bool m_noContents = false;
    uint32_t m_fid = 0;
    int32_t m_searchNum = 1000;
    int32_t m_examined = 0;
    int32_t m_rows = 0;
    std::vector<std::unique_ptr<HObject>> m_hits;
    size_t m_next = 0;
    int32_t m_handedOut = 0;
    bool m_headFound = false;
    bool m_startReached = false;
    int32_t m_head = -1;
    int32_t m_hfid = 0;
    int32_t m_prev = -1;
    int32_t m_pfid = 0;
    int32_t m_nextPosition = -1;
    int32_t m_nfid = 0;
    bool m_locating = false;
    std::unique_ptr<HObject> m_pending;
    uint32_t m_windowSize = 0;
    std::deque<std::pair<uint32_t, int32_t>> m_window;
    // The walk of the folder under way.
    uint32_t m_folderID = 0;
    int32_t m_position = 0;
    // A hit of the element under test went onto the page.
    bool m_keepElement = false;
    std::set<uint32_t> m_walked;
};
