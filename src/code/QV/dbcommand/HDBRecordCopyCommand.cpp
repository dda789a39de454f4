// The record copy settings and the sliced copy run of the record pages.
#include "QV/dbcommand/HDBRecordCopyCommand.h"

#include <cstdio>
#include <string>

#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/copy/HDBRecordCopier.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "QVObject/db/tasks/DBTaskLists.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kNoPairs = 13942;

// The setting list of a database whose settings the user may change, from
// a posted form; made when missing.
HDBRecordCopiers* EditableList(uint32_t did, bool make)
{
    RequireDesignRight(did);
    RequireFormPost();
    HObject* inner = GetDatabaseInner(did, 0);
    HDBRecordCopiers* list = make ? GetRecordCopiers(inner) : FindRecordCopiers(inner);
    if (!list)
        HTHROW(HServerException, kNotFound);
    return list;
}

HDBRecordCopier* FoundCopier(HDBRecordCopiers* list, uint32_t id)
{
    HDBRecordCopier* copier = list->GetRecordCopier(id);
    if (!copier)
        HTHROW(HServerException, kNotFound);
    return copier;
}

// Name, destination and the pairs 1 to "CC" of the form; a pair with a 0
// on either side is left out. A setting left without pairs is refused
// after it was written, so that the page shows the form again with it.
void FillFromForm(HDBRecordCopier* copier, HDBRecordCopiers* list, bool replacePairs)
{
    copier->SetName(RequestParameterText("Name").c_str(), list);
    copier->SetDID(RequestParameterID("DestDID"));
    if (replacePairs)
        copier->ClearFieldPairs();
    const int32_t count = RequestParameterInt("CC");
    for (int32_t pair = 1; pair <= count; ++pair) {
        char source[32];
        char destination[32];
        std::snprintf(source, sizeof source, "%s%d", "SrcFID", pair);
        std::snprintf(destination, sizeof destination, "%s%d", "DestFID", pair);
        const uint32_t sourceFID = RequestParameterID(source);
        const uint32_t destinationFID = RequestParameterID(destination);
        if (sourceFID != 0 && destinationFID != 0)
            copier->AddFieldPair(sourceFID, destinationFID);
    }
    auto* pairs = InterfaceOf<HCollection>(copier->GetFieldPairs());
    if (!pairs || pairs->GetCount() == 0)
        HTHROW(HQVException, kNoPairs);
}

bool IsDecimalNumber(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

void SetRequestNumber(const char* name, int32_t number)
{
    GetRequestArgs().FindOrAdd(name)->GetValue().SetInt(number);
}

} // namespace

const HValue* HDBRecordCopyCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBRecordCopyCommand> table[] = {
        {"Exec", 0, &HDBRecordCopyCommand::Exec},
        {"Add", 0, &HDBRecordCopyCommand::Add},
        {"Modify", 0, &HDBRecordCopyCommand::Modify},
        {"Delete", 0, &HDBRecordCopyCommand::Delete},
        {"Copy", 0, &HDBRecordCopyCommand::Copy},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBRecordCopyCommand::Exec(HArgs& args)
{
    const uint32_t did = RequestParameterID("DID");
    HDBRecordCopiers* list = FindRecordCopiers(GetDatabaseInner(did, 0));
    if (!list)
        HTHROW(HServerException, kNotFound);
    HDBRecordCopier* copier = FoundCopier(list, CommandArgID(args, 0));
    auto number = static_cast<int32_t>(CommandArgID(args, 1));
    uint32_t id = CommandArgID(args, 2);
    uint32_t count = CommandArgID(args, 3);
    copier->SetCopiedCounter(&count);

    const std::string text = RequestParameterText("Text");
    const std::string key = RequestParameterText("SSID");
    const std::string query = RequestParameterText("QID");
    bool more = false;
    if (!text.empty()) {
        more = copier->CopyRecordsByText(text.c_str(), number, id);
    } else if (!key.empty()) {
        more = copier->CopyRecordsByDraftKey(key.c_str(), number, id);
    } else if (!IsDecimalNumber(query)) {
        if (IsTaskQueryAll(GetRequestArgs())) {
            HDBSearchDraft draft;
            AddTaskFilterToDraft(did, draft, GetRequestArgs());
            more = copier->CopyRecordsBySearchDraft(&draft, number, id);
        } else {
            more = copier->CopyAllRecords(number, id);
        }
    } else {
        more = copier->CopyRecordsBySearch(RequireUsableQuery(did, RequestParameterID("QID")), number, id);
    }
    copier->SetCopiedCounter(nullptr);

    SetRequestNumber("Count", static_cast<int32_t>(count));
    if (!more)
        return CommandNull();
    SetRequestNumber("Head", number);
    SetRequestNumber("HID", static_cast<int32_t>(id));
    return CommandTrue();
}

const HValue* HDBRecordCopyCommand::Add(HArgs&)
{
    HDBRecordCopiers* list = EditableList(RequestParameterID("DID"), true);
    HDBRecordCopier* copier = list->NewRecordCopier();
    FillFromForm(copier, list, false);
    return CommandInt(static_cast<int32_t>(copier->GetID()));
}

const HValue* HDBRecordCopyCommand::Modify(HArgs& args)
{
    HDBRecordCopiers* list = EditableList(RequestParameterID("DID"), false);
    FillFromForm(FoundCopier(list, CommandArgID(args, 0)), list, true);
    return CommandNull();
}

const HValue* HDBRecordCopyCommand::Delete(HArgs& args)
{
    HDBRecordCopiers* list = EditableList(RequestParameterID("DID"), false);
    list->Remove(FoundCopier(list, CommandArgID(args, 0)));
    return CommandNull();
}

const HValue* HDBRecordCopyCommand::Copy(HArgs& args)
{
    HDBRecordCopiers* list = EditableList(RequestParameterID("DID"), false);
    HDBRecordCopier* source = FoundCopier(list, CommandArgID(args, 0));
    HDBRecordCopier* copy = list->NewRecordCopier();
    source->CopyTo(*copy, list);
    return CommandInt(static_cast<int32_t>(copy->GetID()));
}
