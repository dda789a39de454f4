// Forwarded mail and its files (see MailForwardFiles.h). Draft files are
// written at once, not queued: a slot keeps its id when reused, so a file
// left by a request that did not commit is overwritten by the next use.
#include "QVObject/mail/MailForwardFiles.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PersonalRoot.h"
#include "QVObject/mail/HMail.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/mailformat/HMailPart.h"
#include "QVObject/mailformat/MimeEntity.h"
#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/charset/ByteEncodings.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "TXTools/files/HTempFile.h"
#include "TXTools/charset/MailTransferEncoding.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/model/HVector.h"
#include "objects/shell/ImageFiles.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"
#include "script/HHtmlSanitizer.h"
#include "script/TextEscapes.h"

namespace {

constexpr int kServerError = 101;
constexpr int kOutOfMemory = 2;
// HFile::Write takes a 32-bit count.
constexpr int64_t kWriteChunk = 1 << 30;

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

HBasicString<> Property(HObject* object, const char* name)
{
    return HBasicString<>(object->GetProperty(name)->GetString());
}

int32_t RequestTime()
{
    return GetGeneralSystem()->GetRequestTime();
}

// The time stamp as a Date header writes it, in the server's local time
// with the offset that held at that moment.
HBasicString<> LocalDateText(int32_t timeStamp)
{
    const time_t stamp = timeStamp;
    struct tm local = {};
    HBasicString<> text;
    if (localtime_r(&stamp, &local) == nullptr)
        return text;
    const long offset = local.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    text.Format("%s, %02d %s %04d %02d:%02d:%02d %c%02ld:%02ld", kWeekdays[local.tm_wday], local.tm_mday,
                kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

HBasicString<> QuoteHeaderBlock(HObject* mail)
{
    HBasicString<> date = Property(mail, "Date");
    if (date.IsEmpty())
        date = LocalDateText(mail->GetProperty("TimeStamp")->GetInt());
    HBasicString<> block("----- Original Message -----\r\n");
    const struct {
        const char* label;
        HBasicString<> value;
        bool onlyWhenSet;
    } lines[] = {{"Subject: ", Property(mail, "Subject"), false}, {"Date: ", date, false},
                 {"From: ", Property(mail, "From"), false}, {"To: ", Property(mail, "To"), false},
                 {"CC: ", Property(mail, "CC"), true}};
    for (const auto& line : lines) {
        if (line.onlyWhenSet && line.value.IsEmpty())
            continue;
        block.Append(line.label);
        block.Append(line.value);
        block.Append("\r\n");
    }
    return block;
}

// The escaped block with "<br>" before each line end.
HBasicString<> HtmlHeaderBlock(const HBasicString<>& block)
{
    HBasicString<> escaped;
    EscapeHtml(block, escaped);
    std::string text = escaped.GetText();
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 6))
        text.insert(at, "<br>");
    return HBasicString<>(text.c_str(), static_cast<int>(text.size()));
}

// The mail reads its raw message from the acting user's folder.
void LocateInActorsFolder(HObject* mail)
{
    if (auto* stored = dynamic_cast<HMail*>(mail))
        stored->SetPersonalOwner(std::to_string(LoginUserID()).c_str());
}

// The file of an entry of the user's area; with folders, the user's folder
// is made when missing. False when the path cannot be built or made.
bool StoredFilePath(uint32_t userID, uint32_t entryID, bool folders, HBasicString<>& path)
{
    if (folders) {
        HBasicString<> folder;
        if (!MakeFilePath(folder, "Personal", userID, 0) || !CreateDirectoryPath(folder.GetText(), true))
            return false;
    }
    return MakeFilePath(path, "Personal", userID, entryID) != 0;
}

// HFileException when a write fails.
void WriteAll(HFile& file, const char* bytes, int64_t length)
{
    for (int64_t done = 0; done < length;) {
        const int64_t count = std::min(length - done, kWriteChunk);
        file.Write(bytes + done, static_cast<int32_t>(count));
        done += count;
    }
    file.Close();
}

// Writes the bytes to path, replacing what was there; a file that could
// not be written whole is removed.
bool WriteBytes(const char* path, const char* bytes, int64_t length)
{
    HFile file;
    if (!file.Open(path, HFile::OpenWrite | HFile::OpenCreate | HFile::TypeBinary))
        return false;
    try {
        WriteAll(file, bytes, length);
    } catch (const HFileException&) {
        std::remove(path);
        return false;
    }
    return true;
}

bool WriteEntryFile(uint32_t userID, uint32_t entryID, bool folders, const char* bytes, int64_t length)
{
    HBasicString<> path;
    return StoredFilePath(userID, entryID, folders, path) && WriteBytes(path.GetText(), bytes, length);
}

HValue SizeValue(int64_t length)
{
    return HValue().SetInt(static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX)));
}

void SetFileEntry(HObject* entry, const char* fileName, int64_t length)
{
    entry->SetProperty("TimeStamp", HValue().SetTimeStamp(RequestTime()));
    entry->SetProperty("FileName", HValue().SetString(fileName));
    entry->SetProperty("Size", SizeValue(length));
}

void SetExifOrientation(HObject* entry, const char* path)
{
    if (const int orientation = GetJpegExifOrientation(path))
        entry->SetProperty("ExifOrientation", HValue().SetInt(orientation));
}

// Each attachment part with a body into a draft file of the actor.
class ForwardPartFiles : public HMail::MultiPartFunctor {
public:
    ForwardPartFiles(HVector& ids, uint32_t userID) : m_ids(ids), m_userID(userID) {}

    int operator()(HMailPart* part) override
    {
        MimeEntity* entity = part->GetEntity();
        HByteBuffer body;
        if (!entity || !entity->GetBody(body, false, nullptr) || body.length == 0)
            return 1;
        HObject* slot = GetDraftFileSlot();
        HBasicString<> path;
        if (!StoredFilePath(m_userID, slot->GetID(), false, path) || !WriteBytes(path.GetText(), body.Text(), body.length))
            return 1;
        SetFileEntry(slot, part->GetProperty("Name")->GetString(), body.length);
        SetExifOrientation(slot, path.GetText());
        m_ids.Add(HValue().SetInt(static_cast<int32_t>(slot->GetID())));
        return 1;
    }

private:
    HVector& m_ids;
    uint32_t m_userID;
};

}  // namespace

void MakeOriginalMessageQuote(HObject* mail, HBasicString<>& text, int32_t& html)
{
    LocateInActorsFolder(mail);
    const HBasicString<> block = QuoteHeaderBlock(mail);
    html = 0;
    const HBasicString<> htmlData = Property(mail, "HtmlData");
    if (!htmlData.IsEmpty()) {
        HHtmlSanitizer sanitizer;
        sanitizer.SetAllowExternalContent(true);
        if (sanitizer.Sanitize(htmlData.GetText())) {
            html = 1;
            text = HtmlHeaderBlock(block);
            text.Append(sanitizer.GetResult());
            return;
        }
    }
    text = block;
    text.Append(Property(mail, "Data"));
}

bool GetMailPartContentBase64(HMail* mail, int32_t n, HBasicString<>& out)
{
    if (!mail || n < 0)
        return false;
    LocateInActorsFolder(mail);
    HMailPart* part = mail->FindLeafPart(n);
    MimeEntity* entity = part ? part->GetEntity() : nullptr;
    HByteBuffer body;
    if (!entity || !entity->GetBody(body, false, nullptr))
        return false;
    std::string encoded((static_cast<size_t>(body.length) + 2) / 3 * 4, '\0');
    encoded.resize(Base64EncodeInto(encoded.data(), reinterpret_cast<const unsigned char*>(body.Text()),
                                    static_cast<size_t>(body.length), true));
    out = HBasicString<>(encoded.c_str(), static_cast<int>(encoded.size()));
    return true;
}

HObject* GetMailForwardFiles(uint32_t elementID, bool skipInline)
{
    auto* mail = dynamic_cast<HMail*>(FindMailElement(elementID));
    if (!mail || !IsMailElement(mail))
        return nullptr;
    HObject* list = GetChildObject(GetPersonalMailObject(), "ForwardFileIDs", IFACE_VECTOR, "Items");
    LocateInActorsFolder(mail);
    HMailLogic::GetForwardFiles(mail, skipInline, list);
    return list;
}

void HMailLogic::GetForwardFiles(HMail* mail, bool skipInline, HObject* list)
{
    HVector* ids = InterfaceOf<HVector>(list);
    if (!ids)
        HTHROW(HServerException, kServerError);
    ids->RemoveAll();
    ForwardPartFiles files(*ids, RequireLoginUserID());
    mail->WalkParts(files, skipInline, true);
}

HObject* GetDraftFileSlot()
{
    RequireMailLogin();
    return HPersonalLogic::GetDraftFileSlot();
}

uint32_t AddDraftFileFromData(uint32_t userID, const char* bytes, int64_t length, const char* fileName)
{
    const uint32_t actor = RequireMailSelf(userID);
    if (!bytes || length <= 0)
        return 0;
    HObject* slot = GetDraftFileSlot();
    if (!WriteEntryFile(actor, slot->GetID(), true, bytes, length))
        return 0;
    SetFileEntry(slot, fileName, length);
    return slot->GetID();
}

bool AddFileEntryFromData(uint32_t userID, HObject* list, const char* bytes, int64_t length, const char* fileName)
{
    const uint32_t actor = RequireMailSelf(userID);
    HCollection* files = InterfaceOf<HCollection>(list);
    if (!files || !bytes || length <= 0)
        return false;
    HPersist* entry = CreateObjectByClassName("Object", list);
    if (!entry || !files->AddTail(entry))
        return false;
    SetFileEntry(entry, fileName, length);
    return WriteEntryFile(actor, entry->GetID(), true, bytes, length);
}

HObject* AddDraftFileFromUpload(HUploadedFile& upload, uint32_t userID)
{
    const uint32_t actor = RequireMailSelf(userID);
    HObject* slot = GetDraftFileSlot();
    HBasicString<> path;
    if (!MakeFilePath(path, "Personal", actor, slot->GetID()) ||
        !GetGeneralSystem()->GetFileActions().QueueUploadSave(&upload, path.GetText()))
        HTHROW(HServerException, kServerError);
    SetFileEntry(slot, upload.GetFileName(), upload.GetSize());
    SetExifOrientation(slot, upload.GetTemporaryPath());
    return slot;
}

bool IsBase64Text(const char* text, size_t length)
{
    if (!text)
        return false;
    size_t digits = 0;
    size_t padding = 0;
    for (size_t at = 0; at < length; ++at) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            if (++padding > 2)
                return false;
        } else if (padding > 0 || Base64DigitValue(c) < 0) {
            return false;
        } else {
            ++digits;
        }
    }
    return (digits + padding) % 4 == 0;
}

HObject* AddDraftFileFromBase64(const char* text, const char* fileName, const char* contentType,
                                HMailUploadList& uploads, uint32_t userID)
{
    const uint32_t actor = RequireMailSelf(userID);
    const size_t length = text ? std::strlen(text) : 0;
    if (length > UINT32_MAX || !IsBase64Text(text, length))
        return nullptr;
    HByteBuffer bytes;
    Base64Decode(bytes, text, static_cast<uint32_t>(length));
    if (bytes.error != ByteBuffer::NoError)
        HTHROW(HToolsException, kOutOfMemory);

    const char* folder = uploads.GetTemporaryFolder();
    if (!folder || !CreateDirectoryPath(folder, true))
        HTHROW(HFileException, HFileException::badPath);
    HTempFile file;
    HFileException error;
    if (!file.Open(folder, 0, &error))
        HTHROW(HFileException, error.GetCause());
    const std::string path = file.GetFilePath().GetText();
    try {
        WriteAll(file, bytes.Text(), bytes.length);
    } catch (...) {
        std::remove(path.c_str());
        throw;
    }
    HUploadedFile* upload = uploads.AddFile(contentType, path.c_str(), fileName);
    if (!upload) {
        std::remove(path.c_str());
        HTHROW(HServerException, kServerError);
    }
    return AddDraftFileFromUpload(*upload, actor);
}
