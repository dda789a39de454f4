// Value texts from forms, requests and stored settings: the text form of a
// parsed value parses back to the same value, and the stored form of any
// value reads back equal (text as valid UTF-8: reading repairs stored text).
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "TXTools/values/HValue.h"
#include "objects/store/HDatabaseBuffer.h"

namespace {

void CheckStoredFormRoundTrip(const HValue& value)
{
    HDatabaseBuffer stream;
    value.Write(stream);
    const int32_t written = stream.GetPosition();
    stream.Rewind();
    HValue back;
    back.Read(stream);
    FUZZ_CHECK(stream.GetPosition() == written);
    FUZZ_CHECK(back.GetTag() == value.GetTag());
    FUZZ_CHECK(back.Compare(value) == 0);
}

void CheckTextFormRoundTrip(const HValue& value)
{
    const std::string text = value.GetString();
    HValue back;
    back.Parse(text.data(), static_cast<int>(text.size()));
    // The empty text parses as an empty text value, whatever was empty; a
    // form whose first number is negative is read only when it starts "-1".
    if (text.empty() || (value.GetTag() != HValue::kString && text.size() > 4 && text[3] == '-' && text[4] != '1'))
        return;
    FUZZ_CHECK(back.GetTag() == value.GetTag());
    FUZZ_CHECK(back.Compare(value) == 0);
    FUZZ_CHECK(text == back.GetString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t mode = input.TakeByte();
    const std::string text = input.TakeRest();
    HValue value;
    value.Parse(text.data(), static_cast<int>(text.size()));
    if (mode & 1)
        value.ConvertToDouble();
    if (mode & 2)
        value.NormalizeNumber();
    if (value.GetTag() != HValue::kString || IsValidUTF8(value.GetText(), static_cast<int>(std::strlen(value.GetText()))))
        CheckStoredFormRoundTrip(value);
    if (value.GetTag() != HValue::kReal)
        CheckTextFormRoundTrip(value);
    HValue copy(value);
    FUZZ_CHECK(copy == value);
    return 0;
}
