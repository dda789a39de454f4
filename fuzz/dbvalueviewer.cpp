// Stored values of every field type through their value viewers: the first
// byte picks the type, the second the settings (alias, new window, vertical
// lists, lightbox, print output), the rest holds the value, the alias text
// and a unit or label, split at zero bytes. Whatever is stored, the output
// read back by libxml2's HTML parser holds only the viewers' own elements,
// attributes, links and script calls.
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
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/viewers/HDBRecordValueViewer.h"
#include "QVObject/db/viewers/HDBRecordValueViewerFactory.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"

namespace {

// The first input byte modulo the table's size is an index here, so byte 23 picks entry 3, "URL".
// Reordering or adding entries changes which type a saved input reaches.
const char* const kTypes[] = {"String",   "Text",     "Number",       "URL",      "Boolean",    "Radio",
                              "Select",   "User",     "Date",         "Time",     "DateTime",   "File",
                              "Image",    "Calc",     "Numbering",    "TimeSpan", "AppAddress", "AppFile",
                              "CountButton", "CheckBoxList"};
constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

// Built once and reused by later inputs: one field per type and a single record. Settings and
// values written in one run are still there in the next, so each run has to overwrite what it
// depends on.
struct ViewerFixture {
    DBFuzzDatabase database;
    FuzzScriptServer server;
    FuzzScriptHost host;
    HDBField* fields[kTypeCount] = {};
    HDBRecord* record = nullptr;

    ViewerFixture()
    {
        SetServer(&server);
        database.OwnEveryObject();
        for (size_t i = 0; i < kTypeCount; ++i) {
            fields[i] = database.AddField(kTypes[i]);
            fields[i]->SetProperty("UnitMinute", 1);
        }
        record = NewRecordInDatabase(database.inner, 0);
    }
};

ViewerFixture& Fixture()
{
    static ViewerFixture fixture;
    return fixture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both selector bytes must exist, and size - 2 below would wrap around for a shorter input.
    if (size < 2)
        return 0;
    ViewerFixture& fixture = Fixture();
    HDBField* field = fixture.fields[data[0] % kTypeCount];
    // One bit per choice: 0x45, for example, turns on the alias and the vertical direction and
    // stores an integer.
    const uint8_t flags = data[1];
    const std::vector<std::string> parts = SplitAtZeroBytes(data + 2, size - 2, 3);
    fixture.host.Reset();
    HProperties& parameters = fixture.host.GetRequestParameters();
    parameters.Add("IMG_PATH")->GetValue().SetString("/img");
    // Added only when its bit is set, so this relies on the Reset above to drop an earlier input's
    // parameter.
    if (flags & 0x08)
        parameters.Add("LoadLightbox")->GetValue().SetInt(1);
    if (flags & 0x10)
        parameters.Add("IsPrint")->GetValue().SetString("1");
    // Written as 0 or 1 every time, because the field still carries the previous input's setting.
    field->SetProperty("Alias", flags & 0x01 ? 1 : 0);
    field->SetProperty("OtherWindow", flags & 0x02 ? 1 : 0);
    field->SetProperty("VerticalDirection", flags & 0x04 ? 1 : 0);
    field->SetProperty("Unit", parts[2].c_str());
    field->SetProperty("UnitPos", flags & 0x20 ? 1 : 0);
    field->SetProperty("CountButtonOn", parts[2].c_str());
    HValue value;
    // The integer comes from the length of the value text: empty gives -3, three bytes give 0 and
    // five give 2, so short inputs reach negative, zero and positive numbers.
    if (flags & 0x40)
        value.SetInt(static_cast<int32_t>(parts[0].size()) - 3);
    else
        value.SetString(parts[0].c_str());
    fixture.record->SetValue(field->GetID(), value);
    SetHiddenValue(fixture.record, field->GetID(), HValue().SetString(parts[1].c_str()));
    HDBRecordValueViewer* viewer = GetDBRecordValueViewerFactory().Create(field, nullptr, 0);
    // Emptied after the viewer is created, so only what the write call puts out is judged.
    fixture.host.m_output.m_text.clear();
    try {
        if (flags & 0x80)
            viewer->WriteText(fixture.record);
        else
            viewer->Write(fixture.record);
    } catch (const HServerException&) {
        // A refusal is an accepted outcome, and output written before the throw is not judged.
        return 0;
    }
    const std::string intruders = ViewerIntruders(fixture.host.m_output.m_text);
    // Printed ahead of the check, so the offending output is already reported when the check
    // fails.
    if (!intruders.empty())
        std::fprintf(stderr, "intruders:%s\noutput: %s\n", intruders.c_str(), fixture.host.m_output.m_text.c_str());
    FUZZ_CHECK(intruders.empty());
    return 0;
}
