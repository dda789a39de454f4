// vCard and vCalendar parts of received mail. Any bytes parse without fault
// under every transfer encoding and card charset, and every card field read
// is valid UTF-8. A card written by the sender side (Shift_JIS,
// quoted-printable) from arbitrary field texts reads back field for field.
#include <cstdint>
#include <iterator>
#include <string>

#include "FuzzSupport.h"
#include "MailFuzzText.h"
#include "QVObject/mailformat/HVCard.h"
#include "QVObject/mailformat/MailVCalendar.h"

namespace {

void ParseAnyBytes(const std::string& body)
{
    for (const char* encoding : {"7bit", "base64", "quoted-printable"}) {
        for (const char* type : {"text/x-vcard", "text/x-vcard; charset=UTF-8"}) {
            HVCard card;
            if (card.ParseBody(body.data(), body.size(), encoding, type)) {
                for (int field = 0; field < HVCard::kFieldCount; ++field)
                    FUZZ_CHECK(IsValidUTF8(card.GetField(static_cast<HVCard::Field>(field))));
            }
        }
        MailVCalendar calendar;
        calendar.ParseBody(body.data(), body.size(), encoding);
    }
    HDateTime when;
    for (int dateOnly : {0, 1})
        ParseVCalendarDateTime(HBasicString<>(body.c_str()), when, dateOnly);
}

// One character per input byte: ASCII that a field may hold and Japanese
// that Shift_JIS has. No ';', which separates components, and no ':', since
// a soft line break in front of "END:" would end the card.
std::string FieldText(const std::string& bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        if (JapaneseCharacter(c))
            text += JapaneseCharacter(c);
        else if (c >= 0x20 && c < 0x7F && c != ';' && c != ':')
            text += static_cast<char>(c);
    }
    return text;
}

void CheckWrittenCardReadsBack(FuzzInput& input)
{
    static const HVCard::Field kFields[] = {HVCard::kPersonalMail, HVCard::kCompanyName, HVCard::kCompanyYomi,
                                            HVCard::kCompanyMail,  HVCard::kCompanyURL,  HVCard::kCompanyTel,
                                            HVCard::kCompanyFax,   HVCard::kCompanyMemo};
    HVCard written;
    std::string texts[std::size(kFields)];
    for (size_t i = 0; i < std::size(kFields); ++i) {
        texts[i] = FieldText(input.TakePart());
        written.SetField(kFields[i], texts[i].c_str());
    }
    HBasicString<0, char> card;
    written.Write(card);
    HVCard read;
    FUZZ_CHECK(read.ParseBody(card.GetText(), static_cast<size_t>(card.GetLength()), "7bit", "text/x-vcard"));
    for (size_t i = 0; i < std::size(kFields); ++i)
        FUZZ_CHECK(Text(read.GetField(kFields[i])) == texts[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParseAnyBytes(std::string(reinterpret_cast<const char*>(data), size));
    FuzzInput input(data, size);
    CheckWrittenCardReadsBack(input);
    return 0;
}
