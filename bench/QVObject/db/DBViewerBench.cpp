// A record list page through the value viewers beside a plain loop: 100
// records of 20 fields (texts, numbers with grouping and a unit, dates,
// selections), one viewer per field made once as a list page makes them,
// every cell written to a page output that only counts; against the same
// cells' texts, taken out beforehand, escaped for HTML text by the same
// escaper in a plain loop. The same page once more through the tag viewers,
// built per page as a list page does, each writing the whole table cell.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../script/ScriptTestHost.h"
#include "CountingPageOutput.h"
#include "DBBenchData.h"
#include "DBFixtureStores.h"
#include "PairedTiming.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/viewers/HDBRecordTagViewers.h"
#include "QVObject/db/viewers/HDBRecordValueViewer.h"
#include "QVObject/db/viewers/HDBRecordValueViewerFactory.h"
#include "TXTools/process/HPageOutput.h"
#include "script/TextEscapes.h"

namespace {

using namespace dbbench;

constexpr int64_t kRecords = 100;

class ViewerStores : public DBFixtureStores {
public:
    ViewerStores()
    {
        Prepare([this] { Build(); });
    }

    std::vector<HDBRecord*> records;
    std::vector<HDBRecordValueViewer*> viewers;
    std::vector<std::string> cells;
    HObject* allFields = nullptr;

private:
    void Build()
    {
        As(owner);
        HDBDatabase* database = NewDatabase("Orders");
        HObject* inner = InnerOf(database);
        HSQLiteDatabase* store = stores.at(database->GetID()).get();
        auto* fieldList = dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, "DBFields"));
        std::vector<HDBField*> fields;
        for (int field = 0; field < kFieldCount; ++field) {
            auto* made = dynamic_cast<HDBField*>(store->CreateObject(HDBField::kClassName));
            EXPECT_EQ(fieldList->AddTail(made), 1);
            made->SetProperty("Type", TypeName(field));
            if (KindOf(field) == Kind::kNumber) {
                made->SetProperty("Comma", 1);
                made->SetProperty("Unit", "円");
                made->SetProperty("Decimal", 2);
            }
            fields.push_back(made);
        }
        for (int64_t row = 0; row < kRecords; ++row) {
            HDBRecord* record = NewRecordInDatabase(inner, 0);
            for (int field = 0; field < kFieldCount; ++field) {
                const HValue value = FieldValue(row, field);
                record->SetValue(fields[field]->GetID(), value);
                cells.emplace_back(value.GetString());
            }
            records.push_back(record);
        }
        for (HDBField* field : fields)
            viewers.push_back(GetDBRecordValueViewerFactory().Create(field, nullptr, 0));
        allFields = fieldList;
    }
};

ViewerStores& Data()
{
    static ViewerStores data;
    return data;
}

// The page written by writePage, timed beside the plain escaping loop.
template <class WritePage>
void TimeListPage(benchmark::State& state, WritePage writePage)
{
    if (!Data().Install()) {
        state.SkipWithError("the database store could not be made");
        return;
    }
    ScriptTestHost host;
    HCountingPageOutput page;
    SetPageOutput(&page);
    HBasicString<> escaped;
    int64_t plainBytes = 0;
    ComparePaired(
        state, kRecords * kFieldCount,
        [&] {
            writePage();
            benchmark::DoNotOptimize(page.bytes);
        },
        [&] {
            for (const std::string& cell : Data().cells) {
                EscapeHtmlText(cell.c_str(), static_cast<int>(cell.size()), kEscapeAmp, escaped);
                plainBytes += escaped.GetLength();
            }
            benchmark::DoNotOptimize(plainBytes);
        });
    SetPageOutput(nullptr);
}

void BM_DBViewerListPage(benchmark::State& state)
{
    TimeListPage(state, [] {
        for (HDBRecord* record : Data().records) {
            for (HDBRecordValueViewer* viewer : Data().viewers)
                viewer->Write(record);
        }
    });
}

void BM_DBTagViewerListPage(benchmark::State& state)
{
    HDBRecordTagViewers& columns = GetDBRecordTagViewers();
    TimeListPage(state, [&] {
        columns.BuildFromFields(Data().allFields, true);
        for (HDBRecord* record : Data().records) {
            for (HIterator* walk = columns.GetIterator(); walk->HasNext();)
                static_cast<HDBRecordTagViewer*>(walk->GetNext())->WriteCell(record);
        }
    });
    columns.Clear();
}

}  // namespace

BENCHMARK(BM_DBViewerListPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBTagViewerListPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
