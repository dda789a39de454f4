// The folder element search (see HElementSearchCollection.h).
#include "QVObject/common/HElementSearchCollection.h"

#include "TXTools/process/HException.h"
#include "QVObject/common/HFolder.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HContainerList.h"
#include "objects/btree/HDWordMap.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kServerError = 101;
constexpr int kMissingValue = 10204;

bool Is(const char* name, const char* expected)
{
    return name && StrICmp(name, expected) == 0;
}

template <class T>
bool WalkTree(HObject* map, const std::function<ElementVisit(HPersist*)>& visit)
{
    auto* tree = dynamic_cast<HBTreeMap<T>*>(map);
    if (!tree)
        return false;
    const int emptyKeyStarts = tree->EmptyKeyStarts();
    tree->SetEmptyKeyStarts(1);
    if (tree->Seek(HValue(), 0)) {
        while (tree->HasNext()) {
            T* item = tree->GetRoot()->Next(nullptr);
            // Asked of the store, not the item: another path may hold the
            // object already, and only what this walk loaded goes again.
            int loadedNow = 0;
            if (!item->GetLoadedObject())
                tree->GetStore()->LoadObject(item->GetID(), &loadedNow, nullptr);
            HPersist* element = item->GetObject(tree->GetStore());
            if (!element)
                continue;
            const ElementVisit next = visit(element);
            if (next != ElementVisit::kKeep && loadedNow) {
                item->ForgetObject();
                element->Unload();
            }
            if (next == ElementVisit::kStop)
                break;
        }
    }
    tree->SetEmptyKeyStarts(emptyKeyStarts);
    return true;
}

} // namespace

void WalkElementMap(HObject* map, const std::function<ElementVisit(HPersist*)>& visit)
{
    if (!WalkTree<HTimeStampItem>(map, visit))
        WalkTree<HDWordItem>(map, visit);
}

const HValue* HElementHit::GetProperty(const char* name)
{
    if (!Is(name, "ElementType"))
        return &HValue::GetNullValue();
    if (!m_element)
        HTHROW(HServerException, kMissingValue);
    return GetSharedStringValue(m_element->GetProperty("ElementType")->GetString(), -1);
}

HObject* HElementHit::GetObject(const char* name)
{
    return Is(name, "HitElement") ? m_element : nullptr;
}

HElementSearchCollection::~HElementSearchCollection() = default;

void* HElementSearchCollection::GetInterface(int kind)
{
    if (kind == IFACE_COLLECTION)
        return static_cast<HCollection*>(this);
    return HObject::GetInterface(kind);
}

int HElementSearchCollection::SetProperty(const char* name, const HValue& value)
{
    if (Is(name, "Reverse")) {
        m_reverse = value.GetInt() != 0;
    } else if (Is(name, "Head")) {
        m_head = value.GetInt();
        RemoveAll();
    } else if (Is(name, "HFID")) {
        m_hfid = value.GetInt();
        RemoveAll();
    } else if (Is(name, "FID")) {
        m_fid = value.GetDWord();
    } else if (Is(name, "ElementMode")) {
        m_elementMode = value.GetInt() != 0;
    } else if (Is(name, "NoContents")) {
        m_noContents = value.GetInt() != 0;
    } else if (Is(name, "SearchNum")) {
        m_searchNum = value.GetInt();
        RemoveAll();
    } else if (Is(name, "SearchText")) {
        GetSearchText() = value.GetString();
        ParseSearchText();
    } else if (Is(name, "SubFolder")) {
        m_subFolder = value.GetInt() != 0;
    } else if (Is(name, "Rows")) {
        m_rows = value.GetInt();
        RemoveAll();
        if (m_rows > 0) {
            m_window.clear();
            m_windowSize = static_cast<uint32_t>(m_rows);
        }
    } else {
        return 0;
    }
    return 1;
}

const HValue* HElementSearchCollection::GetProperty(const char* name)
{
    if (Is(name, "ElementMode"))
        return m_elementMode ? &GetTrueValue() : &HValue::GetNullValue();
    const int32_t* field = Is(name, "Head")   ? &m_head
                           : Is(name, "HFID") ? &m_hfid
                           : Is(name, "Prev") ? &m_prev
                           : Is(name, "PFID") ? &m_pfid
                           : Is(name, "Next") ? &m_nextPosition
                           : Is(name, "NFID") ? &m_nfid
                                              : nullptr;
    if (!field && !Is(name, "Size"))
        return &HValue::GetNullValue();
    Execute();
    return GetSharedIntegerValue(field ? *field : static_cast<int32_t>(m_hits.size()));
}

HObject* HElementSearchCollection::GetObject(const char* name)
{
    return Is(name, "SearchItems") ? &GetSearchItems() : nullptr;
}

int HElementSearchCollection::Add(HObject*)
{
    HTHROW(HServerException, kServerError);
}

void HElementSearchCollection::RemoveAll()
{
    ClearHits();
    m_examined = 0;
    m_executed = false;
}

void HElementSearchCollection::ClearHits()
{
    m_hits.clear();
    m_pending.reset();
    m_next = 0;
    m_handedOut = 0;
}

HIterator* HElementSearchCollection::GetIterator()
{
    Execute();
    m_next = 0;
    m_handedOut = 0;
    return this;
}

int HElementSearchCollection::HasNext()
{
    if (m_rows > 0 && m_handedOut >= m_rows)
        return 0;
    return m_next < m_hits.size();
}

HObject* HElementSearchCollection::GetNext()
{
    if (m_next >= m_hits.size())
        HTHROW(HInvalidArgumentException);
    ++m_handedOut;
    return m_hits[m_next++].get();
}

void HElementSearchCollection::Execute()
{
    if (m_executed)
        return;
    // A search that cannot run lists nothing and no neighbouring pages;
    // the last search's would lead elsewhere.
    ClearHits();
    m_prev = m_nextPosition = -1;
    m_pfid = m_nfid = 0;
    if (GetSearchText().IsEmpty() || !HasSearchFields())
        return;
    Run();
    m_executed = true;
}

void HElementSearchCollection::Run()
{
    // The window holds this run's hits only: an earlier run's would make
    // the previous page start where it does not.
    m_window.clear();
    m_headFound = m_startReached = false;
    m_walked.clear();
    PrepareRun();
    if (m_elementMode) {
        m_startReached = true;
        WalkFolder(Folder{});
        return;
    }
    if (m_fid != 0) {
        const Folder folder = FolderOfID(m_fid);
        if (folder.object)
            WalkFolder(folder);
        return;
    }
    for (const Folder& folder : TopFolders())
        if (!WalkFolder(folder))
            return;
}

void HElementSearchCollection::PrepareMap(HObject* map)
{
    // The maps keep their newest entries first in the unreversed order.
    map->SetProperty("Reverse", m_reverse ? GetFalseValue() : GetTrueValue());
    map->SetProperty("CanIterate", GetTrueValue());
}

bool HElementSearchCollection::WalkFolder(const Folder& folder)
{
    if (LimitReached() || (PageFull() && m_nextPosition != -1))
        return false;
    // A folder is listed once even when it is reached twice (listed among
    // the user's folders and below its parent).
    if (folder.id != 0 && !m_walked.insert(folder.id).second)
        return true;
    if (m_hfid <= 0 || folder.id == static_cast<uint32_t>(m_hfid))
        m_startReached = true;
    bool going = true;
    if (HObject* map = ElementMapOf(folder); map && map->GetInterface(IFACE_MAP)) {
        PrepareMap(map);
        m_folderID = folder.id;
        m_position = 0;
        m_locating = m_rows > 0 && !m_headFound && m_head != -1;
        WalkElementMap(map, [&](HPersist* element) {
            if (LimitReached()) {
                going = false;
                return ElementVisit::kStop;
            }
            ++m_examined;
            m_keepElement = false;
            going = VisitElement(element);
            if (!going)
                return ElementVisit::kStop;
            return m_keepElement ? ElementVisit::kKeep : ElementVisit::kLetGo;
        });
        // The page begins at the first hit of the folders that follow.
        if (m_locating && m_startReached)
            m_head = 0;
        m_locating = false;
    }
    if (!going)
        return false;
    if (!m_subFolder && m_fid != 0)
        return true;
    for (const Folder& sub : SubFolders(folder)) {
        if (LimitReached())
            return false;
        if (!WalkFolder(sub))
            return false;
    }
    return true;
}

std::vector<HElementSearchCollection::Folder> HElementSearchCollection::UserFolders(
    HFolder* (*findSpecial)(const char*), HContainerList* list, bool (*isSpecial)(HObject*), bool trashUsed)
{
    std::vector<Folder> folders;
    auto add = [&](HFolder* folder) {
        if (folder)
            folders.push_back({folder, folder->GetID()});
    };
    for (const char* name : {"Inbox", "Sent", "Unsent"})
        add(findSpecial(name));
    // The list holds the special folders too; they are walked in their
    // places.
    for (HIterator* it = list->GetIterator(); it && it->HasNext();) {
        HObject* folder = it->GetNext();
        if (folder && !isSpecial(folder))
            add(dynamic_cast<HFolder*>(folder));
    }
    if (trashUsed)
        add(findSpecial("Trash"));
    return folders;
}

HElementSearchCollection::Folder HElementSearchCollection::FolderToWalk(HFolder* folder, bool unusedTrash)
{
    return folder && !unusedTrash ? Folder{folder, folder->GetID()} : Folder{};
}

std::vector<HElementSearchCollection::Folder> HElementSearchCollection::SubFolders(const Folder& folder)
{
    std::vector<Folder> subfolders;
    HTarget* target = InterfaceOf<HTarget>(folder.object);
    HCollection* list = InterfaceOf<HCollection>(target ? target->GetRelation("Folders", RELATION_LIST, nullptr) : nullptr);
    for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
        auto* sub = dynamic_cast<HPersist*>(it->GetNext());
        if (sub)
            subfolders.push_back({sub, sub->GetID()});
    }
    return subfolders;
}

bool HElementSearchCollection::TestHit(HObject* object)
{
    const bool hit = HitTest(object) != 0;
    if (!hit)
        m_pending.reset();
    return hit;
}

bool HElementSearchCollection::VisitElement(HPersist* element)
{
    const bool hit = TestHit(element);
    return TakePosition(hit, [this, element] { return MakeHit(element); });
}

void HElementSearchCollection::NoteMatch(const std::function<HObject*()>& wrap)
{
    if (!m_locating && !m_pending)
        m_pending.reset(wrap());
}

bool HElementSearchCollection::TakePosition(bool hit, const std::function<HObject*()>& wrap)
{
    const int32_t position = m_position++;
    if (!hit) {
        m_pending.reset();
        return true;
    }
    if (m_locating) {
        if (position < m_head || !m_startReached) {
            Remember(position);
            return true;
        }
        m_headFound = true;
        m_locating = false;
        if (!m_window.empty()) {
            m_pfid = static_cast<int32_t>(m_window.front().first);
            m_prev = m_window.front().second;
        }
    }
    if (PageFull()) {
        m_pending.reset();
        if (m_nextPosition == -1) {
            m_nextPosition = position;
            m_nfid = static_cast<int32_t>(m_folderID);
        }
        return false;
    }
    m_hits.emplace_back(m_pending ? m_pending.release() : wrap());
    m_keepElement = true;
    return true;
}

void HElementSearchCollection::Remember(int32_t position)
{
    if (m_windowSize == 0)
        return;
    if (m_window.size() >= m_windowSize)
        m_window.pop_front();
    m_window.emplace_back(m_folderID, position);
}
