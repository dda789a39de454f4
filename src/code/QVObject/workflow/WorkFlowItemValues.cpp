// Request item values (see WorkFlowItemValues.h). Composing from the form
// and changing a composed request read their inputs through one Submitted
// item, so both check a type's value the same way; they differ only in
// the names the inputs carry, the file inputs and "Default".
#include "QVObject/workflow/WorkFlowItemValues.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowFormItems.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/values/HDate.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "script/ScriptObjectSupport.h"

namespace {

constexpr int kBadArgument = 10201;
constexpr int kMissingValue = 10204;
constexpr int kBadDate = 10401;
constexpr int kNotNumber = 16307;

// "SearchType" of a route search: route and fare, the route, the fare.
constexpr int32_t kRouteAndFare = 0;
constexpr int32_t kRouteOnly = 1;
constexpr int32_t kFareOnly = 2;

// The inputs of one item as the page sent them, named by `id`.
struct Submitted {
    const HProperties& params;
    HWorkFlowUploads uploads;
    std::string id;
    bool check;
    bool required;

    const HValue& Value() const { return ArgumentValue(params, id.c_str()); }
    // The input named by the prefix and the id ("Path_" 5) or the id and
    // the suffix (5 ".year").
    const HValue& Named(const char* prefix, const char* suffix = "") const
    {
        return ArgumentValue(params, (prefix + id + suffix).c_str());
    }
};

void RequireValue(bool required, const HValue& value)
{
    if (required && value.IsEmpty())
        HTHROW(HServerException, kMissingValue);
}

int32_t IntegerPart(const HValue& part)
{
    return part.GetTag() == HValue::kInteger ? part.GetInt() : -1;
}

// The date of the three parts; the none date when all are empty.
HValue DateValue(const Submitted& in)
{
    const HValue& year = in.Named("", ".year");
    const HValue& month = in.Named("", ".month");
    const HValue& day = in.Named("", ".day");
    if (year.IsEmpty() && month.IsEmpty() && day.IsEmpty()) {
        if (in.required)
            HTHROW(HServerException, kMissingValue);
        return HValue().SetDate(HDate::None());
    }
    if (year.GetTag() != HValue::kInteger)
        HTHROW(HWorkFlowException, kNotNumber);
    const int32_t y = year.GetInt();
    const int32_t m = IntegerPart(month);
    const int32_t d = IntegerPart(day);
    HDate date = HDate::None();
    if (y <= HDate::kNoYear || y > INT16_MAX || m < 1 || m > 12 || d < 1 || d > 31 || !date.Set(y, m, d))
        HTHROW(HServerException, kBadDate);
    return HValue().SetDate(date);
}

// A number input: a decimal text becomes a real; with check anything else
// that is not empty is refused, without it is kept as it came.
HValue NumberInput(const HValue& given, bool check)
{
    if (given.IsEmpty())
        return given;
    const HValue number = ItemNumberValue(given);
    if (!number.IsEmpty())
        return number;
    if (check)
        HTHROW(HWorkFlowException, kNotNumber);
    return given;
}

bool IsChoice(HObject* item, const char* text)
{
    auto* choices = InterfaceOf<HVector>(item->GetObject("Items"));
    for (int32_t i = 0; choices && i < choices->GetCount(); ++i)
        if (std::strcmp(choices->GetAt(i)->GetString(), text) == 0)
            return true;
    return false;
}

void TakeChoice(HObject* item, const Submitted& in)
{
    const std::string text = in.Value().GetString();
    if (!text.empty() && !IsChoice(item, text.c_str()))
        HTHROW(HServerException, kBadArgument);
    item->SetProperty("Value", text.c_str());
}

void TakeRoute(HObject* item, const Submitted& in)
{
    const int32_t searchType = item->GetProperty("SearchType")->GetInt();
    if (searchType == kRouteAndFare || searchType == kRouteOnly) {
        const HValue& path = in.Named("Path_");
        item->SetProperty("PathValue", path);
        RequireValue(in.required, path);
    }
    if (searchType == kRouteAndFare || searchType == kFareOnly) {
        const HValue& given = in.Named("Fare_");
        item->SetProperty("FareValue", in.check ? NumberInput(given, true) : given);
        RequireValue(in.required, given);
    }
}

// The value of every type that both readings take alike; false for the
// types whose reading differs ("File", "Select"'s default, "Calculation").
bool TakeCommonValue(HObject* item, int type, const Submitted& in)
{
    switch (type) {
    case kItemDate:
        item->SetProperty("Value", DateValue(in));
        return true;
    case kItemRadio:
    case kItemSelect:
        TakeChoice(item, in);
        return type == kItemRadio;
    case kItemNumber:
        item->SetProperty("Value", NumberInput(in.Value(), in.check));
        return true;
    case kItemRouteSearch:
        TakeRoute(item, in);
        return true;
    case kItemString:
    case kItemText:
    case kItemBoolean:
        item->SetProperty("Value", in.Value());
        return true;
    default:
        return false;
    }
}

// A route search checks its route and fare as it takes them; a
// calculation gets its value only after every input is taken, so a
// required one could never be composed if it were checked here.
void RequireItemValue(HObject* item, int type, const Submitted& in)
{
    if (type != kItemRouteSearch && type != kItemCalculation)
        RequireValue(in.required, *item->GetProperty("Value"));
}

// The request being sent again ("WID") or the saved draft whose file the
// input keeps, resolved before anything is written: 501 when it is absent
// or, for a request, not readable by the user. Null when the input keeps
// no file.
HObject* KeptFileSource(const Submitted& in, uint32_t draftID)
{
    const uint32_t earlierID = ArgumentValue(in.params, "WID").GetDWord();
    if (!in.Value().IsEmpty() || (earlierID == 0 && draftID == 0) || in.Named("File").GetDWord() == 0 ||
        !in.Named("FC").IsEmpty())
        return nullptr;
    if (earlierID == 0)
        return GetItemByID(GetDraftWorks(), draftID, 0);
    HWorkFlowWork* earlier = GetWork(earlierID);
    RequireRequestReadable(earlier);
    return earlier;
}

// A file input of a request composed from the form: an upload, or a copy
// of the kept file.
void TakeFormFile(HObject* target, const Submitted& in, HObject* request, HObject* keptSource)
{
    HUploadedFile* upload = in.Value().IsEmpty() ? nullptr : FindWorkFlowUpload(in.uploads, in.id.c_str());
    if (upload)
        target->SetProperty("Value", IdValue(AddAttachedFile(request, *upload)->GetID()));
    else if (keptSource)
        target->SetProperty("Value", IdValue(CopyFileObject(request, keptSource, in.Named("File").GetDWord())->GetID()));
}

// A file input of a composed request: an upload replaces the value, a
// clear input removes it and its file object.
void TakeRequestFile(HObject* item, const Submitted& in, HObject* request)
{
    if (HUploadedFile* upload = FindWorkFlowUpload(in.uploads, in.id.c_str())) {
        item->SetProperty("Value", IdValue(AddAttachedFile(request, *upload)->GetID()));
        return;
    }
    if (in.Named("FC").IsEmpty())
        return;
    RemoveFileObject(request, item->GetProperty("Value")->GetDWord());
    item->SetProperty("Value", HValue());
}

void CopyValue(HObject* target, HObject* source, const char* name)
{
    target->SetProperty(name, *source->GetProperty(name));
}

void CopyFileValue(HObject* target, HObject* source, HObject* targetRequest, HObject* sourceRequest)
{
    GetChildObject(targetRequest, "Files", IFACE_COLLECTION, "List");
    auto* files = InterfaceOf<HCollection>(sourceRequest->GetObject("Files"));
    const uint32_t fileID = source->GetProperty("Value")->GetDWord();
    if (!files || fileID == 0 || !files->GetByID(fileID)) {
        target->SetProperty("Value", HValue());
        return;
    }
    target->SetProperty("Value", IdValue(MoveFileObject(targetRequest, sourceRequest, fileID)->GetID()));
}

HValue ItemValueOf(HObject* owner, uint32_t formItemID)
{
    auto* items = InterfaceOf<HCollection>(owner->GetObject("Items"));
    if (!items || formItemID == 0)
        return HValue();
    for (HIterator* each = items->GetIterator(); each->HasNext();) {
        HObject* item = each->GetNext();
        if (!item || item->GetProperty("IID")->GetDWord() != formItemID)
            continue;
        if (StrICmp(item->GetProperty("Type")->GetString(), "RouteSearch") == 0) {
            for (const char* name : {"PathValue", "FareValue"})
                SetRequestParameter(name, HValue().SetString(item->GetProperty(name)->GetString()));
        }
        return *item->GetProperty("Value");
    }
    return HValue();
}

} // namespace

int InstantiateItem(HObject* target, HObject* formItem, const HProperties& params, HObject* request, bool check,
                    uint32_t draftID, HWorkFlowUploads uploads)
{
    if (!request)
        return InstantiateItem(target, formItem);
    const bool required = check && formItem->GetProperty("Necessary")->GetInt() != 0;
    const Submitted in{params, uploads, std::to_string(formItem->GetID()), check, required};
    const bool file = GetItemType(formItem->GetProperty("Type")->GetString()) == kItemFile;
    HObject* keptSource = file ? KeptFileSource(in, draftID) : nullptr;
    const int type = InstantiateItem(target, formItem, false);
    if (!TakeCommonValue(target, type, in)) {
        if (type == kItemSelect)
            target->SetProperty("Default", ArgumentValue(params, "Default"));
        else if (type == kItemFile)
            TakeFormFile(target, in, request, keptSource);
    }
    target->SetProperty("IID", IdValue(formItem->GetID()));
    RequireItemValue(target, type, in);
    return type;
}

void SetRequestItemValues(HObject* request, bool check, const HProperties& params, HWorkFlowUploads uploads)
{
    auto* items = InterfaceOf<HCollection>(request->GetObject("Items"));
    if (!items)
        return;
    const bool submit2 = !ArgumentValue(params, "Submit2").IsEmpty();
    for (HIterator* each = items->GetIterator(); each->HasNext();) {
        HObject* item = each->GetNext();
        if (!item)
            continue;
        const int type = RequireItemType(item->GetProperty("Type")->GetString());
        const bool required = check && !submit2 && item->GetProperty("Necessary")->GetInt() != 0;
        const Submitted in{params, uploads, std::to_string(item->GetID()), check, required};
        if (!TakeCommonValue(item, type, in)) {
            if (type == kItemFile)
                TakeRequestFile(item, in, request);
            else if (type == kItemCalculation)
                item->SetProperty("Value", in.Value());
        }
        RequireItemValue(item, type, in);
    }
}

int CopyRequestItem(HObject* target, HObject* source, HObject* targetRequest, HObject* sourceRequest)
{
    const int type = GetItemType(source->GetProperty("Type")->GetString());
    if (type < 0)
        CopyCommonItemSettings(target, source);
    else
        InstantiateItem(target, source, false);
    switch (type) {
    case kItemFile:
        CopyFileValue(target, source, targetRequest, sourceRequest);
        break;
    case kItemRouteSearch: {
        const int32_t searchType = source->GetProperty("SearchType")->GetInt();
        if (searchType == kRouteAndFare || searchType == kRouteOnly)
            CopyValue(target, source, "PathValue");
        if (searchType == kRouteAndFare || searchType == kFareOnly)
            CopyValue(target, source, "FareValue");
        break;
    }
    default:
        if (type >= 0)
            CopyValue(target, source, "Value");
        break;
    }
    CopyValue(target, source, "IID");
    return type;
}

HValue GetDraftItemValue(uint32_t formItemID, uint32_t draftID)
{
    RequireWorkFlowLogin();
    return ItemValueOf(GetItemByID(GetDraftWorks(), draftID, 0), formItemID);
}

HValue GetWorkItemValue(uint32_t formItemID, uint32_t requestID)
{
    RequireWorkFlowLogin();
    HWorkFlowWork* work = GetWork(requestID);
    RequireRequestReadable(work);
    return ItemValueOf(work, formItemID);
}
