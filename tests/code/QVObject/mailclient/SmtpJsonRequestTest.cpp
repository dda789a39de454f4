#include "QVObject/mailclient/SmtpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "HexText.h"
#include "PythonReference.h"

namespace {

// The document as Python's json module reads it: path -> value (see the script).
std::map<std::string, std::string> ReadWithPython(const ByteBuffer& document)
{
    std::istringstream lines(
        RunPythonReference("json_request_reference.py", std::string(document.Text(), document.length)));
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(lines, line)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            values[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return values;
}

std::string Utf8Of(const std::string& hex)
{
    std::string bytes;
    for (size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    return bytes;
}

void AddEntry(ByteBuffer**& list, uint32_t& count, const char* text)
{
    ByteBuffer* entry = static_cast<ByteBuffer*>(std::malloc(sizeof(ByteBuffer)));
    entry->Init();
    if (*text) {
        ASSERT_TRUE(entry->AppendText(text) && entry->Terminate());
    }
    ASSERT_TRUE(AppendToPointerArray(list, count, entry));
}

TEST(SmtpJsonRequest, WritesEveryMemberInOrderAsPythonReadsIt)
{
    HSmtpClient client;
    ASSERT_TRUE(client.SetServer("smtp.example.jp", 587, SmtpClient::StartTls));
    ASSERT_EQ(client.SetAuth(SmtpClient::Login, "taro", "p\"w\\d/1"), SmtpClient::Login);
    ASSERT_TRUE(client.SetCharset("ISO-2022-JP"));
    ASSERT_TRUE(client.SetFrom("山田 太郎 <yamada@example.jp>"));
    ASSERT_TRUE(client.SetReplyTo("reply@example.jp"));
    ASSERT_TRUE(client.AddTo("a@example.jp, 鈴木 <b@example.com>"));
    ASSERT_TRUE(client.AddCc("c@example.org"));
    ASSERT_TRUE(client.AddBcc("d@example.net"));
    ASSERT_TRUE(client.SetSubject("会議の件\tについて\x01\nです"));
    ASSERT_TRUE(client.AddHeader("Note", "=?UTF-8?B?5pel5pys?= text"));
    ASSERT_TRUE(client.AddHeader("Plain", "value"));
    ASSERT_TRUE(client.SetBody("一行目\n二行目\r\nthird\rfourth\x02\x7f", "text/plain", nullptr));
    const std::string binary("\x00\xff\x10 binary\r\n", 12);
    ASSERT_TRUE(client.AddAttachment(binary.data(), uint32_t(binary.size()), "application/pdf", "資料.pdf", false));
    ASSERT_TRUE(client.AddAttachment("", 0, nullptr, nullptr, false));

    HByteBuffer document;
    ASSERT_TRUE(client.BuildJsonRequest(&document, false));
    auto values = ReadWithPython(document);
    ASSERT_EQ(values.count("error"), 0u) << values["error"];
    EXPECT_EQ(values["doc.keys"],
              "charset,connectionTimeout,socketTimeout,host,port,username,password,ssl,starttls,from,replyTo,to,cc,"
              "bcc,subject,type,headers,message,attachments");
    EXPECT_EQ(Utf8Of(values["doc.charset"]), "ISO-2022-JP");
    EXPECT_EQ(values["doc.connectionTimeout"], "=0");
    EXPECT_EQ(values["doc.socketTimeout"], "=0");
    EXPECT_EQ(Utf8Of(values["doc.host"]), "smtp.example.jp");
    EXPECT_EQ(values["doc.port"], "=587");
    EXPECT_EQ(Utf8Of(values["doc.username"]), "taro");
    EXPECT_EQ(Utf8Of(values["doc.password"]), "p\"w\\d/1");
    EXPECT_EQ(values["doc.ssl"], "=false");
    EXPECT_EQ(values["doc.starttls"], "=true");
    EXPECT_EQ(values["doc.from.keys"], "address,group,type");
    EXPECT_EQ(Utf8Of(values["doc.from.address"]), client.from->Text());
    EXPECT_EQ(values["doc.from.group"], "=false");
    EXPECT_EQ(Utf8Of(values["doc.from.type"]), "rfc822");
    EXPECT_EQ(values["doc.replyTo.count"], "=1");
    EXPECT_EQ(Utf8Of(values["doc.replyTo.0.address"]), "reply@example.jp");
    EXPECT_EQ(values["doc.to.count"], "=2");
    EXPECT_EQ(Utf8Of(values["doc.to.1.address"]), client.to[1]->Text());
    EXPECT_EQ(Utf8Of(values["doc.cc.0.address"]), "c@example.org");
    EXPECT_EQ(Utf8Of(values["doc.bcc.0.address"]), "d@example.net");
    EXPECT_EQ(Utf8Of(values["doc.subject"]), "会議の件\tについて\x01\r\nです");
    EXPECT_EQ(Utf8Of(values["doc.type"]), "plain");
    EXPECT_EQ(values["doc.headers.keys"], "X-Note,X-Plain");
    EXPECT_EQ(Utf8Of(values["doc.headers.X-Note"]), "日本 text");
    EXPECT_EQ(Utf8Of(values["doc.headers.X-Plain"]), "value");
    EXPECT_EQ(Utf8Of(values["doc.message"]), "一行目\r\n二行目\r\nthird\rfourth\x02\x7f");
    EXPECT_EQ(values["doc.attachments.count"], "=2");
    EXPECT_EQ(values["doc.attachments.0.keys"], "name,mimeType,body,loaderClass");
    EXPECT_EQ(values["doc.attachments.0.data"], ToHex(binary));
    EXPECT_EQ(Utf8Of(values["doc.attachments.0.decodedName"]), "資料.pdf");
    EXPECT_EQ(Utf8Of(values["doc.attachments.0.mimeType"]), "application/pdf");
    EXPECT_EQ(Utf8Of(values["doc.attachments.0.loaderClass"]),
              "com.tarvex.common.mail.logic.impl.ByteArrayAttachmentLoaderImpl");
    EXPECT_EQ(values["doc.attachments.1.name"], "");
    EXPECT_EQ(values["doc.attachments.1.data"], "");
    // control characters are escaped, Japanese text is written as UTF-8
    const std::string text(document.Text(), document.length);
    EXPECT_NE(text.find("\\u0001"), std::string::npos);
    EXPECT_NE(text.find("\\u007f"), std::string::npos);
    EXPECT_NE(text.find("会議の件\\tについて"), std::string::npos);
    EXPECT_EQ(text.find('\x01'), std::string::npos);
}

TEST(SmtpJsonRequest, LeavesOutUnsetMembersAndNeedsAHost)
{
    HSmtpClient client;
    HByteBuffer document;
    EXPECT_FALSE(client.BuildJsonRequest(&document, false));
    EXPECT_EQ(client.error, SmtpClient::NotAvailable);
    ASSERT_TRUE(client.SetServer("", 25, SmtpClient::Unencrypted));
    EXPECT_FALSE(client.BuildJsonRequest(&document, false));

    ASSERT_TRUE(client.SetServer("mail.example.com", 465, SmtpClient::ImplicitTls));
    ASSERT_TRUE(client.BuildJsonRequest(&document, false));
    auto values = ReadWithPython(document);
    EXPECT_EQ(values["doc.keys"], "charset,connectionTimeout,socketTimeout,host,port,ssl,starttls,type");
    EXPECT_EQ(Utf8Of(values["doc.charset"]), "UTF-8");
    EXPECT_EQ(values["doc.port"], "=465");
    EXPECT_EQ(values["doc.ssl"], "=true");
    EXPECT_EQ(values["doc.starttls"], "=false");
}

TEST(SmtpJsonRequest, RecognisesLocalAddresses)
{
    const struct {
        const char* text;
        bool local;
    } cases[] = {
        {"alice", true},
        {"bob@localhost", true},
        {"bob@LocalHost", true},
        {"carol@localdomain", true},
        {"dave@mail.LOCALDOMAIN", true},
        {"Alice <alice@localhost>", false},
        {"erin@example.com", false},
        {"frank@localhost.example.com", false},
        {"grace@notlocaldomain", false},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(IsLocalAddress(entry.text), entry.local) << entry.text;
}

TEST(SmtpJsonRequest, DropsLocalRecipientsOnlyWhenAsked)
{
    HSmtpClient client;
    ASSERT_TRUE(client.SetServer("smtp.example.com", 25, SmtpClient::Unencrypted));
    AddEntry(client.to, client.toCount, "alice");
    ASSERT_TRUE(client.AddTo("bob@localhost"));
    HByteBuffer document;
    ASSERT_TRUE(client.BuildJsonRequest(&document, false));
    EXPECT_EQ(ReadWithPython(document)["doc.to.count"], "=2");
    EXPECT_FALSE(client.BuildJsonRequest(&document, true));
    EXPECT_EQ(client.error, SmtpClient::NoRecipients);
    EXPECT_EQ(client.toCount, 0u);

    AddEntry(client.to, client.toCount, "carol");
    ASSERT_TRUE(client.AddTo("Alice <alice@localhost>"));
    ASSERT_TRUE(client.AddCc("x@mail.localdomain"));
    ASSERT_TRUE(client.AddBcc("b@example.com"));
    ASSERT_TRUE(client.BuildJsonRequest(&document, true));
    auto values = ReadWithPython(document);
    EXPECT_EQ(values["doc.to.count"], "=1");
    EXPECT_EQ(Utf8Of(values["doc.to.0.address"]), "Alice <alice@localhost>");
    EXPECT_EQ(values.count("doc.cc.count"), 0u);
    EXPECT_EQ(values["doc.bcc.count"], "=1");
}

TEST(SmtpJsonRequest, SkipsEmptyRecipientEntries)
{
    HSmtpClient client;
    ASSERT_TRUE(client.SetServer("smtp.example.com", 25, SmtpClient::Unencrypted));
    for (const char* text : {"", "a@example.com", "", "b@example.com", ""})
        AddEntry(client.to, client.toCount, text);
    HByteBuffer document;
    ASSERT_TRUE(client.BuildJsonRequest(&document, false));
    const std::string text(document.Text(), document.length);
    EXPECT_EQ(text.find(",,"), std::string::npos);
    EXPECT_EQ(text.find("[,"), std::string::npos);
    EXPECT_EQ(text.find(",]"), std::string::npos);
    auto values = ReadWithPython(document);
    EXPECT_EQ(values["doc.to.count"], "=2");
    EXPECT_EQ(Utf8Of(values["doc.to.1.address"]), "b@example.com");
}

// The message is a prefix of the body, cut between characters, and the document stays within its cap.
void ExpectMessagePrefix(HSmtpClient& client, const std::string& body, size_t atLeast, size_t atMost)
{
    ASSERT_TRUE(client.SetBody(body.c_str(), "text/plain", nullptr));
    HByteBuffer document;
    ASSERT_TRUE(client.BuildJsonRequest(&document, false));
    EXPECT_LE(document.length, 65519u);
    auto values = ReadWithPython(document);
    ASSERT_EQ(values.count("error"), 0u) << values["error"];
    const std::string message = Utf8Of(values["doc.message"]);
    EXPECT_GE(message.size(), atLeast);
    EXPECT_LE(message.size(), atMost);
    EXPECT_EQ(body.compare(0, message.size(), message), 0);
}

TEST(SmtpJsonRequest, CutsLongBodiesBetweenCharacters)
{
    HSmtpClient client;
    ASSERT_TRUE(client.SetServer("smtp.example.com", 25, SmtpClient::Unencrypted));
    std::string body = "a";
    while (body.size() < 100000)
        body += "あ";
    ExpectMessagePrefix(client, body, 16384 - 2, 16384);
    // with a large document already written, only the remaining room is used
    ASSERT_TRUE(client.AddHeader("Big", std::string(55000, 'x').c_str()));
    ExpectMessagePrefix(client, body, 10000, 65506 - 55000);
    // escaped quotes make the first cut too long, so it is retried shorter
    ExpectMessagePrefix(client, std::string(9500, 'a') + std::string(5000, '"'), 9000, 10000);
}

TEST(SmtpJsonRequest, LeavesOutAttachmentsFromTheFirstThatDoesNotFit)
{
    HSmtpClient client;
    ASSERT_TRUE(client.SetServer("smtp.example.com", 25, SmtpClient::Unencrypted));
    const std::string first(20000, 'a'), second(40000, 'b'), third(10, 'c');
    for (const std::string* data : {&first, &second, &third})
        ASSERT_TRUE(client.AddAttachment(data->data(), uint32_t(data->size()), "text/plain", "f.txt", false));
    HByteBuffer document;
    ASSERT_TRUE(client.BuildJsonRequest(&document, false));
    EXPECT_LE(document.length, 65519u);
    auto values = ReadWithPython(document);
    ASSERT_EQ(values.count("error"), 0u) << values["error"];
    EXPECT_EQ(values["doc.attachments.count"], "=1");
    EXPECT_EQ(values["doc.attachments.0.data"], ToHex(first));
}

// Near the cap the closing brackets still fit: an attachment that would fill
// the document to the last byte is left out rather than making it too long.
TEST(SmtpJsonRequest, StaysWithinTheCapAroundTheLastAttachmentByte)
{
    HSmtpClient client;
    ASSERT_TRUE(client.SetServer("smtp.example.com", 25, SmtpClient::Unencrypted));
    HByteBuffer document;
    ASSERT_TRUE(client.BuildJsonRequest(&document, false));
    const uint32_t base = document.length;
    const std::string data(49200, 'z');
    uint32_t largestKept = 0;
    // base64 grows in steps of four, the type's length moves the end byte by byte
    for (const char* type : {"text/a", "text/ab", "text/abc", "text/abcd"})
        for (uint32_t size = 48900; size <= 49200; size += 3) {
            client.Free();
            client.Init();
            ASSERT_TRUE(client.SetServer("smtp.example.com", 25, SmtpClient::Unencrypted));
            ASSERT_TRUE(client.AddAttachment(data.data(), size, type, "", false));
            ASSERT_TRUE(client.BuildJsonRequest(&document, false)) << type << " " << size;
            EXPECT_LE(document.length, 65519u) << size;
            if (document.length > base + 40)
                largestKept = std::max(largestKept, size);
        }
    EXPECT_GT(largestKept, 48900u);
    EXPECT_LT(largestKept, 49200u);
}

}  // namespace
