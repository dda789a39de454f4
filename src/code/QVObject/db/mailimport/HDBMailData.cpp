// A received mail as the value editors read it (see HDBMailData.h).
#include "QVObject/db/mailimport/HDBMailData.h"

#include <strings.h>

#include <ctime>

#include "QVObject/mailformat/MailDate.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringArray.h"

namespace {

constexpr int kNoMemory = 2;

std::string BufferText(const ByteBuffer& buffer)
{
    return buffer.length ? std::string(reinterpret_cast<const char*>(buffer.data), buffer.length) : std::string();
}

// The attachment name a part gives, blanks and tabs as "_"; empty when the
// part names no file.
HBasicString<> FileNameOf(MimeEntity* entity)
{
    HMailCore part(entity);
    part.ResolveFileName();
    if (part.originalFileName.IsEmpty())
        return HBasicString<>();
    return part.fileName;
}

} // namespace

HDBMailData::HDBMailData(const char* text, uint32_t length)
{
    m_owned.Init();
    // The entity reads a zero-terminated text; an empty mail is one blank line.
    if (!m_owned.SetText(length ? text : "\r\n", length ? length : 2, 0))
        HTHROW(HToolsException, kNoMemory);
    m_entity = &m_owned;
}

HDBMailData::~HDBMailData()
{
    m_owned.Free();
}

bool HDBMailData::GetHeader(const char* name, HBasicString<>& out)
{
    HByteBuffer value;
    if (!m_entity->GetHeader(name, value, nullptr))
        return false;
    out = HBasicString<>(BufferText(value).c_str());
    out.RepairUTF8();
    return true;
}

bool HDBMailData::GetDate(HDateTime& out)
{
    HBasicString<> text;
    if (!GetHeader("Date", text) || text.IsEmpty())
        return false;
    time_t stamp = 0;
    if (!ParseMailDate(&stamp, text))
        return false;
    HDateTime local;
    if (!local.SetTimeT(static_cast<int32_t>(stamp)) || !local.IsValid())
        return false;
    out = local;
    return true;
}

HBasicString<> HDBMailData::GetText()
{
    MailBodyAccumulator plain;
    MailBodyAccumulator html;
    HStringArray bodyParts;
    CollectBodies(plain, html, "", bodyParts);
    HBasicString<> text(BufferText(plain.body).c_str());
    text.RepairUTF8();
    return text;
}

std::vector<HDBMailAttachment> HDBMailData::GetAttachments()
{
    std::vector<HDBMailAttachment> attachments;
    if (m_entity->GetParts() == 0) {
        Classify();
        if (strcasecmp(mimeType.GetText(), "text/plain") == 0)
            return attachments;
        if (HBasicString<> name = FileNameOf(m_entity); !name.IsEmpty())
            attachments.push_back({m_entity, name});
        return attachments;
    }
    CollectAttachments(m_entity, attachments);
    return attachments;
}

void HDBMailData::CollectAttachments(MimeEntity* entity, std::vector<HDBMailAttachment>& out)
{
    // A part that holds parts of its own (mixed, alternative, related, the
    // signed content of multipart/signed) is walked into; the reader stops
    // the nesting at its own limit.
    const uint32_t count = entity->GetParts();
    for (uint32_t i = 0; i < count; ++i) {
        MimeEntity* part = nullptr;
        if (!entity->GetPart(i, &part) || !part)
            continue;
        if (part->GetParts() > 0)
            CollectAttachments(part, out);
        else if (HBasicString<> name = FileNameOf(part); !name.IsEmpty())
            out.push_back({part, name});
    }
}

bool HDBMailData::GetAttachmentBody(const HDBMailAttachment& attachment, std::string& out)
{
    HByteBuffer body;
    if (!attachment.entity || !attachment.entity->GetBody(body, false, nullptr))
        return false;
    out = BufferText(body);
    return true;
}

int HDBMailData::GetAttachmentExifOrientation(const HDBMailAttachment& attachment)
{
    HMailCore part(attachment.entity);
    return part.GetExifOrientation();
}

bool HDBMailData::GetSource(std::string& out)
{
    HByteBuffer raw;
    if (!m_entity->AppendRawText(raw))
        return false;
    out = BufferText(raw);
    return true;
}
