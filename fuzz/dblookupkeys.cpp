// The key readers of a lookup over any request: a date, time or date-time
// key's "Text<id>" or page value, a time span's parts and a check-box
// list's ticked options. The first byte picks the reader and the field's
// shown units, the second the number of options; the rest are parameters
// named from the readers' own words and given any bytes. A reader never
// refuses its input; a date key read from its text is the empty value for
// an empty text and otherwise a value of the key's type; a time span and
// a check-box list read as a model of their rules says.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "DBFuzzDatabase.h"
#include "DBFuzzViewerInput.h"
#include "FuzzScriptHost.h"
#include "FuzzSupport.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/DBRecordFormInput.h"
#include "TXTools/process/HException.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"

namespace {

struct LookupKeysFixture {
    DBFuzzDatabase database;
    FuzzScriptServer server;
    FuzzScriptHost host;
    HProperties parameters;
    HDBField* span = nullptr;
    HDBField* boxes = nullptr;

    LookupKeysFixture()
    {
        SetServer(&server);
        database.OwnEveryObject();
        span = database.AddField("TimeSpan");
        boxes = database.AddField("CheckBoxList");
    }
};

LookupKeysFixture& Fixture()
{
    static LookupKeysFixture fixture;
    return fixture;
}

const char* const kSuffixes[] = {"", "_Day", "_Hour", "_Minute", "_Second", "-1", "-2", "-3", "-4", "-9", "_Alias"};

std::string TextOf(const HValue& value)
{
    if (value.IsEmpty())
        return {};
    const char* text = value.GetString();
    return text ? text : "";
}

void CheckDateKey(uint32_t id, int type)
{
    LookupKeysFixture& fixture = Fixture();
    const HProperty* text = fixture.parameters.Find(("Text" + std::to_string(id)).c_str());
    const HValue value = ReadDateKeyValue(id, type, fixture.parameters);
    if (!text)
        return;
    if (TextOf(text->GetValue()).empty()) {
        FUZZ_CHECK(value.IsEmpty());
        return;
    }
    const int tag = type == HDBFieldDefs::kDate ? HValue::kDate
                    : type == HDBFieldDefs::kTime ? HValue::kTime
                                                  : HValue::kDateTime;
    FUZZ_CHECK(value.IsEmpty() || value.GetTag() == tag);
    // The same text reads the same again.
    const HValue again = ReadDateKeyValue(id, type, fixture.parameters);
    FUZZ_CHECK(again.GetTag() == value.GetTag() && TextOf(again) == TextOf(value));
}

// The shown units' parts that are positive, in seconds, at most INT32_MAX;
// the empty value when no unit is shown.
void CheckTimeSpanKey(uint8_t units)
{
    LookupKeysFixture& fixture = Fixture();
    HDBField* field = fixture.span;
    const char* names[4] = {"UnitDay", "UnitHour", "UnitMinute", "UnitSecond"};
    const char* suffixes[4] = {"_Day", "_Hour", "_Minute", "_Second"};
    const int64_t seconds[4] = {86400, 3600, 60, 1};
    bool shown = false;
    int64_t total = 0;
    for (int i = 0; i < 4; ++i) {
        const bool on = (units >> i) & 1;
        if (on)
            field->SetProperty(names[i], 1);
        else
            field->RemoveProperty(names[i]);
        if (!on)
            continue;
        shown = true;
        const int32_t part =
            ArgumentValue(fixture.parameters, (std::to_string(field->GetID()) + suffixes[i]).c_str()).GetInt();
        if (part > 0)
            total += part * seconds[i];
    }
    const HValue value = ReadTimeSpanKeyValue(field, fixture.parameters);
    if (!shown) {
        FUZZ_CHECK(value.IsEmpty());
        return;
    }
    FUZZ_CHECK(value.GetTag() == HValue::kInteger);
    FUZZ_CHECK(value.GetInt() == static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
}

// The non-empty ticks "<id>-1" to "<id>-<options>", joined by commas.
void CheckCheckBoxListKey(uint8_t options)
{
    LookupKeysFixture& fixture = Fixture();
    HDBField* field = fixture.boxes;
    HVector* list = InterfaceOf<HVector>(GetChildObject(field, "Options", IFACE_VECTOR, "Items"));
    list->RemoveAll();
    for (uint8_t i = 0; i < options % 6; ++i)
        list->Add(HValue().SetString(("o" + std::to_string(i)).c_str()));
    std::string joined;
    for (int i = 1; i <= options % 6; ++i) {
        const std::string tick =
            TextOf(ArgumentValue(fixture.parameters, (std::to_string(field->GetID()) + "-" + std::to_string(i)).c_str()));
        if (!tick.empty())
            joined += (joined.empty() ? "" : ",") + tick;
    }
    const HValue value = ReadCheckBoxListKeyValue(field, fixture.parameters);
    FUZZ_CHECK(TextOf(value) == joined);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    LookupKeysFixture& fixture = Fixture();
    FuzzInput input(data + 2, size - 2);
    fixture.host.Reset();
    fixture.parameters.DeleteAll();
    const uint32_t ids[2] = {fixture.span->GetID(), fixture.boxes->GetID()};
    for (int pairs = 0; pairs < 32 && input.Remaining() > 0; ++pairs) {
        const uint8_t shape = input.TakeByte();
        const std::string id = std::to_string(ids[shape & 1]);
        const std::string name = (shape & 2 ? "Text" + id : id) + kSuffixes[(shape >> 2) % std::size(kSuffixes)];
        const std::string text = input.TakePart();
        HValue value;
        value.Parse(text.c_str(), static_cast<int>(text.size()));
        HProperty* parameter = fixture.parameters.Find(name.c_str());
        (parameter ? parameter : fixture.parameters.Add(name.c_str()))->GetValue() = value;
        // The page value of a key without its text.
        fixture.host.GetRequestParameters().Add(name.c_str())->GetValue() = value;
    }
    try {
        switch (data[0] % 5) {
        case 0: CheckDateKey(ids[0], HDBFieldDefs::kDate); break;
        case 1: CheckDateKey(ids[0], HDBFieldDefs::kTime); break;
        case 2: CheckDateKey(ids[0], HDBFieldDefs::kDateTime); break;
        case 3: CheckTimeSpanKey(static_cast<uint8_t>(data[0] / 5)); break;
        default: CheckCheckBoxListKey(data[1]); break;
        }
    } catch (const HException&) {
        // A key reader never refuses: input that reads as nothing finds nothing.
        FuzzFailure(__FILE__, __LINE__, "a key reader refused its input");
    }
    return 0;
}
