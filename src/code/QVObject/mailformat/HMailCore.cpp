// HMailCore: classification by Content-Type prefix, and walks over the part
// tree in which each child is looked at through a temporary core, so that
// the rules of which child counts live in one place.
#include "QVObject/mailformat/HMailCore.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>

#include "TXTools/process/HPageOutput.h"
#include "TXTools/strings/HRegex.h"
#include "TXTools/formats/JpegBuffer.h"
#include "script/TextEscapes.h"

namespace {

constexpr const char* kKindNames[] = {
    "text/plain", "text/html", "multipart/alternative", "multipart/related", "multipart", "application",
    "image/gif",  "image/jpeg", "image/pjpeg", "image/png", "text/x-vcard", "message/partial",
    "other",      "unknown",
};
constexpr int32_t kNamedKinds = 12;  // kinds 0-11 are looked for in types
constexpr size_t kWriteChunk = 4096;

bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

HBasicString<> TrimmedAscii(const char* begin, const char* end)
{
    while (begin < end && IsAsciiSpace(*begin)) {
        ++begin;
    }
    while (end > begin && IsAsciiSpace(end[-1])) {
        --end;
    }
    return HBasicString<>(begin, static_cast<int>(end - begin));
}

// Part numbers on the first chain: "" or made only of ".0".
bool IsFirstChain(const HBasicString<>& partNumber)
{
    if (partNumber.IsEmpty()) {
        return true;
    }
    static HRegex firstChain("^(.0)+$", false, false, false);
    return firstChain.Search(partNumber.GetText(), nullptr, nullptr, nullptr) == 1;
}

HBasicString<> ChildNumber(const HBasicString<>& parent, uint32_t index)
{
    HBasicString<> number;
    number.Format("%s.%lu", parent.GetText(), static_cast<unsigned long>(index));
    return number;
}

}  // namespace

HBasicString<> CleanAttachmentName(const HBasicString<>& name)
{
    HBasicString<> clean;
    SanitizeFileName(name, clean);
    clean.ReplaceChar('/', '_');
    clean.ReplaceChar('\\', '_');
    while (clean.Replace("..", ".") > 0) {
    }
    return strcmp(clean.GetText(), ".") == 0 ? HBasicString<>() : clean;
}

const char* GetMailPartKindName(int32_t kind)
{
    return kind >= 0 && kind <= kMailUnknown ? kKindNames[kind] : kKindNames[kMailUnknown];
}

int32_t GetMailPartKindOfType(const char* type)
{
    for (int32_t kind = 0; type != nullptr && kind < kNamedKinds; ++kind) {
        if (strstr(type, kKindNames[kind]) != nullptr) {
            return kind;
        }
    }
    return kMailOther;
}

bool HMailCore::ReadHeader(const char* name, HBasicString<>& out)
{
    HByteBuffer value;
    if (!m_entity->GetHeader(name, value, nullptr)) {
        return false;
    }
    out = HBasicString<>(value.data != nullptr ? value.Text() : "", static_cast<int>(value.length));
    out.RepairUTF8();
    return true;
}

int HMailCore::Classify()
{
    if (m_kind >= 0) {
        return m_kind == kMailUnknown && m_entity == nullptr ? 0 : 1;
    }
    m_kind = kMailUnknown;
    if (m_entity == nullptr) {
        m_entity = GetEntity();
        if (m_entity == nullptr) {
            return 0;
        }
    }
    HBasicString<> value;
    if (!ReadHeader("Content-Type", value)) {
        m_kind = kMailTextPlain;
        contentType = "text/plain";
        mimeType = "text/plain";
        mainType = "text";
        subType = "plain";
        return 1;
    }
    TakeEntityFlags(m_entity);
    contentType = value;
    if (ReadHeader("Content-ID:", value)) {
        contentId = TrimmedAscii(value.GetText(), value.GetText() + value.GetLength());
        if (contentId.GetLength() > 0 && contentId.GetText()[0] == '<') {
            contentId = contentId.GetLength() >= 2 ? HBasicString<>(contentId.GetText() + 1, contentId.GetLength() - 2)
                                                   : HBasicString<>();
        }
    }
    if (ReadHeader("Content-Disposition:", value)) {
        contentDisposition = TrimmedAscii(value.GetText(), value.GetText() + value.GetLength());
    }
    const char* type = contentType.GetText();
    const char* semicolon = strchr(type, ';');
    mimeType = TrimmedAscii(type, semicolon != nullptr ? semicolon : type + contentType.GetLength());
    int slash = mimeType.FindChar('/');
    mainType = slash < 0 ? mimeType : mimeType.Left(slash);
    subType = slash < 0 ? HBasicString<>() : mimeType.Mid(slash + 1);
    for (int32_t kind = 0; kind < kNamedKinds; ++kind) {
        if (strncasecmp(mimeType.GetText(), kKindNames[kind], strlen(kKindNames[kind])) == 0) {
            m_kind = kind;
            return 1;
        }
    }
    m_kind = strcasecmp(mimeType.GetText(), "text") == 0 ? kMailTextPlain : GetMailPartKindOfType(type);
    return 1;
}

// The entity itself when it is a leaf of that kind, else the first matching
// child as the walk rules say.
bool HMailCore::FindLeafOfKind(int32_t kind, bool sizeWalk, MimeEntity** leaf, int depth)
{
    if (depth > kMaxDepth || !Classify() || m_kind == kMailUnknown || m_entity == nullptr) {
        return false;
    }
    bool container = m_kind == kMailAlternative || m_kind == kMailMultipart || (sizeWalk && m_kind == kMailRelated);
    if (!container) {
        if (m_kind == kind && m_entity->GetParts() == 0) {
            *leaf = m_entity;
            return true;
        }
        return false;
    }
    uint32_t count = m_entity->GetParts();
    for (uint32_t i = 0; i < count; ++i) {
        MimeEntity* child = nullptr;
        if (!m_entity->GetPart(i, &child)) {
            break;
        }
        HMailCore childCore(child);
        childCore.Classify();
        int32_t childKind = childCore.GetKind();
        bool enters = childKind == kind || childKind == kMailAlternative ||
                      (sizeWalk && (childKind == kMailRelated || childKind == kMailMultipart));
        if (enters) {
            return childCore.FindLeafOfKind(kind, sizeWalk, leaf, depth + 1);
        }
        if (m_kind != kMailAlternative) {
            break;  // a multipart (or related) looks at its first child only
        }
    }
    return false;
}

void HMailCore::GetBodyOfKind(int32_t kind, ByteBuffer& out)
{
    MimeEntity* leaf = nullptr;
    if (FindLeafOfKind(kind, false, &leaf)) {
        leaf->GetBody(out, false, nullptr);
    }
}

void HMailCore::GetBody(const char* type, ByteBuffer& out)
{
    Classify();
    GetBodyOfKind(type == nullptr ? m_kind : GetMailPartKindOfType(type), out);
}

uint32_t HMailCore::GetBodySizeOfKind(int32_t kind)
{
    MimeEntity* leaf = nullptr;
    if (!FindLeafOfKind(kind, true, &leaf)) {
        return 0;
    }
    HByteBuffer body;
    return leaf->GetBody(body, false, nullptr) ? body.length : 0;
}

uint32_t HMailCore::GetBodySize(const char* type)
{
    Classify();
    return GetBodySizeOfKind(type == nullptr ? m_kind : GetMailPartKindOfType(type));
}

void HMailCore::TakeEntityFlags(MimeEntity* entity)
{
    if (entity == nullptr) {
        return;
    }
    if (entity->conversionFailure != 0) {
        convertFailure = 1;
    }
    if (!entity->detectedCharset.IsEmpty()) {
        charset = HBasicString<>(entity->detectedCharset.GetText(), entity->detectedCharset.GetLength());
    }
}

void HMailCore::MergeFlags(const HMailCore& sub)
{
    if (sub.convertFailure != 0) {
        convertFailure = 1;
    }
    if (!sub.charset.IsEmpty()) {
        charset = sub.charset;
    }
}

void HMailCore::Collect(MailBodyAccumulator& plain, MailBodyAccumulator& html, const char* overrideCharset,
                       HStringArray& bodyParts, int depth, const HBasicString<>& partNumber, bool inAlternative)
{
    if (depth > kMaxDepth || !Classify() || m_kind == kMailUnknown || m_entity == nullptr) {
        return;
    }
    if (m_kind == kMailAlternative || m_kind == kMailRelated || m_kind == kMailMultipart) {
        bool alternative = m_kind == kMailAlternative;
        if (alternative && !IsFirstChain(partNumber)) {
            return;
        }
        uint32_t count = m_entity->GetParts();
        for (uint32_t i = 0; i < count; ++i) {
            MimeEntity* child = nullptr;
            if (!m_entity->GetPart(i, &child)) {
                break;
            }
            HMailCore childCore(child);
            childCore.Classify();
            int32_t childKind = childCore.GetKind();
            if (childKind > kMailMultipart) {
                continue;
            }
            childCore.Collect(plain, html, overrideCharset, bodyParts, depth + 1, ChildNumber(partNumber, i),
                              alternative ? true : inAlternative);
            MergeFlags(childCore);
            if (alternative && childKind == kMailTextHtml) {
                html.body.Terminate();
                html.taken = 1;
            } else if (alternative && childKind == kMailTextPlain) {
                plain.body.Terminate();
                plain.taken = 1;
            }
        }
    } else if (m_kind == kMailTextPlain || m_kind == kMailTextHtml) {
        if (m_entity->GetParts() != 0) {
            return;
        }
        bool isHtml = m_kind == kMailTextHtml;
        MailBodyAccumulator& target = isHtml ? html : plain;
        const MailBodyAccumulator& other = isHtml ? plain : html;
        if ((!inAlternative && other.taken) || target.taken) {
            return;
        }
        if (!IsFirstChain(partNumber) && !inAlternative && (isHtml || !contentDisposition.IsEmpty())) {
            return;
        }
        if (!m_entity->GetBody(target.body, true, overrideCharset)) {
            return;
        }
        bodyParts.Append(partNumber.GetText(), partNumber.GetLength());
        TakeEntityFlags(m_entity);
        if (isHtml) {
            html.body.Terminate();
            html.taken = 1;
            html.partNumber = partNumber;
        }
    }
}

int HMailCore::CollectBodies(MailBodyAccumulator& plain, MailBodyAccumulator& html, const char* overrideCharset,
                             HStringArray& bodyParts)
{
    const char* usedCharset = overrideCharset != nullptr && *overrideCharset != '\0' ? overrideCharset : nullptr;
    Collect(plain, html, usedCharset, bodyParts, 0, HBasicString<>(), false);
    bool hadHtml = html.body.length > 0;
    if (hadHtml) {
        html.body.Terminate();
        html.taken = 1;
    }
    if (plain.body.length > 0) {
        plain.body.Terminate();
        plain.taken = 1;
        return 1;
    }
    return hadHtml ? 1 : 0;
}

void HMailCore::ResolveFileName()
{
    if (!fileName.IsEmpty() || !Classify() || m_entity == nullptr) {
        return;
    }
    HByteBuffer value;
    if (!m_entity->GetHeaderParameter("Content-Disposition", "filename", value, nullptr) || value.length == 0) {
        value.Clear();
        m_entity->GetHeaderParameter("Content-Type", "name", value, nullptr);
    }
    if (value.length == 0) {
        fileName = strcasecmp(mimeType.GetText(), "message/rfc822") == 0 ? "notitle.eml" : "notitle";
        return;
    }
    TakeEntityFlags(m_entity);
    HBasicString<> found(value.Text(), static_cast<int>(value.length));
    found.RepairUTF8();
    originalFileName = CleanAttachmentName(found);
    if (originalFileName.IsEmpty()) {
        fileName = "notitle";
        return;
    }
    fileName = originalFileName;
    fileName.ReplaceChar(' ', '_');
    fileName.ReplaceChar('\t', '_');
}

int HMailCore::GetExifOrientation()
{
    HByteBuffer body;
    GetBody(nullptr, body);
    if (body.length == 0) {
        return 0;
    }
    JpegBuffer jpeg{body.length, body.data};
    return jpeg.GetOrientation();
}

void HMailCore::WriteBody(const ByteBuffer& body)
{
    GetPageOutput().BeginBinaryOutput();
    fflush(stdout);
    size_t left = body.length;
    const unsigned char* p = body.data;
    while (left > 0) {
        size_t chunk = left < kWriteChunk ? left : kWriteChunk;
        ssize_t written = write(STDOUT_FILENO, p, chunk);
        if (written <= 0 || static_cast<size_t>(written) > left) {
            return;
        }
        p += written;
        left -= static_cast<size_t>(written);
    }
}
