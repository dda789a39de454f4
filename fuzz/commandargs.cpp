// The argument reads of the command objects over every kind of value a page
// can pass (texts of any bytes, numbers, the parsed date and time forms
// with any fields, objects with and without the stored interface), at
// every position and outside the list: each read answers what its contract
// says of the value, and a position outside the list reads as the null
// value.
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "QV/command/HCommandBase.h"
#include "objects/model/HArgs.h"

namespace {

class PlainObject : public HObject {};
class StoredObject : public HObject {
public:
    void* GetInterface(int kind) override { return kind == 1 ? this : nullptr; }
};

bool SameBytes(const void* a, const void* b, size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

void CheckNull(HArgs& args, int index)
{
    FUZZ_CHECK(CommandArgIsEmpty(args, index));
    FUZZ_CHECK(CommandArgText(args, index).IsEmpty());
    FUZZ_CHECK(CommandArgInt(args, index) == 0 && CommandArgID(args, index) == 0);
    FUZZ_CHECK(CommandArgDouble(args, index) == 0);
    FUZZ_CHECK(!CommandArgObject(args, index) && !CommandArgStoredObject(args, index));
    FUZZ_CHECK(!CommandArgDate(args, index) && !CommandArgTime(args, index) && !CommandArgDateTime(args, index));
    const HDate none = HDate::None();
    const HDate date = CommandArgAnyDate(args, index);
    FUZZ_CHECK(SameBytes(&date, &none, sizeof none));
}

void CheckValue(HArgs& args, int index, const HValue& value)
{
    const int32_t tag = value.GetTag();
    const HBasicString<> text = CommandArgText(args, index);
    if (tag == HValue::kEmpty || tag == HValue::kObject) {
        FUZZ_CHECK(text.IsEmpty());
    } else {
        const std::string expected = value.GetString();
        FUZZ_CHECK(std::string(text.GetText()) == expected);
    }
    FUZZ_CHECK(CommandArgInt(args, index) == value.GetInt());
    FUZZ_CHECK(CommandArgID(args, index) == static_cast<uint32_t>(value.GetInt()));
    const double number = CommandArgDouble(args, index);
    const double expected = value.GetDouble();
    FUZZ_CHECK(number == expected || (std::isnan(number) && std::isnan(expected)));
    FUZZ_CHECK(CommandArgIsEmpty(args, index) == value.IsEmpty());
    HObject* object = CommandArgObject(args, index);
    FUZZ_CHECK(object == (tag == HValue::kObject ? value.GetObject() : nullptr));
    HObject* stored = CommandArgStoredObject(args, index);
    FUZZ_CHECK(stored == (object && dynamic_cast<StoredObject*>(object) ? object : nullptr));
    const HDate* date = CommandArgDate(args, index);
    FUZZ_CHECK((date != nullptr) == (tag == HValue::kDate));
    if (date)
        FUZZ_CHECK(SameBytes(date, value.GetDate(), sizeof *date));
    const HTime* time = CommandArgTime(args, index);
    FUZZ_CHECK((time != nullptr) == (tag == HValue::kTime));
    if (time)
        FUZZ_CHECK(SameBytes(time, value.GetTime(), sizeof *time));
    const HDateTime* dateTime = CommandArgDateTime(args, index);
    FUZZ_CHECK((dateTime != nullptr) == (tag == HValue::kDateTime));
    if (dateTime)
        FUZZ_CHECK(SameBytes(dateTime, value.GetDateTime(), sizeof *dateTime));
    // A date, or the date of a date and time; the none date for kinds
    // that hold no date at all.
    const HDate any = CommandArgAnyDate(args, index);
    if (tag == HValue::kDate || tag == HValue::kDateTime) {
        FUZZ_CHECK(SameBytes(&any, value.GetDate(), sizeof any));
    } else if (tag != HValue::kTimeStamp) {
        const HDate none = HDate::None();
        FUZZ_CHECK(SameBytes(&any, &none, sizeof none));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PlainObject plain;
    static StoredObject stored;
    FuzzInput input(data, size);
    HArgs args;
    while (input.Remaining() > 0 && args.GetCount() < 16) {
        const uint8_t kind = input.TakeByte();
        const std::string text = input.TakePart();
        HValue value;
        int32_t number = 0;
        std::memcpy(&number, text.data(), std::min(text.size(), sizeof number));
        switch (kind % 7) {
        case 0: value.Parse(text.data(), static_cast<int>(text.size())); break;
        case 1: value.SetString(text.data(), static_cast<int>(text.size())); break;
        case 2: value.SetInt(number); break;
        case 3: {
            double real = 0;
            std::memcpy(&real, text.data(), std::min(text.size(), sizeof real));
            value.SetReal(real);
            break;
        }
        case 4: value.SetTimeStamp(number); break;
        case 5: value.SetObject(kind & 0x80 ? static_cast<HObject*>(&stored) : &plain); break;
        default: break;  // the empty value
        }
        args.Add(value);
    }
    for (int index = 0; index < args.GetCount(); ++index)
        CheckValue(args, index, *args.GetAt(index));
    for (const int outside : {-1, args.GetCount(), args.GetCount() + 7, INT32_MIN})
        CheckNull(args, outside);
    return 0;
}
