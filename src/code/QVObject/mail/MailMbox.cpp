// Mbox import and export (see MailMbox.h) over the mboxrd reader and writer.
#include "QVObject/mail/MailMbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "QVObject/common/HFolder.h"
#include "QVObject/common/OffsetItem.h"
#include "QVObject/mail/HMail.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/MailReceiveLock.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/mailformat/HMbox.h"
#include "QVObject/mailformat/MailDate.h"
#include "QVObject/mailformat/MimeEntity.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/NoCaseText.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr int kServerError = 101;
constexpr int kOtherUsersData = 10103;
constexpr int kNoMapOrMail = 502;
constexpr int kOverUserLimit = 14706;
constexpr int kEmptyMbox = 11131;

// The entity of one raw message, freed on every way out.
struct RawEntity : MimeEntity {
    RawEntity(const char* raw, size_t length)
    {
        Init();
        char* copy = static_cast<char*>(std::malloc(length + 1));
        if (!copy)
            HTHROW(HToolsException, 2);
        if (length)
            std::memcpy(copy, raw, length);
        copy[length] = '\0';
        AdoptText(copy, 0, static_cast<uint32_t>(length), 0);
    }
    ~RawEntity() { Free(); }
    RawEntity(const RawEntity&) = delete;
    RawEntity& operator=(const RawEntity&) = delete;

    // The header value as repaired UTF-8; empty when missing.
    HBasicString<> Read(const char* name, bool raw)
    {
        HByteBuffer value;
        const bool found = raw ? GetRawHeader(name, value, nullptr) : GetHeader(name, value, nullptr);
        HBasicString<> out(found && value.data ? value.Text() : "", found ? value.length : 0);
        out.RepairUTF8();
        return out;
    }
};

// The texts written by one import, removed again unless the import ends
// well: their renames were queued for a commit that will not come.
class WrittenTexts {
public:
    ~WrittenTexts()
    {
        if (!m_kept) {
            for (const std::string& path : m_paths)
                unlink(path.c_str());
        }
    }
    void Add(const std::string& path) { m_paths.push_back(path); }
    void Keep() { m_kept = true; }

private:
    std::vector<std::string> m_paths;
    bool m_kept = false;
};

// The login user, when userID names him (0 does too).
uint32_t OwnUser(uint32_t userID)
{
    const uint32_t self = RequireMailLogin()->GetID();
    if (userID != 0 && userID != self)
        HTHROW(HServerException, kOtherUsersData);
    return self;
}

HValue IntegerValue(int32_t value)
{
    HValue result;
    return result.SetInt(value);
}

int32_t MailDateOf(RawEntity& entity)
{
    HBasicString<> date = entity.Read("Date", false);
    time_t parsed = 0;
    if (!date.IsEmpty() && ParseMailDate(&parsed, date))
        return static_cast<int32_t>(parsed);
    return GetGeneralSystem()->GetRequestTime();
}

HBasicString<> StoredTextPath(uint32_t userID, uint32_t mailID)
{
    HBasicString<> path;
    if (!MakeFilePath(path, "Personal", userID, mailID))
        HTHROW(HServerException, kServerError);
    return path;
}

// Writes the text beside its final place under a name of its own (O_EXCL)
// and queues the rename; the temporary path.
std::string WriteTextForCommit(const HBasicString<>& finalPath, const char* raw, size_t length)
{
    HBasicString<> folder(finalPath.GetText(), finalPath.ReverseFindChar('/'));
    if (!CreateDirectoryPath(folder.GetText(), true))
        HTHROW(HServerException, kServerError);
    std::string temporary = std::string(finalPath.GetText()) + ".importXXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        HTHROW(HServerException, kServerError);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = write(fd, raw + done, length - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    const bool written = done == length && fsync(fd) == 0;
    if (close(fd) != 0 || !written) {
        unlink(temporary.c_str());
        HTHROW(HServerException, kServerError);
    }
    GetGeneralSystem()->GetFileActions().QueueFileMove(temporary.c_str(), finalPath.GetText(), false);
    return temporary;
}

void SetHeaderProperties(HMail& mail, RawEntity& entity)
{
    struct HeaderProperty {
        const char* property;
        const char* header;
        bool raw;
    };
    static constexpr HeaderProperty kProperties[] = {
        {"Subject", "Subject", false}, {"From", "From", false},         {"To", "To", false},
        {"Cc", "Cc", false},           {"Organization", "Organization", false},
        {"ToRaw", "To", true},         {"CcRaw", "Cc", true},           {"MessageId", "Message-Id", false},
        {"Date", "Date", false},       {"CT", "Content-Type", false},   {"ReplyTo", "Reply-To", false},
    };
    for (const HeaderProperty& entry : kProperties) {
        const HBasicString<> value = entity.Read(entry.header, entry.raw);
        if (!value.IsEmpty())
            mail.SetProperty(entry.property, value);
    }
}

uint32_t StoreRawMail(uint32_t userID, uint32_t accountID, HFolder* folder, const char* raw, size_t length,
                      WrittenTexts& written)
{
    const int32_t limit = GetUserMailLimit(userID);
    if (!IsUserWithinMailLimit(static_cast<uint32_t>(limit < 0 ? 0 : limit), length)) {
        SetRequestParameter("UserLimit", IntegerValue(limit));
        HTHROW(HQVException, kOverUserLimit);
    }
    RawEntity entity(raw, length);
    const int32_t stamp = MailDateOf(entity);
    auto* mail = dynamic_cast<HMail*>(
        CreateMailElement(GetMailElementMap(), "Mail", stamp, stamp, HMail::kClassName, false));
    if (!mail)
        HTHROW(HServerException, kNoMapOrMail);
    written.Add(WriteTextForCommit(StoredTextPath(userID, mail->GetID()), raw, length));

    HValue value;
    mail->SetProperty("TimeStamp", value.SetTimeStamp(stamp));
    SetHeaderProperties(*mail, entity);
    mail->SetProperty("MailAccountID", value.SetInt(static_cast<int32_t>(accountID)));
    mail->SetProperty("RTime", value.SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
    mail->SetProperty("Size", value.SetInt(static_cast<int32_t>(length)));
    mail->SetProperty("Read", value.SetInt(1));
    mail->TakeEntityFlags(&entity);
    mail->SetCharSetFromCore(*mail);
    AddMailToFolder(mail, folder, false);
    AdjustMailSize(true, false, false, false, length);
    return mail->GetID();
}

bool IsOverLimit(const HServerException& error)
{
    return dynamic_cast<const HQVException*>(&error) && error.GetCode() == kOverUserLimit;
}

struct ExportedMail {
    uint32_t id;
    std::string from;
    time_t stamp;
};

}  // namespace

std::string GetUploadedMboxPath(uint32_t userID)
{
    return std::string(GetGeneralSystem()->GetFileDirectory()) + "/Mail/" + std::to_string(userID) + ".mbox";
}

uint32_t ImportRawMail(uint32_t userID, uint32_t accountID, HFolder* folder, const char* raw, size_t length)
{
    const uint32_t self = OwnUser(userID);
    WrittenTexts written;
    const uint32_t id = StoreRawMail(self, accountID, folder, raw, length, written);
    written.Keep();
    return id;
}

int32_t ImportMbox(uint32_t userID, uint32_t accountID, const HValue& folderValue)
{
    const uint32_t self = OwnUser(userID);
    HFolder* folder = ResolveMailFolderObject(folderValue);
    if (!folder)
        return 0;
    const HReceiveLock lock = OpenReceiveLock("Personal", self, 0);
    const std::string upload = GetUploadedMboxPath(self);
    FILE* file = std::fopen(upload.c_str(), "rb");
    if (!file)
        HTHROW(HMailException, kEmptyMbox);
    WrittenTexts written;
    int32_t stored = 0, place = 0;
    std::string refused;
    try {
        int state = 0;
        MboxBytes message;
        while (ReadMboxMessage(file, state, message)) {
            ++place;
            CheckMailElementCount();
            try {
                StoreRawMail(self, accountID, folder, message.GetText(), static_cast<size_t>(message.GetLength()),
                             written);
                ++stored;
            } catch (const HServerException& error) {
                if (!IsOverLimit(error))
                    throw;
                refused += (refused.empty() ? "" : ",") + std::to_string(place);
            }
        }
    } catch (...) {
        std::fclose(file);
        throw;
    }
    std::fclose(file);
    if (place == 0) {
        // Nothing can be lost: the file held no message.
        unlink(upload.c_str());
        HTHROW(HMailException, kEmptyMbox);
    }
    if (!refused.empty()) {
        HValue text;
        SetRequestParameter("RefusedMails", text.SetString(refused.c_str()));
    }
    GetGeneralSystem()->GetFileActions().QueueFileRemove(upload.c_str());
    written.Keep();
    return stored;
}

void ExportFolderMbox(uint32_t userID, HFolder* folder, FILE* out, const std::function<void()>& beforeWriting)
{
    const uint32_t self = OwnUser(userID);
    // A folder that never held a mail has no list yet: nothing to write.
    HObject* list = folder->GetRelation("Elements", RELATION_MAP, nullptr);
    auto* elements = dynamic_cast<HMyFolderRelation*>(list);
    if (list && !elements)
        HTHROW(HServerException, kServerError);
    std::vector<ExportedMail> mails;
    auto collect = [&](HPersist* element) {
        if (!element)
            HTHROW(HServerException, kServerError);
        if (!IsMailElement(element))
            return;
        const char* from = element->GetProperty("From")->GetText();
        mails.push_back({element->GetID(), from ? from : "", element->GetProperty("TimeStamp")->GetTimeStamp()});
    };
    if (elements)
        WalkMailsAscending(elements, true, collect);
    // The writing may take long; the user's other requests go on meanwhile.
    if (GetMailStoreHooks().releaseStores)
        GetMailStoreHooks().releaseStores();
    if (beforeWriting)
        beforeWriting();
    for (const ExportedMail& mail : mails)
        WriteMboxEntryTo(out, StoredTextPath(self, mail.id).GetText(), mail.from.c_str(), mail.stamp);
}
