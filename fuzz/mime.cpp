// Whole messages as they arrive from a mail server. Any bytes: the message is
// read and walked the way the mail views walk it, no multipart has more parts
// than allowed, the parts of an entity never hold more bytes than it does,
// and the walk stops at the nesting bound. The message saved with LF-only
// lines reads exactly like its CR LF form: the same headers, bodies and
// parts. Pieces of the input sent as base64 attachments of a nested
// multipart read back byte for byte, in order.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MailFuzzText.h"
#include "QVObject/mailformat/MimeEntity.h"

namespace {

void Walk(MimeEntity& entity, int depth)
{
    FUZZ_CHECK(depth <= MimeEntity::kMaxNesting);
    HByteBuffer body;
    entity.GetBody(body, true, nullptr);
    const uint32_t count = entity.GetParts();
    FUZZ_CHECK(count <= MimeEntity::kMaxParts);
    uint64_t partBytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        MimeEntity* child = nullptr;
        FUZZ_CHECK(entity.GetPart(i, &child) && child != nullptr);
        partBytes += child->length;
        if (depth < MimeEntity::kMaxNesting)
            Walk(*child, depth + 1);
    }
    FUZZ_CHECK(partBytes <= entity.length);
    FUZZ_CHECK(!entity.GetPart(count, nullptr));
}

// The headers the views read, the body and the parts, depth-first.
std::string Shape(MimeEntity& entity, int depth)
{
    std::string shape;
    for (const char* header : {"Subject", "Content-Type", "Content-Disposition"}) {
        HByteBuffer value;
        shape += entity.GetHeader(header, value, nullptr) ? BufferText(value) : "-";
        shape += '\0';
    }
    HByteBuffer body;
    entity.GetBody(body, false, nullptr);
    shape += BufferText(body) + '\0';
    const uint32_t count = depth < MimeEntity::kMaxNesting ? entity.GetParts() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        MimeEntity* child = nullptr;
        FUZZ_CHECK(entity.GetPart(i, &child));
        shape += "(" + Shape(*child, depth + 1) + ")";
    }
    return shape;
}

// The input without any CR before an LF (its LF form) and with one CR
// before every LF (its CR LF form): one message as two mail programs store
// it.
void CheckLineEndFormsReadAlike(const std::string& input)
{
    std::string lf;
    for (char c : input) {
        while (c == '\n' && !lf.empty() && lf.back() == '\r')
            lf.pop_back();
        lf += c;
    }
    std::string crlf;
    for (char c : lf) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    if (lf.empty())
        return;
    OwnedEntity lfEntity;
    OwnedEntity crlfEntity;
    FUZZ_CHECK(lfEntity.SetText(lf.data(), static_cast<uint32_t>(lf.size()), 257));
    FUZZ_CHECK(crlfEntity.SetText(crlf.data(), static_cast<uint32_t>(crlf.size()), 257));
    FUZZ_CHECK(Shape(lfEntity, 0) == Shape(crlfEntity, 0));
}

std::string Attachment(const std::string& bytes)
{
    return "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           Base64Lines(bytes);
}

// The pieces as attachments of a multipart/alternative inside a
// multipart/mixed, whose first part is the first piece.
void CheckAttachmentsReadBack(const std::vector<std::string>& pieces)
{
    std::string inner = "Content-Type: multipart/alternative; boundary=\"=_in\"\r\n\r\npreamble\r\n";
    for (size_t i = 1; i < pieces.size(); ++i)
        inner += "--=_in\r\n" + Attachment(pieces[i]);
    inner += "--=_in--\r\nepilogue\r\n";
    const std::string message = "From: a@example.jp\r\nContent-Type: multipart/mixed;\r\n boundary=\"=_out\"\r\n\r\n"
                                "--=_out\r\n" + Attachment(pieces[0]) + "--=_out\r\n" + inner + "--=_out--\r\n";
    OwnedEntity entity;
    FUZZ_CHECK(entity.SetText(message.data(), static_cast<uint32_t>(message.size()), 257));
    FUZZ_CHECK(entity.GetParts() == 2);
    MimeEntity* first = nullptr;
    MimeEntity* alternative = nullptr;
    FUZZ_CHECK(entity.GetPart(0, &first) && entity.GetPart(1, &alternative));
    HByteBuffer body;
    FUZZ_CHECK(first->GetBody(body, false, nullptr));
    FUZZ_CHECK(BufferText(body) == pieces[0]);
    FUZZ_CHECK(alternative->GetParts() == pieces.size() - 1);
    for (uint32_t i = 0; i + 1 < pieces.size(); ++i) {
        MimeEntity* part = nullptr;
        FUZZ_CHECK(alternative->GetPart(i, &part));
        body.Clear();
        FUZZ_CHECK(part->GetBody(body, false, nullptr));
        FUZZ_CHECK(BufferText(body) == pieces[i + 1]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadWholeMessage(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
    {
        OwnedEntity entity;
        if (size > 0 && entity.SetText(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), 257))
            Walk(entity, 0);
    }
    CheckLineEndFormsReadAlike(std::string(reinterpret_cast<const char*>(data), size));
    FuzzInput input(data, size);
    std::vector<std::string> pieces;
    while (input.Remaining() > 0 && pieces.size() < 20)
        pieces.push_back(input.TakePart());
    if (!pieces.empty())
        CheckAttachmentsReadBack(pieces);
    return 0;
}
