// Raw mails as the mail-to-record import reads them into a record's fields.
// Any bytes: every header, the date, the body text and the attachment list
// are read without fault; texts are valid UTF-8; each attachment is a part
// without parts of its own that names a file, its name free of blanks and
// tabs; a date read is a valid date. Pieces of the input sent as
// attachments nested in multiparts and inside a signed envelope read back
// name for name and byte for byte.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "MailFuzzText.h"
#include "QVObject/db/mailimport/HDBMailData.h"
#include "QVObject/mailformat/MimeEntity.h"

namespace {

std::vector<std::pair<std::string, std::string>> Attachments(HDBMailData& mail)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const HDBMailAttachment& attachment : mail.GetAttachments()) {
        FUZZ_CHECK(attachment.entity != nullptr);
        const std::string name = Text(attachment.fileName);
        FUZZ_CHECK(!name.empty());
        FUZZ_CHECK(name.find(' ') == std::string::npos && name.find('\t') == std::string::npos);
        std::string body;
        HDBMailData::GetAttachmentBody(attachment, body);
        HDBMailData::GetAttachmentExifOrientation(attachment);
        out.emplace_back(name, body);
    }
    return out;
}

std::string Attachment(const std::string& name, const std::string& bytes)
{
    return "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" + name +
           "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(bytes);
}

// Pieces of the input as attachments: the first in the signed content of a
// multipart/signed envelope, the next ones inside a multipart/alternative
// nested in that content, the rest beside the envelope's parts; they read
// back in mail order, byte for byte, and the signature part names no file.
void CheckNestedAttachmentsReadBack(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    std::vector<std::pair<std::string, std::string>> expected;
    std::string nested = "Content-Type: multipart/alternative; boundary=\"=_n\"\r\n\r\n";
    std::string mixed = "Content-Type: multipart/mixed; boundary=\"=_m\"\r\n\r\n--=_m\r\n"
                        "Content-Type: text/plain\r\n\r\nbody\r\n";
    std::string tail;
    for (int i = 0; input.Remaining() > 0 && i < 12; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        const std::string part = Attachment(name, input.TakePart());
        if (i == 0)
            mixed += "--=_m\r\n" + part;
        else if (i < 6)
            nested += "--=_n\r\n" + part;
        else
            tail += "--=_t\r\n" + part;
    }
    if (nested.find("--=_n\r\n") == std::string::npos)
        nested += "--=_n\r\nContent-Type: text/plain\r\n\r\nalt\r\n";
    mixed += "--=_m\r\n" + nested + "--=_n--\r\n--=_m--\r\n";
    const std::string message = "From: a@example.jp\r\nContent-Type: multipart/mixed; boundary=\"=_t\"\r\n\r\n"
                                "--=_t\r\nContent-Type: multipart/signed; protocol=\"application/pkcs7-signature\";"
                                " boundary=\"=_s\"\r\n\r\n--=_s\r\n" + mixed +
                                "--=_s\r\nContent-Type: application/pkcs7-signature\r\n\r\nsig\r\n--=_s--\r\n" +
                                tail + "--=_t--\r\n";
    HDBMailData mail(message.data(), static_cast<uint32_t>(message.size()));
    const auto attachments = Attachments(mail);
    FuzzInput again(data, size);
    for (int i = 0; again.Remaining() > 0 && i < 12; ++i)
        expected.emplace_back("f" + std::to_string(i) + ".bin", again.TakePart());
    FUZZ_CHECK(attachments == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    HDBMailData mail(input.data(), static_cast<uint32_t>(input.size()));
    for (const char* name : {"From", "Subject", "Date", "X-Ticket", "Content-Type"}) {
        HBasicString<> value;
        if (mail.GetHeader(name, value))
            FUZZ_CHECK(IsValidUTF8(value));
    }
    HDateTime date;
    if (mail.GetDate(date))
        FUZZ_CHECK(date.IsValid());
    FUZZ_CHECK(IsValidUTF8(mail.GetText()));
    Attachments(mail);
    for (const HDBMailAttachment& attachment : mail.GetAttachments())
        FUZZ_CHECK(attachment.entity->GetParts() == 0 || attachment.entity == mail.GetEntity());
    std::string source;
    mail.GetSource(source);

    CheckNestedAttachmentsReadBack(data, size);
    return 0;
}
