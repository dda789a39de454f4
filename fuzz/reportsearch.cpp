// Report search conditions taken from request text, run over 30 reports
// of the date list; every third report is private to another user, who
// shows it to the viewer only now and then. Property: no hit is a report
// the viewer may not read, and the pages walked four rows at a time hold
// the same hits, in order, as one page of every report.
//
// Input: a byte of flags (bit 0 any condition instead of all, bits 1-7 the
// condition count), then request text: name=value pairs joined by '&'.
#include <cstdint>
#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "StoreFuzzSystem.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/HReportDateRelation.h"
#include "QVObject/report/ReportClasses.h"
#include "QVObject/report/ReportForm.h"
#include "QVObject/report/ReportQueries.h"
#include "QVObject/report/ReportStore.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

HTarget* NewChild(HDatabase& store, const char* name)
{
    auto* object = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    static_cast<HTarget*>(store.GetRoot())->SetObject(name, object);
    return object;
}

void AddEntry(HObject* report, const char* list, const char* field, const char* text)
{
    HObject* entries = GetChildObject(report, list, IFACE_COLLECTION, "List");
    HPersist* entry = InterfaceOf<HPersist>(report)->GetStore()->CreateObject("Object");
    InterfaceOf<HCollection>(entries)->Add(entry);
    entry->SetProperty(field, text);
}

// The ids of the page, each checked readable.
std::vector<uint32_t> PageIDs(HCollection* page, std::vector<uint32_t>& all)
{
    std::vector<uint32_t> ids;
    for (HIterator* it = page->GetIterator(); it->HasNext();) {
        HObject* report = it->GetNext();
        FUZZ_CHECK(!report->GetProperty("Readable")->IsEmpty());
        ids.push_back(InterfaceOf<HPersist>(report)->GetID());
    }
    all.insert(all.end(), ids.begin(), ids.end());
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterReportClasses(), true);
    (void)registered;
    FuzzInput input(data, size);
    const uint8_t flags = input.TakeByte();
    const std::string text = input.TakeRest();

    MemoryStore store;
    FUZZ_CHECK(store.Create("", 3, nullptr));
    StoreFuzzSystem system(store, "Report");
    HTarget* viewer = NewChild(store, "Viewer");
    HTarget* other = NewChild(store, "Other");
    system.user = viewer;
    HPersist* item = store.CreateObject("Object");
    InterfaceOf<HCollection>(GetFormItems())->Add(item);

    static const char* const kTexts[] = {"a1", "b2 a1", "", "c3"};
    HReportDateRelation* calendar = GetReportCalendar();
    for (int i = 0; i < 30; ++i) {
        auto* report = dynamic_cast<HReport*>(store.CreateObject(HReport::kClassName));
        InterfaceOf<HCollection>(GetReports())->Add(report);
        const bool others = i % 3 == 0;
        report->SetProperty("UID", (others ? other : viewer)->GetID());
        if (others)
            report->SetProperty("Private", 1);
        if (others && i % 2 == 0)
            AddEntry(report, "Members", "UID", std::to_string(viewer->GetID()).c_str());
        report->SetProperty("Subject", kTexts[i % 4]);
        report->SetValue(item->GetID(), HValue().SetString(kTexts[(i / 4) % 4]));
        if (i % 5 != 0)
            AddEntry(report, "Comments", "Contents", kTexts[(i / 2) % 4]);
        if (i % 7 != 0) {
            AddEntry(report, "Members", "Name", kTexts[(i / 3) % 4]);
            AddEntry(report, "Companies", "Name", kTexts[(i + 1) % 4]);
        }
        HValue date;
        date.SetDate(HDate{2024, 3, static_cast<uint8_t>(1 + i % 9)});
        report->SetProperty("SetDate", date);
        FUZZ_CHECK(calendar->Add(date, report) == 1);
    }

    ArgumentsHost host;
    ReadRequestText(text, host.parameters);
    HTarget* query = NewChild(store, "Query");
    try {
        SetConditions(query, flags & 1, flags >> 1, host.parameters);
    } catch (const HException&) {
        return 0;
    }
    HBTreeCollection<HDateItem>* view = calendar->GetRowSet();
    view->SetProperty("Rows", HValue().SetInt(100));
    view->SetObject("SearchExpr", query);
    std::vector<uint32_t> whole;
    PageIDs(view, whole);
    std::vector<uint32_t> walked;
    view->SetProperty("Rows", HValue().SetInt(4));
    for (int page = 0; page < 40; ++page) {
        PageIDs(view, walked);
        const HValue next = *view->GetProperty("Next");
        const HValue nid = *view->GetProperty("NID");
        if (nid.IsEmpty())
            break;
        view->SetProperty("Head", next);
        view->SetProperty("HID", nid);
    }
    FUZZ_CHECK(walked == whole);
    view->RemoveObject("SearchExpr");
    return 0;
}
