// Request search conditions taken from request text, run over 30 requests
// in the viewer's "Recept" box; a third of them were taken off his route
// (he keeps the box entry but may not read them). Properties: no hit is a
// request the viewer may not read; the whole page equals the box filtered
// one request at a time; the pages walked four rows at a time hold the same
// hits, in order.
//
// Input: a byte of flags (bit 0 all conditions instead of any, bits 1-7 the
// condition count), then request text: name=value pairs joined by '&'.
#include <cstdint>
#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "QVObject/common/QueryConditions.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/workflow/WorkFlowClasses.h"
#include "QVObject/workflow/WorkFlowSearches.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "WorkFlowFuzzSystem.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

HTarget* NewObject(MemoryStore& store)
{
    return dynamic_cast<HTarget*>(store.CreateObject("Object"));
}

ConditionFieldKind FieldKind(const HValue& field)
{
    const char* name = field.GetString();
    return name && StrICmp(name, "Date") == 0 ? ConditionFieldKind::kTimeStamp : ConditionFieldKind::kText;
}

void AddItem(MemoryStore& store, HObject* work, const char* type, const char* value)
{
    auto* items = InterfaceOf<HCollection>(GetChildObject(work, "Items", IFACE_COLLECTION, "List"));
    HTarget* item = NewObject(store);
    items->AddTail(item);
    item->SetProperty("Type", type);
    item->SetProperty("Value", value);
}

// The ids of the page, each checked readable.
void PageIDs(HCollection* page, std::vector<uint32_t>& all)
{
    for (HIterator* it = page->GetIterator(); it->HasNext();) {
        HObject* work = it->GetNext();
        FUZZ_CHECK(IsRequestReadable(work));
        all.push_back(work->GetID());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterWorkFlowClasses(), true);
    (void)registered;
    FuzzInput input(data, size);
    const uint8_t flags = input.TakeByte();
    const std::string text = input.TakeRest();

    MemoryStore store;
    FUZZ_CHECK(store.Create("", 3, nullptr));
    WorkFlowFuzzSystem system(store);
    auto* root = static_cast<HTarget*>(store.GetRoot());
    // Restricted: nobody manages, so only the route makes a request readable.
    root->SetProperty("Authorize", 1);
    auto* users = dynamic_cast<HContainerList*>(store.CreateObject("List"));
    root->SetObject("SystemUsers", users);
    HTarget* viewer = NewObject(store);
    HTarget* other = NewObject(store);
    users->AddTail(viewer);
    users->AddTail(other);
    system.user = viewer;

    static const char* const kTexts[] = {"a1", "b2 a1", "", "c3"};
    static const char* const kTypes[] = {"String", "Text", "Select", "Date", "Number"};
    static const char* const kStatuses[] = {"WorkSend", "WorkApprove", "WorkReject", "WorkCancel", ""};
    HTarget* boxes = GetWorkBoxes(viewer->GetID());
    for (int i = 0; i < 30; ++i) {
        auto* work = dynamic_cast<HWorkFlowWork*>(store.CreateObject(HWorkFlowWork::kClassName));
        FUZZ_CHECK(InterfaceOf<HCollection>(GetCollection())->Add(work) == 1);
        work->SetProperty("UID", other->GetID());
        work->SetProperty("Status", kStatuses[i % 5]);
        work->SetProperty("Subject", kTexts[i % 4]);
        work->SetProperty("TimeStamp", HValue().SetTimeStamp(1700000000 + 40000 * i));
        AddItem(store, work, kTypes[i % 5], kTexts[(i / 2) % 4]);
        AddItem(store, work, kTypes[(i / 3) % 5], kTexts[(i / 5) % 4]);
        auto* titles = InterfaceOf<HCollection>(GetTitles(work, "List"));
        HTarget* step = NewObject(store);
        titles->AddTail(step);
        step->SetProperty("Decision", 1);
        auto* members = InterfaceOf<HCollection>(GetChildObject(step, "Members", IFACE_COLLECTION, "List"));
        HTarget* member = NewObject(store);
        members->AddTail(member);
        member->SetProperty("UID", (i % 3 == 0 ? other : viewer)->GetID());
        FUZZ_CHECK(AddToBox(boxes, "Recept", work));
    }

    ArgumentsHost host;
    ReadRequestText(text, host.parameters);
    HTarget* expression = NewObject(store);
    root->SetObject("Expression", expression);
    try {
        WriteQueryConditions(expression, 0, flags >> 1, host.parameters, {10201, FieldKind});
    } catch (const HException&) {
        return 0;
    }
    HObject* search = GetSearch("Recept");
    FUZZ_CHECK(search != nullptr);
    auto* page = InterfaceOf<HCollection>(search);
    search->SetProperty("SearchAND", HValue().SetInt(flags & 1));
    search->SetObject("SearchExpr", expression);
    search->SetProperty("Rows", HValue().SetInt(100));
    std::vector<uint32_t> whole;
    PageIDs(page, whole);

    std::vector<uint32_t> one;
    for (HIterator* it = FindBox(boxes, "Recept")->GetIterator(); it->HasNext();) {
        HObject* work = it->GetNext();
        HArgs args;
        args.Add(HValue().SetObject(work));
        if (!search->Call("HitTest", args)->IsEmpty())
            one.push_back(work->GetID());
    }
    FUZZ_CHECK(one == whole);

    std::vector<uint32_t> walked;
    search->SetProperty("Rows", HValue().SetInt(4));
    for (int pageNo = 0; pageNo < 40; ++pageNo) {
        PageIDs(page, walked);
        const HValue next = *search->GetProperty("Next");
        const HValue nid = *search->GetProperty("NID");
        if (nid.IsEmpty())
            break;
        search->SetProperty("Head", next);
        search->SetProperty("HID", nid);
    }
    FUZZ_CHECK(walked == whole);
    GetSearch("Inbox");  // resets the search before the store goes
    return 0;
}
