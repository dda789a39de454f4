// HDBMailData: one received mail as the mail-to-record value editors read
// it, over the MIME reader of the mail format library: decoded headers, the
// date as local date and time, the plain text body, the parts that name files as
// attachments (with their file names and decoded bodies) and the whole
// source. The entity is owned when the mail is made from its text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QVObject/mailformat/HMailCore.h"
#include "QVObject/mailformat/MimeEntity.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDateTime.h"

// One attachment of a mail: a part that names a file, or a mail without parts.
struct HDBMailAttachment {
    MimeEntity* entity = nullptr;  // borrowed from the mail
    HBasicString<> fileName;       // blanks and tabs as "_"
};

class HDBMailData : public HMailCore {
public:
    // Reads a message from its text (any line ends); HToolsException 2
    // without memory.
    HDBMailData(const char* text, uint32_t length);
    ~HDBMailData() override;
    HDBMailData(const HDBMailData&) = delete;
    HDBMailData& operator=(const HDBMailData&) = delete;

    // The decoded header; false when the mail has none of that name.
    bool GetHeader(const char* name, HBasicString<>& out);
    // The "Date" header as local date and time; false (out left as it
    // was) when it is missing or unreadable.
    bool GetDate(HDateTime& out);
    // The plain text body in UTF-8; empty when there is none.
    HBasicString<> GetText();
    // The mail's attachments in mail order: every part at any depth that
    // names a file and holds no parts of its own (so attachments inside
    // nested or signed multiparts are kept); a mail without parts is one
    // attachment unless it is "text/plain"; a part naming no file is left out.
    std::vector<HDBMailAttachment> GetAttachments();
    // The decoded body of an attachment, and its EXIF orientation (0 when none).
    static bool GetAttachmentBody(const HDBMailAttachment& attachment, std::string& out);
    static int GetAttachmentExifOrientation(const HDBMailAttachment& attachment);
    // The whole source, in CRLF form.
    bool GetSource(std::string& out);

private:
    static void CollectAttachments(MimeEntity* entity, std::vector<HDBMailAttachment>& out);

    MimeEntity m_owned;
};
