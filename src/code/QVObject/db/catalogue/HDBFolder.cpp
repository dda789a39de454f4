// Folders of the database catalogue (see HDBFolder.h).
#include "QVObject/db/catalogue/HDBFolder.h"

#include <set>
#include <string>

#include "QVObject/db/catalogue/DBOpenFolders.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Gives a catalogue folder its place in the tree: its path, its indent, whether the user may read
// it and whether it is shown open. Parents and sub-folders are reached through relations and may
// be missing, so the helpers answer null and callers test for it. The open state comes from memory
// when it was set during the request; otherwise it depends on the read right and then on the
// cookie or the user's personal list. The folder also serves as its own iterator.
HTarget* ParentOf(HTarget* folder)
{
    return InterfaceOf<HTarget>(folder->GetRelation("Parent", RELATION_LIST_LINK, nullptr));
}

HCollection* FoldersOf(HTarget* folder)
{
    return InterfaceOf<HCollection>(folder->GetRelation("Folders"));
}

// The logged-in user's list of open folder ids; null when any step is
// missing.
HVector* PersonalOpenFolders()
{
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    HObject* db = personal ? personal->GetObject("DB") : nullptr;
    return InterfaceOf<HVector>(db ? db->GetObject("OpenFolders") : nullptr);
}

} // namespace

void* HDBFolder::GetInterface(int kind)
{
    // The cast is needed because HCollection is a second base class at another address than
    // HTarget, and a void pointer no longer knows which one it points to.
    if (kind == IFACE_COLLECTION)
        return static_cast<HCollection*>(this);
    return HTarget::GetInterface(kind);
}

const HValue* HDBFolder::GetProperty(const char* name)
{
    if (StrICmp(name, "Rank") == 0)
        return GetSharedIntegerValue(m_rank);
    if (StrICmp(name, "IsOpen") == 0)
        return GetSharedIntegerValue(IsOpen() ? 1 : 0);
    if (StrICmp(name, "Path") == 0) {
        m_answer.SetString(GetPath());
        return &m_answer;
    }
    if (StrICmp(name, "Indent") == 0) {
        // Rank 3 gives three spaces. SetProperty keeps the rank from going below 0; a negative one
        // would turn into a huge length here.
        m_answer.SetString(HBasicString<>(std::string(static_cast<size_t>(m_rank), ' ').c_str()));
        return &m_answer;
    }
    if (StrICmp(name, "DenyRead") == 0)
        return GetSharedIntegerValue(IsReadAllowed() ? 0 : 1);
    return HTarget::GetProperty(name);
}

int HDBFolder::SetProperty(const char* name, const HValue& value)
{
    if (StrICmp(name, "Rank") == 0) {
        m_rank = value.GetInt() < 0 ? 0 : value.GetInt();
        return 1;
    }
    if (StrICmp(name, "IsOpen") == 0) {
        // Any number but 0 is stored as 1. Once set, the value is no longer -1 and IsOpen stops
        // asking the stored state.
        m_open = value.GetInt() != 0 ? 1 : 0;
        return 1;
    }
    return HTarget::SetProperty(name, value);
}

const HValue* HDBFolder::Call(const char*, HArgs&)
{
    return &HValue::GetNullValue();
}

bool HDBFolder::IsReadAllowed()
{
    HTarget* parent = ParentOf(this);
    HCollection* siblings = parent ? FoldersOf(parent) : nullptr;
    // A folder that its parent does not list counts as outside the tree and is readable before its
    // "Access" is looked at; the root, having no parent, takes this way too.
    if (!siblings || !siblings->ContainsID(GetID()))
        return true;
    auto* access = dynamic_cast<HDBBaseAccess*>(GetObject("Access"));
    if (!access)
        return true;
    return access->IsValid() && !access->IsDenied(HDBBaseAccess::kAll);
}

bool HDBFolder::IsOpen()
{
    // Three states: -1 is undecided, 0 closed, 1 open. A state set in memory is answered before
    // the read right or any stored list is consulted.
    if (m_open >= 0)
        return m_open == 1;
    if (!IsReadAllowed())
        return false;
    if (!GetGeneralSystem()->IsLoggedIn()) {
        // Guests have no personal list, so their open folders come from the cookie, which is
        // loaded before it is asked.
        LoadOpenFolderCookie();
        return IsFolderOpenInCookie(GetID());
    }
    HVector* open = PersonalOpenFolders();
    HValue id;
    id.SetInt(static_cast<int32_t>(GetID()));
    return open && open->IndexOf(id) >= 0;
}

// A parent chain that loops stops where it meets a folder already named.
HBasicString<> HDBFolder::GetPath()
{
    HBasicString<> path(HTarget::GetProperty("Name")->GetString());
    std::set<const HObject*> seen{this};
    // Walks upwards and puts each name in front. For Root, A and B below one another, B answers "A
    // > B": the loop stops at Root, which has no parent, and leaves its name out. Root itself
    // answers its own name.
    for (HTarget* ancestor = ParentOf(this); ancestor && seen.insert(ancestor).second; ancestor = ParentOf(ancestor)) {
        if (!ParentOf(ancestor))
            break;
        HBasicString<> longer(ancestor->GetProperty("Name")->GetString());
        longer += " > ";
        longer += path;
        path = longer;
    }
    return path;
}

HIterator* HDBFolder::GetIterator()
{
    // The walk's position lives in this object, so two walks over the same folder object cannot
    // run independently.
    BeginWalk(nullptr);
    return this;
}
