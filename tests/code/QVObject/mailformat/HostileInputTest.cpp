// Every reader of outside mail data is fed mutated and truncated samples:
// the checks are that nothing crashes, hangs or reads out of bounds (the
// suite also runs under AddressSanitizer).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "QVObject/mailformat/HMbox.h"
#include "QVObject/mailformat/HVCard.h"
#include "QVObject/mailformat/MailAddressEncode.h"
#include "QVObject/mailformat/MailAddressSplit.h"
#include "QVObject/mailformat/MailDate.h"
#include "QVObject/mailformat/MailHeaderBlock.h"
#include "QVObject/mailformat/MailVCalendar.h"
#include "QVObject/mailformat/MimeEntity.h"
#include "QVObject/mailformat/MimeHeaderDecode.h"
#include "QVObject/mailformat/TextBuffer.h"

namespace {

// One sample per format: a nested multipart message, a vCard, a calendar, an mbox, an address list
// and a date. Each goes to all the readers, so a reader also sees input meant for another.
const std::vector<std::string> kSeeds = {
    "Content-Type: multipart/mixed; boundary=\"b\"\r\nSubject: =?ISO-2022-JP?B?GyRCRnxLXBsoQg==?= x\r\n\r\n"
    "--b\r\nContent-Type: multipart/alternative; boundary=c\r\n\r\n--c\r\nContent-Type: text/plain; "
    "charset=Shift_JIS\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n=93=FA=96{\r\n--c--\r\n"
    "--b\r\nContent-Type: application/pdf; name*0*=UTF-8''%E8%B3%87; name*1=\"x.pdf\"\r\n"
    "Content-Disposition: attachment; filename*=Shift_JIS'ja'%8E%91\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "JVBERi0xLjQK\r\n--b--\r\n",
    "BEGIN:VCARD\r\nN;ENCODING=QUOTED-PRINTABLE:=8ER=93c;=91=BE=98Y=\r\n\r\nTEL;TYPE=WORK,VOICE:1\r\n"
    "ADR;WORK:;;a;b;c;d;e\r\nEND:VCARD\r\n",
    "BEGIN:VCALENDAR\r\nDTSTART;VALUE=DATE:20220201\r\nX-ZT-DTLOOP-START:105\r\nATTENDEE;CN=\"a\"\"b\";R=1:MAILTO:x\r\n"
    "SUMMARY;ENCODING=BASE64:44GC\r\nEND:VCALENDAR\r\n",
    "From a\r\nSubject: x\r\n\r\n>From y\r\nFrom b\r\n\r\n",
    "\"Yamada, Taro\" <taro@example.jp>, (c) x@y (n), <a@b> z, =?UTF-8?B?44GC?= <q@r>",
    "Tue, 1 Feb 2022 10:20:30 +0900 (JST)",
};

// Makes 1 to 8 random edits. An edit can empty the text, and the loop then stops, because the
// position is taken modulo the text size.
std::string Mutate(const std::string& seed, std::mt19937& random)
{
    std::string text = seed;
    // A char array, not a string literal: it contains a zero byte, and sizeof then counts the 20
    // listed characters without a terminator.
    const char interesting[] = {'\r', '\n', '"', '=', '?', ';', ':', '<', '>', '(', ')', '\\', '-', '%', '\0', '\x1b',
                                '\x80', '\xff', ' ', ','};
    int edits = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < edits && !text.empty(); ++i) {
        size_t at = random() % text.size();
        switch (random() % 4) {
        case 0: text[at] = interesting[random() % sizeof interesting]; break;
        // The count may reach past the end; erase cuts it off there.
        case 1: text.erase(at, 1 + random() % 16); break;
        case 2: text.insert(at, text.substr(random() % text.size(), random() % 64)); break;
        // Truncates at a random place, which may be the very start.
        default: text.resize(at); break;
        }
    }
    return text;
}

// Return values are ignored on purpose: a mutated sample may be accepted or refused, and either is
// fine as long as the call comes back.
void ReadEverywhere(const std::string& input)
{
    const char* bytes = input.data();
    uint32_t length = static_cast<uint32_t>(input.size());
    ReadWholeMessage(bytes, length);
    HByteBuffer out;
    int32_t failure = 0;
    DecodeHeaderText(out, true, bytes, length, &failure);
    out.Clear();
    // Ends at the first zero byte of the input. Readers that take just a pointer get this copy, so
    // a read past the terminator does not land unnoticed in the rest of the input.
    std::string zeroTerminated(input.c_str());
    MimeParameters::DecodeParameter("Content-Type", zeroTerminated.c_str(), "name", out, &failure);
    ForEachMboxMessage(bytes, input.size(), [](const MboxBytes&) {});
    HVCard card;
    card.ParseBody(bytes, input.size(), "quoted-printable", "");
    MailVCalendar calendar;
    calendar.ParseBody(bytes, input.size(), "quoted-printable");
    HBasicString<> date(zeroTerminated.c_str());
    time_t stamp = 0;
    ParseMailDate(&stamp, date);
    HBasicString<> name, address;
    SplitAndDecodeMailAddress(zeroTerminated.c_str(), name, address);
    HStringList list;
    ParseAddressList(zeroTerminated.c_str(), list, false, true);
    HByteBuffer entry;
    entry.AppendText(zeroTerminated.c_str());
    EncodeAddressBuffer(entry, nullptr, "UTF-8", nullptr);
    // Set up and released by hand with Init and Free, as is the TextBuffer below.
    MimeEntity block;
    block.Init();
    TakeMailHeaderBlock(bytes, length, block, 1);
    block.Free();
    TextBuffer tokens;
    tokens.Init();
    const char* cursor = zeroTerminated.c_str();
    // Ends only when NextToken returns null, so a tokenizer that stopped advancing would hang
    // here.
    while (tokens.NextToken(&cursor, nullptr) != nullptr) {
    }
    tokens.Free();
}

TEST(HostileInputTest, MutatedSamplesAreReadSafely)
{
    // The fixed seed makes the generator deliver the same sequence on each run, so a failure can
    // be repeated.
    std::mt19937 random(20261218);
    for (const std::string& seed : kSeeds) {
        // The unchanged sample goes first, then 300 mutations of it: 6 samples times 301 makes
        // 1806 inputs.
        ReadEverywhere(seed);
        for (int round = 0; round < 300; ++round) {
            ReadEverywhere(Mutate(seed, random));
        }
    }
}

TEST(HostileInputTest, LargeRepetitiveInputsStayFast)
{
    // Long runs of the characters the readers look for.
    for (const std::string& unit : {std::string("=?"), std::string("\r\n "), std::string("--b\r\n"), std::string("=\r\n"),
                                    std::string("; name*1*="), std::string("\""), std::string("From \n")}) {
        // The header makes the run the body of a multipart with boundary b, so the unit "--b\r\n"
        // yields about 40,000 boundary lines. No time is measured; a reader whose work grows with
        // the square of the length shows up as a test that takes far too long.
        std::string input = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
        while (input.size() < 200000) {
            input += unit;
        }
        ReadEverywhere(input);
    }
}

}  // namespace
