// vCard and vCalendar parts of received mail. Any bytes parse without fault
// under every transfer encoding and card charset, and every card field read
// is valid UTF-8. A card written by the sender side (Shift_JIS,
// quoted-printable) from arbitrary field texts reads back field for field.
// An event written with attendees of any names reads back the same names,
// control characters left out, and no other property: a name cannot add a
// line of its own.
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "MailFuzzText.h"
#include "QVObject/mailformat/HMailPart.h"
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

class Attendee : public HObject {
public:
    explicit Attendee(std::string name) : m_name(std::move(name)) {}
    const HValue* GetProperty(const char* name) override
    {
        m_answer.SetString(std::string(name) == "Name" ? m_name.c_str() : "");
        return &m_answer;
    }

private:
    std::string m_name;
    HValue m_answer;
};

std::string WithoutControls(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        if (c >= 0x20 && c != 0x7F)
            out += static_cast<char>(c);
    return out;
}

void CheckAttendeesReadBack(FuzzInput& input)
{
    std::vector<std::unique_ptr<Attendee>> attendees;
    std::vector<std::string> expected;
    for (int i = 0; i < 3 && input.Remaining() > 0; ++i) {
        std::string name = input.TakePart();
        if (!IsValidUTF8(name.data(), static_cast<int>(name.size())) || name.find('\0') != std::string::npos)
            continue;
        attendees.push_back(std::make_unique<Attendee>(name));
        if (!WithoutControls(name).empty())
            expected.push_back(WithoutControls(name));
    }
    VCalendarEvent event;
    event.isPrivate = 1;
    for (const std::unique_ptr<Attendee>& attendee : attendees)
        event.attendees.push_back(attendee.get());
    HBasicString<0, char> text;
    WriteVCalendarEvent(event, text);
    OwnedEntity entity("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nx\r\n"
                       "--b\r\nContent-Type: text/calendar\r\n\r\n" +
                       std::string(text.GetText(), static_cast<size_t>(text.GetLength())) + "\r\n--b--\r\n");
    HMailPart mail(&entity, nullptr, "");
    MailVCalendar reader;
    FUZZ_CHECK(reader.Open(7, &mail, ".1") && reader.Parse());
    VCalendarEvent read;
    FUZZ_CHECK(reader.GetEventInfo(read));
    FUZZ_CHECK(read.isPrivate == 1);
    FUZZ_CHECK(read.attendeeNames.GetSize() == static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        FUZZ_CHECK(Text(read.attendeeNames.GetAt(static_cast<int32_t>(i))) == expected[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParseAnyBytes(std::string(reinterpret_cast<const char*>(data), size));
    FuzzInput input(data, size);
    CheckWrittenCardReadsBack(input);
    CheckAttendeesReadBack(input);
    return 0;
}
