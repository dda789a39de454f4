// HMailCore: what every object standing for a MIME entity carries (the
// stored mail, the script part object, the mail import of the database
// application). It sorts the entity into one of fourteen kinds by its
// Content-Type, keeps the parsed type strings, Content-ID, Content-Disposition
// and file name, and answers the body questions of the pages: the body of a
// kind, its size, the plain and HTML bodies of a whole message. The entity is
// borrowed; classification runs once, bodies are decoded on demand and never
// cached.
#pragma once

#include <cstdint>

#include "QVObject/mailformat/MimeEntity.h"
#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/HStringArray.h"

enum MailPartKind : int32_t {
    kMailTextPlain = 0,
    kMailTextHtml = 1,
    kMailAlternative = 2,
    kMailRelated = 3,
    kMailMultipart = 4,
    kMailApplication = 5,
    kMailImageGif = 6,
    kMailImageJpeg = 7,
    kMailImagePjpeg = 8,
    kMailImagePng = 9,
    kMailVCard = 10,
    kMailPartial = 11,
    kMailOther = 12,
    kMailUnknown = 13,
};

// The name of a kind ("text/plain" ... "unknown"); "unknown" outside 0-13.
const char* GetMailPartKindName(int32_t kind);
// The kind of the first name of kinds 0-11 found in type; 12 when none.
int32_t GetMailPartKindOfType(const char* type);

// An attachment name from a mail as it may reach a file, a download or a new
// mail: control characters (CR and LF among them) and both path separators
// as "_", every run of dots as one dot; empty when nothing but a dot is left.
HBasicString<> CleanAttachmentName(const HBasicString<>& name);

// What CollectBodies fills for one body kind.
struct MailBodyAccumulator {
    int32_t taken = 0;        // 1 once the body of this kind is settled
    HByteBuffer body;
    HBasicString<> partNumber;  // the part that gave the HTML body
};

class HMailCore {
public:
    // Nesting below which CollectBodies and the body lookup walk: deeper
    // parts are not looked at, so hostile nesting costs bounded memory.
    static constexpr int kMaxDepth = 10;

    explicit HMailCore(MimeEntity* entity = nullptr) : m_entity(entity) {}
    virtual ~HMailCore() = default;

    // The entity to classify; a stored mail loads its source here.
    virtual MimeEntity* GetEntity() { return m_entity; }

    // Classifies once; 0 when no entity can be had (kind stays "unknown").
    int Classify();
    // The transfer-decoded body of the first part of the kind, appended.
    void GetBodyOfKind(int32_t kind, ByteBuffer& out);
    void GetBody(const char* type, ByteBuffer& out);
    uint32_t GetBodySizeOfKind(int32_t kind);
    uint32_t GetBodySize(const char* type);
    // Fills the plain and HTML bodies (converted to UTF-8, charset overriding
    // the declared ones when not empty) from the part tree and appends the
    // number of every part that went into them; 1 when a body was found.
    int CollectBodies(MailBodyAccumulator& plain, MailBodyAccumulator& html, const char* charset,
                      HStringArray& bodyParts);
    void ResolveFileName();
    int GetExifOrientation();
    void TakeEntityFlags(MimeEntity* entity);
    void MergeFlags(const HMailCore& sub);
    // Writes the body to the response (standard output) in chunks of 4096.
    static void WriteBody(const ByteBuffer& body);

    int32_t GetKind() const { return m_kind; }
    MimeEntity* GetEntityField() const { return m_entity; }

    HBasicString<> contentType;
    HBasicString<> mimeType;
    HBasicString<> mainType;
    HBasicString<> subType;
    HBasicString<> originalFileName;
    HBasicString<> fileName;
    HBasicString<> charset;
    HBasicString<> contentId;
    HBasicString<> contentDisposition;
    int32_t convertFailure = 0;

protected:
    // The leaf whose body answers for kind (sizeWalk: the walk of the size
    // question, which also enters related parts); false when there is none
    // within kMaxDepth levels.
    bool FindLeafOfKind(int32_t kind, bool sizeWalk, MimeEntity** leaf, int depth = 0);

    MimeEntity* m_entity;
    int32_t m_kind = -1;

private:
    bool ReadHeader(const char* name, HBasicString<>& out);
    void Collect(MailBodyAccumulator& plain, MailBodyAccumulator& html, const char* charset, HStringArray& bodyParts,
                int depth, const HBasicString<>& partNumber, bool inAlternative);
};
