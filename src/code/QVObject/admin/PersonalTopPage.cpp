// The signed-in user's top-page layout (see PersonalLogic.h). A layout is
// four section lists of portlets; the user either keeps his own "Layout"
// below his "TopPage" or follows the system's, else the built-in one. The
// system's layout is only read here: what a user does never writes it.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Resolves which layout applies to the user, answers questions about its portlets, and edits the
// user's own copy. Readers go through GetTopPageLayoutInUse, while the public editing functions
// first require a customized layout and then work on OwnLayout, so following the system's layout
// blocks edits until a copy exists. Section names are mapped to the entries of one table, which
// makes spelling irrelevant and lets the code compare names by pointer. A portlet is tracked by
// its id, which it is looked up by across the sections.
constexpr int kCannotMake = 502;
constexpr int kNotCustomized = 14208;
constexpr int32_t kDefaultLayoutVersion = 1;

constexpr const char* kSections[] = {"Top", "Left", "Middle", "Right"};
constexpr const char* kLowerSections[] = {"Left", "Middle", "Right"};
constexpr const char* kKinds[] = {"WhatsNew", "Link",      "Search",  "Calendar", "Biz",        "BizPersonal", "MyFolder",
                                  "Mail",     "Schedule",  "SchedulePersonWeek",  "ScheduleDay", "Where",
                                  "WherePersonal", "TimeCard", "ToDo",  "Bulletin", "File",       "Address",
                                  "UserList", "WorkFlow",  "Report",  "Project",  "Notify",     "Custom",
                                  "Library"};

struct DefaultPortlet {
    const char* section;
    const char* kind;
};
// The order within a section is the order on the page, as each portlet is added at the tail. Both
// names must also occur in the tables above, because AddPortletTo returns 0 for an unknown one and
// BuildDefaultLayout does not look at the result.
constexpr DefaultPortlet kDefaultLayout[] = {{"Top", "Schedule"},   {"Left", "Calendar"}, {"Left", "ToDo"},
                                             {"Left", "TimeCard"},  {"Left", "Link"},     {"Middle", "WhatsNew"},
                                             {"Middle", "Biz"}};

// Returns the table's own pointer and not the caller's, after a comparison without regard to case.
// MovePortlet and SetPortletLayout rely on this when they compare two section names with == or !=.
template <size_t N>
const char* FindName(const char* const (&names)[N], const char* name)
{
    if (!name)
        return nullptr;
    for (const char* each : names) {
        if (StrICmp(each, name) == 0)
            return each;
    }
    return nullptr;
}

// The section list of the layout; made when missing only with create.
HCollection* Section(HObject* layout, const char* name, bool create)
{
    if (!layout)
        return nullptr;
    HObject* list = create ? GetChildObject(layout, name, IFACE_COLLECTION, HContainerList::kClassName)
                           : layout->GetObject(name);
    return InterfaceOf<HCollection>(list);
}

// The system's layout: the main root's "Quaden"/"TopPage"/"Layout"; null
// when it has none.
HObject* SystemLayout()
{
    HObject* quaden = GetGeneralSystem()->GetObject("Quaden");
    HObject* topPage = quaden ? quaden->GetObject("TopPage") : nullptr;
    return topPage ? topPage->GetObject("Layout") : nullptr;
}

// The user's own layout, never made here.
HObject* OwnLayout() { return HPersonalLogic::GetTopPage()->GetObject("Layout"); }

// The first of the four sections of the layout that holds the id.
const char* SectionHolding(HObject* layout, uint32_t id)
{
    for (const char* name : kSections) {
        HCollection* section = Section(layout, name, false);
        if (section && section->ContainsID(id))
            return name;
    }
    return nullptr;
}

// Moves the portlet from one section list to the tail of another.
bool MoveBetween(HCollection* from, HCollection* to, uint32_t id)
{
    HObject* portlet = from->GetByID(id);
    // The portlet has to leave its old list before it joins the new one. It is the same object
    // that moves, not a copy.
    if (!portlet || !from->Detach(portlet))
        return false;
    return to->AddStored(portlet) != 0;
}

// Copies the portlets of a section list (their properties, not their
// children) to the tail of another in the target's store.
void CopySection(HCollection* source, HObject* targetList)
{
    HCollection* target = InterfaceOf<HCollection>(targetList);
    for (HIterator* it = source ? source->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* portlet = it->GetNext();
        HPersist* copy = CreateObjectByClassName(HTarget::kClassName, targetList);
        portlet->EnumProperties(copy);
        if (!target->AddTail(copy))
            HTHROW(HServerException, kCannotMake);
    }
}

} // namespace

namespace HPersonalLogic {

HTarget* GetTopPage()
{
    return InterfaceOf<HTarget>(GetChildObject(GetPersonalRoot(), "TopPage", IFACE_TARGET, HTarget::kClassName));
}

HTarget* GetTopPageLayout()
{
    return InterfaceOf<HTarget>(GetChildObject(GetTopPage(), "Layout", IFACE_TARGET, HTarget::kClassName));
}

// Having a "Layout" object is the whole test, so an own layout with empty sections still counts as
// customized.
bool IsLayoutCustomized() { return OwnLayout() != nullptr; }

void CheckLayoutCustomized()
{
    if (!IsLayoutCustomized())
        HTHROW(HQVException, kNotCustomized);
}

// The last fallback may build and store the default layout below the user's "TopPage", so even a
// plain query can write there.
HObject* GetTopPageLayoutInUse()
{
    if (HObject* own = OwnLayout())
        return own;
    if (HObject* system = SystemLayout())
        return system;
    return GetTopPageSystemDefaultLayout();
}

HTarget* GetTopPageSystemDefaultLayout()
{
    HTarget* topPage = GetTopPage();
    if (HObject* kept = topPage->GetObject("SystemDefaultLayout")) {
        // A kept layout of another version is thrown away and built anew, so a change to
        // kDefaultLayout reaches users with a kept copy only when kDefaultLayoutVersion changes
        // too.
        if (kept->GetProperty("Version")->GetInt() == kDefaultLayoutVersion)
            return InterfaceOf<HTarget>(kept);
        topPage->RemoveObject("SystemDefaultLayout");
    }
    HTarget* layout =
        InterfaceOf<HTarget>(GetChildObject(topPage, "SystemDefaultLayout", IFACE_TARGET, HTarget::kClassName));
    BuildDefaultLayout(layout);
    // Set last, after the portlets are in, so a build that throws midway is not marked as current.
    layout->SetProperty("Version", HValue().SetInt(kDefaultLayoutVersion));
    return layout;
}

void BuildDefaultLayout(HObject* layout)
{
    for (const DefaultPortlet& portlet : kDefaultLayout)
        AddPortletTo(portlet.section, portlet.kind, false, layout);
}

HObject* GetPortlet(uint32_t id)
{
    HObject* layout = GetTopPageLayoutInUse();
    const char* section = SectionHolding(layout, id);
    return section ? Section(layout, section, false)->GetByID(id) : nullptr;
}

// Positions count from 1 within the portlet's own section, and 0 means that the id is not in the
// layout.
int32_t GetPortletOrder(uint32_t id)
{
    HObject* layout = GetTopPageLayoutInUse();
    const char* name = SectionHolding(layout, id);
    if (!name)
        return 0;
    int32_t order = 0;
    for (HIterator* it = Section(layout, name, false)->GetIterator(); it->HasNext();) {
        ++order;
        if (it->GetNext()->GetID() == id)
            return order;
    }
    return 0;
}

const char* GetPortletPart(uint32_t id) { return SectionHolding(GetTopPageLayoutInUse(), id); }

// Tells whether the layout in use has a portlet of this kind in one of its sections. A portlet
// marked "IsHidden" counts as well.
bool IsRequiredPortletLibrary(const char* kind)
{
    if (!kind)
        return false;
    HObject* layout = GetTopPageLayoutInUse();
    for (const char* name : kSections) {
        HCollection* section = Section(layout, name, false);
        for (HIterator* it = section ? section->GetIterator() : nullptr; it && it->HasNext();) {
            const char* type = it->GetNext()->GetProperty("Type")->GetString();
            if (type && StrICmp(type, kind) == 0)
                return true;
        }
    }
    return false;
}

// Without an own "Layout" the user follows the system's or the built-in one again.
void ClearTopPageLayout() { GetTopPage()->RemoveObject("Layout"); }

void CopyTopPageLayoutFromDefault()
{
    HTarget* topPage = GetTopPage();
    // The user's own layout is never the source, so removing it below cannot take away what is
    // about to be copied.
    HObject* source = SystemLayout();
    if (!source)
        source = GetTopPageSystemDefaultLayout();
    topPage->RemoveObject("Layout");
    // Makes a fresh, empty "Layout", so nothing of the former one mixes with the copy. From here
    // on the user counts as customized.
    HTarget* target = GetTopPageLayout();
    for (const char* name : kSections)
        CopySection(Section(source, name, false),
                    GetChildObject(target, name, IFACE_COLLECTION, HContainerList::kClassName));
}

uint32_t AddPortlet(const char* section, const char* kind, bool hidden)
{
    CheckLayoutCustomized();
    return AddPortletTo(section, kind, hidden, OwnLayout());
}

bool IsPortletKind(const char* kind) { return FindName(kKinds, kind) != nullptr; }

uint32_t AddPortletTo(const char* section, const char* kind, bool hidden, HObject* layout)
{
    const char* sectionName = FindName(kSections, section);
    const char* kindName = FindName(kKinds, kind);
    // Unknown names give 0 and no exception, and this is settled before the section list or a
    // portlet is made.
    if (!layout || !sectionName || !kindName)
        return 0;
    HObject* listObject = GetChildObject(layout, sectionName, IFACE_COLLECTION, HContainerList::kClassName);
    HPersist* portlet = CreateObjectByClassName(HTarget::kClassName, listObject);
    // Keeps the caller's spelling, which is why readers of "Type" compare without regard to case.
    portlet->SetProperty("Type", kind);
    // Only the kind "Schedule" can start hidden; for the others the flag is ignored. The exact
    // comparison works because kindName comes from the table.
    if (hidden && std::strcmp(kindName, "Schedule") == 0)
        portlet->SetProperty("IsHidden", HValue().SetInt(1));
    if (!InterfaceOf<HCollection>(listObject)->AddTail(portlet))
        HTHROW(HServerException, kCannotMake);
    return portlet->GetID();
}

int RemovePortlet(const char* section, uint32_t id)
{
    CheckLayoutCustomized();
    const char* sectionName = FindName(kSections, section);
    HCollection* list = sectionName ? Section(OwnLayout(), sectionName, false) : nullptr;
    return list ? list->RemoveByID(id) : 0;
}

int MovePortlet(const char* fromSection, uint32_t id, const char* toSection)
{
    CheckLayoutCustomized();
    const char* from = FindName(kSections, fromSection);
    const char* to = FindName(kSections, toSection);
    if (!from || !to)
        return 0;
    // Moving within one section counts as done, without checking that the id is there.
    if (from == to)
        return 1;
    HObject* layout = OwnLayout();
    HCollection* source = Section(layout, from, false);
    if (!source || !source->ContainsID(id))
        return 0;
    // The target list is made when missing, but only after the source is known to hold the
    // portlet, so a failed request adds no empty section.
    return MoveBetween(source, Section(layout, to, true), id) ? 1 : 0;
}

int SetPortletLayout(uint32_t id, const char* section, int32_t position)
{
    CheckLayoutCustomized();
    if (id == 0 || !section || !*section || position < 1)
        return 0;
    HObject* layout = OwnLayout();
    const char* holding = SectionHolding(layout, id);
    const char* targetName = FindName(kSections, section);
    // Unlike MovePortlet, this does not make a missing section; the call returns 0 instead.
    HCollection* target = targetName ? Section(layout, targetName, false) : nullptr;
    if (!holding || !target)
        return 0;
    if (holding != targetName && !MoveBetween(Section(layout, holding, false), target, id))
        return 0;
    // Starts from the head and moves down position - 1 times. For position 3 the list id, a, b, c
    // becomes a, b, id, c. A position past the end stops at the tail, so a huge number does not
    // keep the loop running.
    target->MoveToHead(id);
    for (int32_t step = 1; step < position && target->GetTail()->GetID() != id; ++step)
        target->MoveDown(id);
    return 1;
}

// Takes the wanted order of the three lower sections. Ids that are in none of them, such as those
// in "Top", are skipped, and an id given in two lists ends in the later one.
void ResetPortletLayout(const std::vector<uint32_t>& leftIDs, const std::vector<uint32_t>& middleIDs,
                        const std::vector<uint32_t>& rightIDs)
{
    CheckLayoutCustomized();
    HObject* layout = OwnLayout();
    const std::vector<uint32_t>* lists[] = {&leftIDs, &middleIDs, &rightIDs};
    for (size_t at = 0; at < std::size(kLowerSections); ++at) {
        HCollection* section = Section(layout, kLowerSections[at], true);
        for (uint32_t id : *lists[at]) {
            if (section->ContainsID(id)) {
                // Sending each id to the tail in turn yields the given order, with unlisted
                // portlets ahead. A section 5, 8, 9 with the ids 9, 5 becomes 8, 9, 5.
                section->MoveToTail(id);
                continue;
            }
            for (const char* other : kLowerSections) {
                HCollection* holder = Section(layout, other, false);
                if (holder && holder != section && holder->ContainsID(id)) {
                    // Appends to the tail like the branch above, so portlets from other sections
                    // also fall into the given order.
                    MoveBetween(holder, section, id);
                    break;
                }
            }
        }
    }
}

} // namespace HPersonalLogic
