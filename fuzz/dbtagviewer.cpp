// The table cells of a record list: every field type and the record
// information columns of a view, through the column's "View" method as a
// page calls it. The first byte picks the column, the second the browser,
// the mode and the cell format's flags; the rest holds the stored value, the
// page's extra class and the value a condition format of the column
// compares with, split at zero bytes. Whatever is stored or passed, the cell
// read back by libxml2's HTML parser inside a table row holds only the
// cell's own td and tt and what the value viewers write.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "DBFuzzDatabase.h"
#include "DBFuzzViewerInput.h"
#include "FuzzScriptHost.h"
#include "FuzzSupport.h"
#include "HtmlFragmentCheck.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/viewers/HDBRecordTagViewers.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HException.h"
#include "objects/model/HArgs.h"
#include "objects/shell/HServerServices.h"

namespace {

const char* const kTypes[] = {"String", "Text",     "Number",    "URL",       "Boolean",   "Radio",
                              "Select", "User",     "Date",      "Time",      "DateTime",  "Numbering",
                              "TimeSpan", "CheckBoxList"};
const char* const kInfoItems[] = {"RNumber", "CTime", "Creater", "MTime", "Modifier", "LRCTime"};
constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];
constexpr size_t kColumnCount = kTypeCount + sizeof kInfoItems / sizeof kInfoItems[0];

struct CellFixture {
    DBFuzzDatabase database;
    FuzzScriptServer server;
    FuzzScriptHost host;
    HDBField* fields[kTypeCount] = {};
    HDBConditionFormat* conditions[kTypeCount] = {};
    HDBView* view = nullptr;
    HDBRecord* record = nullptr;

    CellFixture()
    {
        SetServer(&server);
        database.OwnEveryObject();
        view = GetOrCreateViews(database.inner)->NewView();
        for (const char* item : kInfoItems)
            GetRIList(view)->Add(HValue().SetString(item));
        for (size_t i = 0; i < kTypeCount; ++i) {
            fields[i] = database.AddField(kTypes[i]);
            GetFIDList(view)->Add(HValue().SetInt(static_cast<int32_t>(fields[i]->GetID())));
            auto* list = dynamic_cast<HDBConditionFormats*>(GetChildObject(
                view->GetFieldFormat(fields[i]), "Conditions", IFACE_COLLECTION, HDBConditionFormats::kClassName));
            conditions[i] = list->NewConditionFormat();
            conditions[i]->SetFID(fields[i]->GetID());
            conditions[i]->SetExpr("EQ");
        }
        record = NewRecordInDatabase(database.inner, 0);
    }
};

CellFixture& Fixture()
{
    static CellFixture fixture;
    return fixture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    CellFixture& fixture = Fixture();
    const size_t column = data[0] % kColumnCount;
    const uint8_t flags = data[1];
    const std::vector<std::string> parts = SplitAtZeroBytes(data + 2, size - 2, 3);
    fixture.host.Reset();
    fixture.host.GetRequestParameters().Add("IMG_PATH")->GetValue().SetString("/img");
    // The record information columns come first, then the fields.
    const size_t infoCount = kColumnCount - kTypeCount;
    if (column >= infoCount) {
        const size_t field = column - infoCount;
        fixture.record->SetValue(fixture.fields[field]->GetID(), HValue().SetString(parts[0].c_str()));
        fixture.conditions[field]->SetValue(HValue().SetString(parts[2].c_str()));
        auto* cell = dynamic_cast<HTarget*>(
            GetChildObject(fixture.view->GetFieldFormat(fixture.fields[field]), "Cell", IFACE_TARGET, "Object"));
        cell->SetProperty("NoWrap", flags & 0x20 ? 1 : 0);
    }
    HDBRecordTagViewers& viewers = GetDBRecordTagViewers();
    viewers.SetBrowser({(flags & 0x01) != 0, (flags & 0x02) != 0, (flags & 0x04) != 0});
    fixture.host.m_output.m_text.clear();
    try {
        viewers.Build(fixture.view, true, 0);
        if (column >= static_cast<size_t>(viewers.GetCount()))
            return 0;
        HArgs args;
        args.Add(HValue().SetObject(fixture.record));
        args.Add(HValue().SetString(flags & 0x08 ? "1" : "0"));
        args.Add(HValue().SetInt(0));
        args.Add(HValue().SetString(parts[1].c_str()));
        viewers.GetAt(column)->Call(flags & 0x10 ? "VIEW" : "View", args);
    } catch (const HServerException&) {
        viewers.Clear();
        return 0;
    }
    viewers.Clear();
    // Every column writes its cell, whatever the value.
    FUZZ_CHECK(fixture.host.m_output.m_text.rfind("<td", 0) == 0);
    const std::string intruders = CellIntruders(fixture.host.m_output.m_text);
    if (!intruders.empty())
        std::fprintf(stderr, "intruders:%s\noutput: %s\n", intruders.c_str(), fixture.host.m_output.m_text.c_str());
    FUZZ_CHECK(intruders.empty());
    return 0;
}
