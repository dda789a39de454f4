// The stored folder base (see HFolder.h). Every upward walk ends at a
// folder without "Parent", at a folder that is its own parent, at a parent
// that is no folder, or after a fixed number of steps, so a broken tree in
// a store never makes a page loop.
#include "QVObject/common/HFolder.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "TXTools/strings/NoCaseText.h"
#include "objects/btree/HBTreeCollection.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/btree/HTimeStampMap.h"

namespace {

constexpr int kTopLevelSteps = 50;
// Levels the hidden test may climb to reach a root.
constexpr int kHiddenRootLevels = 51;
constexpr double kBytesPerMB = 1048576.0;

HObject* (*g_hiddenCabinetRoot)() = nullptr;

HObject* ParentOf(HObject* folder)
{
    auto* target = dynamic_cast<HTarget*>(folder);
    return target ? target->GetRelation("Parent", RELATION_LIST_LINK, nullptr) : nullptr;
}

const char* NameOf(HObject* folder)
{
    return folder->GetProperty("Name")->GetString();
}

bool Is(const char* name, const char* wanted)
{
    return CompareNoCase(name, wanted, -1, -1) == 0;
}

} // namespace

void HFolder::SetHiddenCabinetRootLookup(HObject* (*lookup)())
{
    g_hiddenCabinetRoot = lookup;
}

void* HFolder::GetInterface(int kind)
{
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : HTarget::GetInterface(kind);
}

const HValue* HFolder::GetProperty(const char* name)
{
    if (Is(name, "Path"))
        return &m_answer.SetString(GetPath());
    if (Is(name, "Rank"))
        return &m_answer.SetInt(m_rank);
    if (Is(name, "IsOpen"))
        return &m_answer.SetInt(m_open == 0 ? 0 : 1);
    if (Is(name, "Indent"))
        return &m_answer.SetString(std::string(std::max(m_rank - m_indentBase, 0), ' ').c_str());
    if (Is(name, "IsHidden"))
        return &m_answer.SetInt(IsHidden() ? 1 : 0);
    if (Is(name, "GetParentname"))
        return &m_answer.SetString(GetParentName());
    if (Is(name, "TotalSizeMB")) {
        const auto bytes = static_cast<int64_t>(HTarget::GetProperty("TotalSize")->GetDouble());
        return &m_answer.SetInt(static_cast<int32_t>(bytes / static_cast<int64_t>(kBytesPerMB)));
    }
    return HTarget::GetProperty(name);
}

int HFolder::SetProperty(const char* name, const HValue& value)
{
    if (Is(name, "Rank"))
        m_rank = std::max(value.GetInt(), 0);
    else if (Is(name, "IsOpen"))
        m_open = value.GetInt() != 0 ? 1 : 0;
    else if (Is(name, "IndentBase"))
        m_indentBase = std::max(value.GetInt(), 0);
    else
        return HTarget::SetProperty(name, value);
    return 1;
}

HObject* HFolder::GetObject(const char* name)
{
    if (Is(name, "TopLevel"))
        return GetTopLevel();
    if (!Is(name, "RowSet"))
        return HTarget::GetObject(name);
    auto* elements = dynamic_cast<HTimeStampMap*>(GetRelation("Elements", RELATION_MAP, nullptr));
    return elements ? elements->GetRowSet() : nullptr;
}

HBasicString<> HFolder::GetPath()
{
    HBasicString<> path = NameOf(this);
    std::vector<HObject*> met;
    for (HObject* parent = ParentOf(this); parent && parent != this; ) {
        if (std::find(met.begin(), met.end(), parent) != met.end())
            break;
        met.push_back(parent);
        HObject* grandParent = ParentOf(parent);
        if (!grandParent)
            break;
        HBasicString<> longer = NameOf(parent);
        longer += " > ";
        longer += path.GetText();
        path = longer;
        parent = grandParent;
    }
    return path;
}

HFolder* HFolder::GetTopLevel()
{
    if (m_topLevel)
        return m_topLevel;
    HFolder* cameFrom = nullptr;
    HFolder* current = this;
    for (int step = 0; step < kTopLevelSteps; ++step) {
        HObject* parent = ParentOf(current);
        if (!parent)
            return m_topLevel = cameFrom;
        if (parent == current)
            return m_topLevel = current;
        auto* folder = dynamic_cast<HFolder*>(parent);
        if (!folder)
            return nullptr;
        cameFrom = current;
        current = folder;
    }
    return m_topLevel = current;
}

HBasicString<> HFolder::GetParentName()
{
    HFolder* cameFrom = nullptr;
    HFolder* current = this;
    for (int step = 0; step < kTopLevelSteps; ++step) {
        HObject* parent = ParentOf(current);
        if (!parent || parent == current)
            return NameOf(cameFrom ? cameFrom : current);
        auto* folder = dynamic_cast<HFolder*>(parent);
        if (!folder)
            break;
        cameFrom = current;
        current = folder;
    }
    return NameOf(current);
}

bool HFolder::IsHidden()
{
    HObject* hiddenRoot = g_hiddenCabinetRoot ? g_hiddenCabinetRoot() : nullptr;
    HObject* current = this;
    for (int level = 0; level <= kHiddenRootLevels; ++level) {
        HObject* parent = ParentOf(current);
        if (!parent)
            return hiddenRoot && current == hiddenRoot;
        if (parent == current || !dynamic_cast<HFolder*>(parent))
            return false;
        current = parent;
    }
    return false;
}

HIterator* HFolder::GetIterator()
{
    BeginWalk(nullptr);
    return this;
}

void HFolder::IncrementUnreadCount()
{
    const int32_t count = GetProperty("UnreadCount")->GetInt();
    SetProperty("UnreadCount", count >= 1 && count < INT32_MAX ? count + 1 : std::max(count, 1));
}

void HFolder::DecrementUnreadCount()
{
    const int32_t count = GetProperty("UnreadCount")->GetInt();
    SetProperty("UnreadCount", count >= 2 ? count - 1 : 0);
}

void RegisterFolderClasses()
{
    static const HObjectRegister<HFolder> folder;
}
