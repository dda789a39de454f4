// The cabinet's stored classes and the file wrapper (see CabinetClasses.h).
// Every upward walk is bounded and remembers where it has been, so a folder
// tree with a loop in a store still gives a finite path, top and rights.
#include "QVObject/cabinet/CabinetClasses.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "QVObject/cabinet/HCabinetLogic.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/access/HAccess.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kTopLevelSteps = 50;
constexpr int kHiddenAccessLevels = 51;

bool Is(const char* name, const char* wanted)
{
    return name && StrICmp(name, wanted) == 0;
}

HObject* ParentOf(HObject* folder)
{
    auto* target = dynamic_cast<HTarget*>(folder);
    return target ? target->GetRelation("Parent", RELATION_LIST_LINK, nullptr) : nullptr;
}

const char* TextOf(const HValue* value)
{
    const char* text = value ? value->GetString() : nullptr;
    return text ? text : "";
}

// The stored rights child of the object, or null when it has none of class "Access".
HAccess* AccessChild(HObject* object)
{
    auto* access = dynamic_cast<HAccess*>(object ? object->GetObject("Access") : nullptr);
    return access && std::strcmp(access->ClassName(), HAccess::kClassName) == 0 ? access : nullptr;
}

HCollection* SystemCollection(HObject* owner, const char* name)
{
    return owner ? InterfaceOf<HCollection>(owner->GetObject(name)) : nullptr;
}

// Only a folder below an existing hidden root can be hidden, so the test
// need not make one (nor touch a cabinet that has none).
// Starts at 1, so that a new folder has resolved nothing yet.
uint64_t g_accessGeneration = 1;

HObject* HiddenRootLookup()
{
    auto* cabinet = dynamic_cast<HTarget*>(GetGeneralSystem()->GetObject("Cabinet"));
    return cabinet ? cabinet->GetRelation("HiddenRoot", RELATION_PEER, nullptr) : nullptr;
}

}  // namespace

const HValue* HSharedFolder::GetProperty(const char* name)
{
    if (Is(name, "Name"))
        return FolderName();
    if (Is(name, "DenyRead") || Is(name, "DenyFull")) {
        HAccess* access = GetAccess();
        return access ? access->GetProperty(name) : &HValue::GetNullValue();
    }
    return HFolder::GetProperty(name);
}

const HValue* HSharedFolder::FolderName()
{
    const HValue* stored = HTarget::GetProperty("Name");
    if (!stored->IsEmpty())
        return stored;
    const uint32_t groupID = HTarget::GetProperty("GID")->GetDWord();
    if (groupID == 0)
        return &HValue::GetNullValue();
    HGeneralSystem* system = GetGeneralSystem();
    if (HCollection* groups = SystemCollection(system, "Groups")) {
        if (HObject* group = groups->GetByID(groupID))
            return group->GetProperty("Name");
    }
    HCollection* deleted = SystemCollection(system->GetObject("Config"), "DeleteGroups");
    HObject* group = deleted ? deleted->GetByID(groupID) : nullptr;
    if (!group)
        return &HValue::GetNullValue();
    const std::string text = std::string("(") + TextOf(group->GetProperty("Name")) + ")";
    return GetSharedStringValue(text.c_str(), static_cast<int>(text.size()));
}

int HSharedFolder::SetProperty(const char* name, const HValue& value)
{
    if (!Is(name, "SearchText"))
        return HFolder::SetProperty(name, value);
    GetSearchText() = TextOf(&value);
    ParseSearchText();
    return 1;
}

HObject* HSharedFolder::GetObject(const char* name)
{
    return Is(name, "SearchItems") ? &GetSearchItems() : HFolder::GetObject(name);
}

const HValue* HSharedFolder::Call(const char* method, HArgs& args)
{
    if (!Is(method, "HitTest"))
        return &HValue::GetNullValue();
    HObject* object = this;
    if (args.GetCount() > 0) {
        const HValue* argument = args.GetAt(0);
        object = argument->GetTag() == HValue::kObject ? argument->GetObject() : nullptr;
    }
    if (!object || GetSearchText().IsEmpty())
        return &HValue::GetNullValue();
    return HitTest(object) ? &GetTrueValue() : &HValue::GetNullValue();
}

HBasicString<> HSharedFolder::GetPath()
{
    HBasicString<> path = TextOf(GetProperty("Name"));
    std::set<uint32_t> visited{GetID()};
    for (HObject* parent = ParentOf(this); parent && visited.insert(parent->GetID()).second;
         parent = ParentOf(parent)) {
        const char* name = TextOf(parent->GetProperty("Name"));
        if (!*name && !ParentOf(parent))
            break;
        HBasicString<> longer = name;
        longer += " > ";
        longer += path.GetText();
        path = longer;
    }
    return path;
}

HFolder* HSharedFolder::GetTopLevel()
{
    if (m_top && m_topGeneration == g_accessGeneration)
        return m_top;
    m_topGeneration = g_accessGeneration;
    HFolder* cameFrom = nullptr;
    HFolder* current = this;
    for (int step = 0; step < kTopLevelSteps; ++step) {
        HObject* parent = ParentOf(current);
        if (!parent) {
            if (current->GetProperty("GID")->GetDWord() != 0)
                return m_top = current;
            return m_top = cameFrom;
        }
        if (parent == current)
            return m_top = current;
        auto* folder = dynamic_cast<HFolder*>(parent);
        if (!folder)
            return nullptr;
        cameFrom = current;
        current = folder;
    }
    return m_top = current;
}


HAccess* HSharedFolder::GetAccess()
{
    if (m_accessGeneration != g_accessGeneration)
        ResolveAccess();
    return m_access;
}

void HSharedFolder::ForgetResolvedAccess()
{
    ++g_accessGeneration;
}

void HSharedFolder::ResolveAccess()
{
    HAccess* found = nullptr;
    if (HFolder::GetProperty("IsHidden")->GetInt() != 0) {
        HObject* current = this;
        for (int level = 0; current && level < kHiddenAccessLevels; ++level) {
            if ((found = AccessChild(current)))
                break;
            current = ParentOf(current);
        }
    } else {
        HFolder* top = GetTopLevel();
        found = AccessChild(top ? top : this);
    }
    m_access = found;
    m_accessGeneration = g_accessGeneration;
}

int HFileList::SetProperty(const char* name, const HValue& value)
{
    if (Is(name, "Reverse"))
        m_reverse = value.GetInt() != 0;
    if (!Is(name, "Sort"))
        return HRelationList::SetProperty(name, value);
    const char* text = TextOf(&value);
    SortKey key = kBySubject;
    if (Is(text, "FileName"))
        key = kByFileName;
    else if (Is(text, "User"))
        key = kByUser;
    else if (Is(text, "TimeStamp"))
        key = kByTime;
    else if (Is(text, "Size"))
        key = kBySize;
    if (key != m_sortKey)
        m_sorted = false;
    m_sortKey = key;
    return 1;
}

void HFileList::SetProperty(const char* name, int value)
{
    SetProperty(name, HValue().SetInt(value));
}

namespace {

const char* Text(HObject* file, const char* name)
{
    return TextOf(file->GetProperty(name));
}

const char* ShownName(HObject* file)
{
    const char* subject = Text(file, "Subject");
    return *subject ? subject : Text(file, "FileName");
}

const char* UserName(HObject* file)
{
    return Text(file, file->GetProperty("MTime")->IsEmpty() ? "Creator" : "Modifier");
}

int32_t ChangeTime(HObject* file)
{
    const HValue* time = file->GetProperty("MTime");
    if (time->IsEmpty())
        time = file->GetProperty("CTime");
    return time->GetTag() == HValue::kTimeStamp ? time->GetTimeStamp() : 0;
}

bool Before(HFileList::SortKey key, HObject* a, HObject* b)
{
    switch (key) {
    case HFileList::kByFileName:
        return StrICmp(Text(a, "FileName"), Text(b, "FileName")) < 0;
    case HFileList::kByUser:
        return StrICmp(UserName(a), UserName(b)) < 0;
    case HFileList::kByTime:
        return ChangeTime(a) < ChangeTime(b);
    case HFileList::kBySize:
        return a->GetProperty("Size")->GetInt() < b->GetProperty("Size")->GetInt();
    case HFileList::kBySubject:
        break;
    }
    return StrICmp(ShownName(a), ShownName(b)) < 0;
}

}  // namespace

std::vector<HObject*> HFileList::CurrentMembers()
{
    std::vector<HObject*> members;
    const bool reverse = m_reverse;
    HRelationList::SetProperty("Reverse", 0);
    // Qualified calls: this list's own walk is the sorted one.
    for (HRelationList::GetIterator(); HRelationList::HasNext();) {
        if (HObject* file = HRelationList::GetNext())
            members.push_back(file);
    }
    HRelationList::SetProperty("Reverse", reverse ? 1 : 0);
    return members;
}

void HFileList::LoadSorted()
{
    if (!m_loaded) {
        m_files = CurrentMembers();
        m_loaded = true;
    }
    if (!m_sorted) {
        const SortKey key = m_sortKey;
        std::sort(m_files.begin(), m_files.end(), [key](HObject* a, HObject* b) { return Before(key, a, b); });
        m_sorted = true;
    }
}

HIterator* HFileList::GetIterator()
{
    // The base walk runs forward whatever "Reverse" says; the order is ours.
    const bool reverse = m_reverse;
    if (reverse)
        HRelationList::SetProperty("Reverse", 0);
    LoadSorted();
    if (reverse)
        HRelationList::SetProperty("Reverse", 1);
    m_next = 0;
    return this;
}

void HFileList::ForgetLoaded()
{
    m_files.clear();
    m_loaded = false;
    m_sorted = false;
    m_next = 0;
}

int HFileList::ReleaseMember(HPersist* object)
{
    ForgetLoaded();
    return HRelationList::ReleaseMember(object);
}

int HFileList::HasNext()
{
    return m_next < m_files.size();
}

HObject* HFileList::GetNext()
{
    if (m_next >= m_files.size())
        HTHROW(HInvalidArgumentException);
    HObject* file = m_reverse ? m_files[m_files.size() - 1 - m_next] : m_files[m_next];
    ++m_next;
    return file;
}

const HValue* HSharedFile::FileDenies(HObject* file, const char* level)
{
    HSharedFolder* folder = HCabinetLogic::GetFileFolder(file);
    if (!folder)
        HTHROW(HServerException, kNotFound);
    if (HAccess* own = AccessChild(file)) {
        if (own->GetProperty(level)->IsEmpty())
            return &GetFalseValue();
    }
    return folder->GetProperty(level);
}

const HValue* HSharedFile::GetProperty(const char* name)
{
    if (!m_file)
        HTHROW(HServerException, kNotFound);
    if (Is(name, "DenyRead") || Is(name, "DenyFull"))
        return FileDenies(m_file, Is(name, "DenyRead") ? "DenyRead" : "DenyFull");
    return m_file->GetProperty(name);
}

HObject* HSharedFile::GetObject(const char* name)
{
    if (!m_file)
        HTHROW(HServerException, kNotFound);
    return m_file->GetObject(name);
}

HSharedFile& GetSharedFileWrapper()
{
    static HSharedFile wrapper;
    return wrapper;
}

void RegisterCabinetClasses()
{
    RegisterFolderClasses();
    static const HObjectRegister<HSharedFolder> folder;
    static const HObjectRegister<HFileList> files;
    HFolder::SetHiddenCabinetRootLookup(HiddenRootLookup);
}
