/*
 * Feeds vCard text to HVCard and checks the fields that come out, then fills cards and checks the
 * text that Write produces. The reading tests mostly pair two helpers: one hands a body to
 * ParseBody with a transfer encoding and a content type, the other compares fields with a table of
 * expected values. The writing tests set fields, call Write and either search the text or parse it
 * into a second card and compare the two. Script properties and the splitting of structured values
 * are covered at the end.
 */
#include "QVObject/mailformat/HVCard.h"

#include <gtest/gtest.h>

#include <string>

#include "QVObject/mailformat/MailDate.h"

namespace {

// An empty text demands that the field came out empty, which catches a value that landed in the
// wrong field.
struct Expect {
    HVCard::Field field;
    const char* text;
};

// Uses EXPECT rather than ASSERT, so one wrong field does not hide the others of the same card.
// The what text tells which card or table row failed.
void Check(const HVCard& card, std::initializer_list<Expect> expected, const std::string& what)
{
    for (const Expect& e : expected) {
        EXPECT_STREQ(card.GetField(e.field).GetText(), e.text) << what << " field " << e.field;
    }
}

// The defaults stand for a part that has neither a transfer encoding nor a charset parameter.
bool Read(HVCard& card, const std::string& body, const char* transfer = "", const char* type = "text/x-vcard")
{
    return card.ParseBody(body.data(), body.size(), transfer, type);
}

// The example card of RFC 2426 section 7 (its folded ADR line written on one line).
TEST(HVCardTest, ReadsTheRfcExample)
{
    HVCard card;
    // The card has FN but no N, so FN is split at its first blank with the family name first:
    // "Frank" becomes the last name and "Dawson" the first. The address is joined from region,
    // city and street without separators. Neither EMAIL line says WORK, so both go to the personal
    // field and the later one stays.
    ASSERT_TRUE(Read(card,
                     "BEGIN:vCard\r\nVERSION:3.0\r\nFN:Frank Dawson\r\nORG:Lotus Development Corporation\r\n"
                     "ADR;TYPE=WORK,POSTAL,PARCEL:;;6544 Battleford Drive;Raleigh;NC;27613-3502;U.S.A.\r\n"
                     "TEL;TYPE=VOICE,MSG,WORK:+1-919-676-9515\r\nTEL;TYPE=FAX,WORK:+1-919-676-9564\r\n"
                     "EMAIL;TYPE=INTERNET,PREF:Frank_Dawson@Lotus.com\r\nEMAIL;TYPE=INTERNET:fdawson@earthlink.net\r\n"
                     "URL:http://home.earthlink.net/~fdawson\r\nEND:vCard\r\n"));
    Check(card,
          {{HVCard::kLastName, "Frank"},
           {HVCard::kFirstName, "Dawson"},
           {HVCard::kCompanyName, "Lotus Development Corporation"},
           {HVCard::kCompanyAddress, "NCRaleigh6544 Battleford Drive"},
           {HVCard::kCompanyZip, "27613-3502"},
           {HVCard::kCompanyTel, "+1-919-676-9515"},
           {HVCard::kCompanyFax, "+1-919-676-9564"},
           {HVCard::kPersonalMail, "fdawson@earthlink.net"},
           {HVCard::kCompanyMail, ""},
           {HVCard::kPersonalURL, "http://home.earthlink.net/~fdawson"}},
          "rfc");
}

// N wins over FN whichever comes first; FN alone keeps everything after its first blank as the
// first name. A number marked HOME stays out of the company fields, while a FAX without HOME or
// WORK counts as the company fax. EMAIL and URL go to the company fields when marked WORK and to
// the personal ones otherwise.
TEST(HVCardTest, FieldRules)
{
    // The encoding rows trace one value: "=41" is the letter A in quoted-printable, but stays
    // "=41" on a line that does not say so. "PTQx" is base64 for "=41", and that result must not
    // be decoded a second time. After a soft break the blank that starts the next line belongs to
    // the value, giving "first second".
    struct Case {
        std::string lines;
        std::initializer_list<Expect> expected;
    } cases[] = {
        {"FN:Taro Yamada\r\nN:Yamada;Taro\r\n", {{HVCard::kLastName, "Yamada"}, {HVCard::kFirstName, "Taro"}}},
        {"N:Yamada;Taro\r\nFN:Taro Yamada\r\n", {{HVCard::kLastName, "Yamada"}, {HVCard::kFirstName, "Taro"}}},
        {"FN:Yamada Taro Jiro\r\n", {{HVCard::kLastName, "Yamada"}, {HVCard::kFirstName, "Taro Jiro"}}},
        {"TEL;HOME;FAX:1\r\nTEL;HOME:2\r\n", {{HVCard::kCompanyFax, ""}, {HVCard::kCompanyTel, ""}}},
        {"TEL;FAX:3\r\nTEL;WORK:4\r\n", {{HVCard::kCompanyFax, "3"}, {HVCard::kCompanyTel, "4"}}},
        {"ADR;WORK:;;1-2-3 Chuo;Minato;Tokyo;105-0001;Japan\r\n",
         {{HVCard::kCompanyAddress, "TokyoMinato1-2-3 Chuo"}, {HVCard::kCompanyZip, "105-0001"}}},
        {"EMAIL;INTERNET;WORK:w@x\r\nEMAIL;INTERNET:p@x\r\n", {{HVCard::kCompanyMail, "w@x"}, {HVCard::kPersonalMail, "p@x"}}},
        // Only a value whose line says quoted-printable is decoded as such.
        {"NOTE:=41\r\nURL:http://x/?a=3D1\r\n", {{HVCard::kCompanyMemo, "=41"}, {HVCard::kPersonalURL, "http://x/?a=3D1"}}},
        {"NOTE;QUOTED-PRINTABLE:=41\r\n", {{HVCard::kCompanyMemo, "A"}}},
        {"NOTE;ENCODING=QUOTED-PRINTABLE:=41\r\n", {{HVCard::kCompanyMemo, "A"}}},
        {"NOTE;ENCODING=BASE64:PTQx\r\n", {{HVCard::kCompanyMemo, "=41"}}},
        {"NOTE;ENCODING=QUOTED-PRINTABLE:first=\r\n second\r\n", {{HVCard::kCompanyMemo, "first second"}}},
        {"ORG:Company;Sales;Team\r\nTITLE:Chief\r\nX-ZT-ORG-YOMI:Kana\r\nSORT-STRING:Yamada Taro\r\n",
         {{HVCard::kCompanyName, "Company"}, {HVCard::kPostName1, "Sales"}, {HVCard::kPostName2, "Team"},
          {HVCard::kTitle, "Chief"}, {HVCard::kCompanyYomi, "Kana"}, {HVCard::kLastYomi, "Yamada"},
          {HVCard::kFirstYomi, "Taro"}}},
        {"URL;WORK:http://w\r\nURL:http://p\r\n", {{HVCard::kCompanyURL, "http://w"}, {HVCard::kPersonalURL, "http://p"}}},
    };
    for (const Case& c : cases) {
        // A fresh card for each row, so that no field is left over from the row before.
        HVCard card;
        ASSERT_TRUE(Read(card, "BEGIN:VCARD\r\n" + c.lines + "END:VCARD\r\n")) << c.lines;
        Check(card, c.expected, c.lines);
    }
}

TEST(HVCardTest, CharsetsAndRefusals)
{
    HVCard sjis;
    // The bytes 8E 52 93 63 are 山田 in Shift_JIS. Neither the card nor the content type names a
    // charset here, so this pins down what is assumed without one.
    ASSERT_TRUE(Read(sjis, "BEGIN:VCARD\r\nN;ENCODING=QUOTED-PRINTABLE:=8ER=93c;=91=BE=98Y\r\nEND:VCARD\r\n"));
    Check(sjis, {{HVCard::kLastName, "山田"}, {HVCard::kFirstName, "太郎"}}, "sjis");
    HVCard utf8;
    // The same name as raw UTF-8 bytes; the charset comes from the content type parameter.
    ASSERT_TRUE(Read(utf8, "BEGIN:VCARD\r\nN:山田;太郎\r\nEND:VCARD\r\n", "8bit", "text/x-vcard; charset=UTF-8"));
    Check(utf8, {{HVCard::kLastName, "山田"}}, "utf8");
    HVCard none;
    EXPECT_FALSE(Read(none, "no card here\r\n"));
    // Both markers are present but on a single line, and that is no card.
    EXPECT_FALSE(Read(none, "BEGIN:VCARD N:x END:VCARD"));
    EXPECT_FALSE(Read(none, ""));
    EXPECT_FALSE(none.Load());
}

TEST(HVCardTest, WritesShiftJisQuotedPrintable)
{
    HVCard card;
    card.SetField(HVCard::kFirstName, "Taro");
    HBasicString<0, char> out;
    EXPECT_EQ(card.Write(out), 1);
    std::string text = out.GetText();
    // The search text starts with a line break, so FN must stand at the start of a line. With no
    // last name set, "Taro" must come without a leading blank.
    EXPECT_NE(text.find("\r\nFN;ENCODING=QUOTED-PRINTABLE:Taro\r\n"), std::string::npos);
    EXPECT_EQ(text.find("SORT-STRING"), std::string::npos);
    // "BEGIN:VCARD" and its line break make 13 characters; "END:VCARD" and its line break, checked
    // below, make 11.
    EXPECT_EQ(text.substr(0, 13), "BEGIN:VCARD\r\n");
    HBasicString<0, char> zone;
    // The expected line comes from the function itself, so the test does not depend on the time
    // zone of the machine.
    AppendTimeZoneLine(zone);
    EXPECT_NE(text.find(zone.GetText()), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 11), "END:VCARD\r\n");
}

TEST(HVCardTest, WrittenCardsReadBack)
{
    HVCard card;
    card.SetField(HVCard::kLastName, "山田");
    card.SetField(HVCard::kFirstName, "太郎");
    // The equals sign is the escape character of quoted-printable, so it survives only if the
    // writer escapes it.
    card.SetField(HVCard::kCompanyName, "株式会社サンプル=テスト");
    card.SetField(HVCard::kCompanyMail, "taro@example.jp");
    card.SetField(HVCard::kCompanyTel, "03-1234-5678");
    card.SetField(HVCard::kCompanyFax, "03-1234-5679");
    // 120 characters do not fit on one quoted-printable line, so the memo must survive being
    // broken and joined again.
    card.SetField(HVCard::kCompanyMemo, std::string(120, 'm').c_str());
    card.SetField(HVCard::kPersonalMail, "home@example.jp");
    HBasicString<0, char> text;
    card.Write(text);
    HVCard back;
    ASSERT_TRUE(back.ParseBody(text.GetText(), static_cast<size_t>(text.GetLength()), "", "text/x-vcard"));
    for (HVCard::Field field : {HVCard::kLastName, HVCard::kFirstName, HVCard::kCompanyName, HVCard::kCompanyMail,
                                HVCard::kCompanyTel, HVCard::kCompanyFax, HVCard::kCompanyMemo, HVCard::kPersonalMail}) {
        EXPECT_STREQ(back.GetField(field).GetText(), card.GetField(field).GetText()) << field;
    }
}

// Quoted-printable breaks long values; a continuation line that begins
// with "END" (here "ENDORSED") is value, not the end of the card.
TEST(HVCardTest, ContinuationBeginningWithEndDoesNotEndTheCard)
{
    HVCard card;
    // With 77 letters in front, the writer's soft break falls exactly before "ENDORSED". The
    // ASSERT on the written text guards this: if the line length changed, the test would otherwise
    // pass without reaching the case it is for.
    const std::string company = std::string(77, 'm') + "ENDORSED";
    card.SetField(HVCard::kCompanyName, company.c_str());
    card.SetField(HVCard::kCompanyMail, "taro@example.jp");
    card.SetField(HVCard::kCompanyMemo, "memo");
    HBasicString<0, char> text;
    card.Write(text);
    ASSERT_NE(std::string(text.GetText()).find("=\r\nENDORSED"), std::string::npos) << text.GetText();
    HVCard back;
    ASSERT_TRUE(back.ParseBody(text.GetText(), static_cast<size_t>(text.GetLength()), "", "text/x-vcard"));
    EXPECT_EQ(std::string(back.GetField(HVCard::kCompanyName).GetText()), company);
    // Had the continuation been taken for the end of the card, lines after it would be lost; these
    // two fields show that reading went on.
    EXPECT_STREQ(back.GetField(HVCard::kCompanyMail).GetText(), "taro@example.jp");
    EXPECT_STREQ(back.GetField(HVCard::kCompanyMemo).GetText(), "memo");
}

TEST(HVCardTest, ScriptProperties)
{
    HVCard card;
    HValue value;
    value.SetString("Yamada");
    // Property names match without regard to case. An unknown name gives 0 when set and an empty
    // value, not a null pointer, when read.
    EXPECT_EQ(card.SetProperty("vcardlastname", value), 1);
    EXPECT_EQ(card.SetProperty("Unknown", value), 0);
    EXPECT_STREQ(card.GetProperty("VCardLastName")->GetString(), "Yamada");
    EXPECT_TRUE(card.GetProperty("VCardNone")->IsEmpty());
}

TEST(HVCardTest, Components)
{
    HBasicString<> out("kept");
    // Components count from zero. An empty text is the one case here that returns false, and it
    // leaves out untouched; an index past the last component returns true and empties out.
    EXPECT_FALSE(HVCard::GetComponent(0, "", out, ';'));
    EXPECT_STREQ(out.GetText(), "kept");
    // The empty component between the two semicolons counts, so index 2 is "c" and not "d".
    EXPECT_TRUE(HVCard::GetComponent(2, "a;;c;d", out, ';'));
    EXPECT_STREQ(out.GetText(), "c");
    EXPECT_TRUE(HVCard::GetComponent(1, "a;;c", out, ';'));
    EXPECT_STREQ(out.GetText(), "");
    EXPECT_TRUE(HVCard::GetComponent(9, "a;b", out, ';'));
    EXPECT_STREQ(out.GetText(), "");
}

}  // namespace
