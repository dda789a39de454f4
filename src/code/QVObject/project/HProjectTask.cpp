// The task object (see HProjectTask.h).
#include "QVObject/project/HProjectTask.h"

#include "QVObject/project/ProjectLinkTexts.h"
#include "QVObject/project/ProjectStore.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Computes a task's shown values at the moment they are asked for. GetProperty matches the name,
// takes the text from Status, MemberNames or the link builders and hands it out through TextValue.
// Names it does not know go to the base class, whose values Status reads too.
const HValue* TextValue(const std::string& text)
{
    return GetSharedStringValue(text.c_str(), static_cast<int>(text.size()));
}

std::string TextOf(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    // A null text becomes empty, since building a std::string from a null pointer is undefined.
    return text ? text : "";
}

} // namespace

const HValue* HProjectTask::GetProperty(const char* name)
{
    if (!name)
        return HProjectObject::GetProperty(name);
    if (IsPropertyName(name, "Status"))
        return TextValue(Status());
    if (IsPropertyName(name, "Link"))
        return TextValue(TaskLinkHtml(this));
    if (IsPropertyName(name, "Path"))
        return TextValue(TaskPathHtml(this, false));
    if (IsPropertyName(name, "LinkPath"))
        return TextValue(TaskPathHtml(this, true));
    if (IsPropertyName(name, "Members"))
        return TextValue(MemberNames());
    return HProjectObject::GetProperty(name);
}

// The first test that holds decides, so a finished task stays "Finish" even when its end date has
// passed.
std::string HProjectTask::Status()
{
    if (!HProjectObject::GetProperty("Finish")->IsEmpty())
        return "Finish";
    if (!HProjectObject::GetProperty("Late")->IsEmpty())
        return "Late";
    HValue today;
    today.SetDate(ProjectToday());
    if (HProjectObject::GetProperty("EndDate")->Compare(today) < 0)
        return "Late";
    // Not started: with today 10 May, a SetDate of 10 May gives the empty text, 9 May gives
    // "Late".
    if (HProjectObject::GetProperty("Start")->IsEmpty())
        return HProjectObject::GetProperty("SetDate")->Compare(today) >= 0 ? "" : "Late";
    return "OK";
}

std::string HProjectTask::MemberNames()
{
    auto* members = InterfaceOf<HCollection>(GetRelation("Members"));
    std::string names;
    for (HIterator* it = members ? members->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* member = it->GetNext();
        const uint32_t userID = member->GetProperty("UID")->GetDWord();
        HObject* user = HProjectLogic::FindSystemUser(userID);
        // The account's name comes first; the member entry's own name serves when no account is
        // found.
        const std::string name = TextOf(user ? user : member, "Name");
        if (name.empty())
            continue;
        // Asks for text so far, so a skipped name leaves no stray comma: "Ann", "", "Bob" gives
        // "Ann, Bob".
        if (!names.empty())
            names += ", ";
        names += name;
    }
    return names;
}
