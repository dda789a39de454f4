// Request names and values in the charset the request names: whatever the
// bytes, a pair that is kept is well-formed UTF-8 without a zero byte, and
// a UTF-8 request keeps every pair that holds no zero byte, valid text as
// sent. Dates and times composed from name.Year ... name.Decimal parts come
// out as values whose text form parses back to the same value.
#include <cstdint>
#include <cstring>
#include <string>

#include "Charsets.h"
#include "FuzzSupport.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HRequestDecoder.h"
#include "TXTools/values/HValue.h"

namespace {

// The request charsets: the product's own, with and without character
// references, one unknown name (read as UTF-8) and the mail charsets.
const char* PickEncoding(uint8_t choice)
{
    static constexpr const char* kRequestCharsets[] = {"UTF-8",       "",        "Shift_JIS;NCR", "UTF-8;NCR",
                                                       "UTF-8;BOM;NCR", "x-none", "EUC-JP;NCR"};
    constexpr size_t kOwn = sizeof(kRequestCharsets) / sizeof(kRequestCharsets[0]);
    choice %= kOwn + kFuzzCharsetCount;
    return choice < kOwn ? kRequestCharsets[choice] : kFuzzCharsets[choice - kOwn];
}

bool IsUTF8Family(const char* encoding)
{
    return !*encoding || std::strncmp(encoding, "UTF-8", 5) == 0 || std::strcmp(encoding, "x-none") == 0;
}

// Decodes the pair as a request does and checks what it keeps.
bool DecodeChecked(const HRequestDecoder& decoder, const char* encoding, const HRawPair& pair,
                   HBasicString<>& name, HBasicString<>& value)
{
    const bool kept = decoder.Decode(pair, name, value);
    const bool hasZero = pair.name.find('\0') != std::string::npos || pair.value.find('\0') != std::string::npos;
    if (IsUTF8Family(encoding))
        FUZZ_CHECK(kept == !hasZero);
    if (!kept)
        return false;
    FUZZ_CHECK(!hasZero);
    for (const HBasicString<>* text : {&name, &value}) {
        FUZZ_CHECK(IsValidUTF8(*text));
        FUZZ_CHECK(std::strlen(text->GetText()) == static_cast<size_t>(text->GetLength()));
    }
    if (IsUTF8Family(encoding) && IsValidUTF8(pair.name.data(), static_cast<int>(pair.name.size())))
        FUZZ_CHECK(Text(name) == pair.name);
    return true;
}

// The value with the precision its text form keeps: no hundredths.
HValue WithoutHundredths(const HValue& value)
{
    HValue out = value;
    HDateTime dateTime{};
    switch (value.GetTag()) {
    case HValue::kTime:
        dateTime.time = *value.GetTime();
        dateTime.time.hundredths = 0;
        out.SetTime(dateTime.time);
        break;
    case HValue::kDateTime:
        dateTime = *value.GetDateTime();
        dateTime.time.hundredths = 0;
        out.SetDateTime(dateTime);
        break;
    default:
        break;
    }
    return out;
}

// A composed value whose date is a real one (negative years have no text
// form) reads back from its text as the same value.
void CheckParsesBack(const HValue& composed)
{
    const int tag = composed.GetTag();
    if (tag != HValue::kDate && tag != HValue::kTime && tag != HValue::kDateTime)
        return;
    if (tag != HValue::kTime && (!composed.GetDate()->IsValid() || composed.GetDate()->year < 0))
        return;
    const std::string text = composed.GetString();
    HValue back;
    back.Parse(text.c_str(), static_cast<int>(text.size()));
    FUZZ_CHECK(back == WithoutHundredths(composed));
}

// One group "when.<part>" of decoded part values, composed alone.
void CheckComposedGroup(const HRequestDecoder& decoder, const char* encoding, FuzzInput& input)
{
    static constexpr const char* kParts[] = {"Year", "Month", "Day", "Hour", "Minute", "Second", "Decimal"};
    HCGIArgs args;
    for (const char* part : kParts) {
        const uint8_t present = input.TakeByte();
        if ((present & 1) == 0)
            continue;
        const HRawPair pair{std::string("when.") + part, input.TakePart()};
        HBasicString<> name, value;
        if (DecodeChecked(decoder, encoding, pair, name, value))
            args.Add(name.GetText())->GetValue().Parse(value.GetText(), value.GetLength());
    }
    ComposeDateTimeArgs(args);
    if (const HProperty* composed = args.Find("when"))
        CheckParsesBack(composed->GetValue());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const char* encoding = PickEncoding(input.TakeByte());
    const HRequestDecoder decoder(encoding);
    CheckComposedGroup(decoder, encoding, input);

    // The rest is name and value parts of any pairs, zero bytes kept in them
    // by a length byte, composed as a request composes them.
    HCGIArgs args;
    while (input.Remaining() > 0 && args.GetCount() < 64) {
        std::string name = input.TakePart();
        std::string value = input.TakePart();
        if (input.TakeByte() == 0xFF)
            value += '\0' + input.TakePart();
        HBasicString<> decodedName, decodedValue;
        if (DecodeChecked(decoder, encoding, {name, value}, decodedName, decodedValue))
            args.Add(decodedName.GetText())->GetValue().Parse(decodedValue.GetText(), decodedValue.GetLength());
    }
    ComposeDateTimeArgs(args);
    return 0;
}
