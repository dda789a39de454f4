// The view command's row formats: a look for the rows whose record meets a
// saved query, at most ten a view.
#include "QV/dbcommand/HDBViewCommand.h"

#include <string>

#include "QV/dbcommand/HDBVantoSearchConditionParameter.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/formats/HDBRowConditionFormats.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/styles/HDBCSSClassName.h"
#include "QVObject/db/views/DBViewCellFormats.h"
#include "TXTools/process/HException.h"
#include "objects/model/InputParsing.h"

namespace {

// The limit counts the formats of one view. The codes below it belong to the HQVException for a
// full list and for a name already taken.
constexpr int kMaxRowFormats = 10;
constexpr int kTooManyRowFormats = 13757;
constexpr int kDuplicateName = 13752;

int CountOf(HObject* list)
{
    int count = 0;
    EveryCollectionMember(list, [&](HObject*) { ++count; });
    return count;
}

// Must run before the new format is created, as the count would otherwise include it: 9 formats
// leave room for one more, 10 are refused.
void RequireRoomFor(HDBRowConditionFormats* list)
{
    if (CountOf(list) >= kMaxRowFormats)
        HTHROW(HQVException, kTooManyRowFormats);
}

// For edits of a format that must already exist; unlike adding, a view without a list is an error
// here.
HDBRowConditionFormats* ExistingRowFormats()
{
    HDBRowConditionFormats* list =
        FindRowConditionFormats(RequestParameterID("DID"), RequestParameterID("VID"));
    if (!list)
        HTHROW(HServerException, 501);
    return list;
}

HDBRowConditionFormat* RequireRowFormat(HDBRowConditionFormats* list, uint32_t id)
{
    HDBRowConditionFormat* format = list->GetRowConditionFormat(id);
    if (!format)
        HTHROW(HServerException, 501);
    return format;
}

// "Name" checked (10204, 13752 against the others) before anything changes.
std::string CheckedName(HDBRowConditionFormats* list, uint32_t ownID)
{
    // ownID is left out of the comparison so that a format can keep its own name when modified. A
    // new format passes 0.
    const std::string name = RequestParameterText("Name");
    CheckUTF8Input(name.c_str());
    CheckUniqueChildName(list, name.c_str(), kDuplicateName, ownID);
    return name;
}

// The query from the request's search form, then the name and the look.
void FillFromRequest(HDBRowConditionFormat* format, const std::string& name)
{
    // A modified format keeps its query object and has its content replaced; a new one gets its
    // query here.
    HDBQuery* query = format->GetQuery();
    if (!query)
        query = format->NewQuery();
    query->SetFromDraft(GetSearchConditionParameter());
    format->SetProperty("Name", name.c_str());
    // Filled by the call below but not read: the database is stamped at the end whether or not the
    // colour changed.
    bool changed = false;
    SetOrRemoveChildProperty(format, nullptr, nullptr, "BgColor", RequestParameterText("BgColor").c_str(), changed);
    SetViewFont(format, RequestParameterInt("Size"), RequestParameterText("Color").c_str());
    SetViewStyle(format, RequestParameterInt("Bold"), RequestParameterInt("Italic"), RequestParameterInt("Underline"));
    TouchMTime(GetDatabaseInnerOf(format));
}

// Takes the database as a parameter because deleting reads it from an argument, the other edits
// from the request.
void RequireRowFormatEdit(uint32_t did)
{
    RequireFormPost();
    RequireDesignRight(did);
}

}  // namespace

// Right, room and name are checked before the format is created, so a refused request leaves no
// half-filled format in the list.
const HValue* HDBViewCommand::AddRowCondFormat(HArgs&)
{
    const uint32_t did = RequestParameterID("DID");
    RequireRowFormatEdit(did);
    HDBRowConditionFormats* list = GetRowConditionFormatsByDID(did, RequestParameterID("VID"));
    RequireRoomFor(list);
    const std::string name = CheckedName(list, 0);
    HDBRowConditionFormat* format = list->NewRowConditionFormat();
    FillFromRequest(format, name);
    return CommandInt(static_cast<int32_t>(format->GetID()));
}

const HValue* HDBViewCommand::ModifyRowCondFormat(HArgs&)
{
    RequireRowFormatEdit(RequestParameterID("DID"));
    HDBRowConditionFormats* list = ExistingRowFormats();
    HDBRowConditionFormat* format = RequireRowFormat(list, RequestParameterID("RCF"));
    // CheckedName is an argument of the call, so it finishes before FillFromRequest starts; a bad
    // name leaves query and look as they were.
    FillFromRequest(format, CheckedName(list, format->GetID()));
    return CommandNull();
}

// Copying adds a format, so it needs room just as adding does.
const HValue* HDBViewCommand::CopyRowCondFormat(HArgs&)
{
    RequireRowFormatEdit(RequestParameterID("DID"));
    HDBRowConditionFormats* list = ExistingRowFormats();
    RequireRoomFor(list);
    HDBRowConditionFormat* source = RequireRowFormat(list, RequestParameterID("RCF"));
    HDBRowConditionFormat* copy = list->NewRowConditionFormat();
    source->CopyTo(*copy);
    // The unique name is set after CopyTo, so that it replaces any name taken over from the
    // source.
    HBasicString<> name;
    MakeUniqueName(source, list, name);
    copy->SetProperty("Name", name.GetText());
    return CommandInt(static_cast<int32_t>(copy->GetID()));
}

// A missing list or format is no error here, unlike in the other edits: deleting the same format
// twice ends quietly.
const HValue* HDBViewCommand::DeleteRowCondFormat(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    RequireRowFormatEdit(did);
    HDBRowConditionFormats* list = FindRowConditionFormats(did, CommandArgID(args, 1));
    if (!list)
        return CommandNull();
    if (HDBRowConditionFormat* format = list->GetRowConditionFormat(CommandArgID(args, 2))) {
        // The database object is fetched before the removal, and it is stamped only if a format
        // was really removed.
        HObject* inner = GetDatabaseInnerOf(list);
        list->Remove(format);
        TouchMTime(inner);
    }
    return CommandNull();
}

// The order of the list decides: if formats 2 and 3 both match, the class of 2 is returned.
// Without a record the list stays null and the result is the empty text.
const HValue* HDBViewCommand::GetHitRowCondClass(HArgs& args)
{
    HObject* record = CommandArgObject(args, 2);
    HDBRowConditionFormats* list =
        record ? FindRowConditionFormats(CommandArgID(args, 0), CommandArgID(args, 1)) : nullptr;
    HObject* hit = nullptr;
    // The walk itself does not stop at a hit, but testing hit first spares the later formats their
    // Match, which runs a query against the record.
    EveryCollectionMember(list, [&](HObject* member) {
        auto* format = dynamic_cast<HDBRowConditionFormat*>(member);
        if (!hit && format && format->Match(record))
            hit = format;
    });
    return CommandText(hit ? GetCSSClassName().GetCondClass(hit) : "");
}
