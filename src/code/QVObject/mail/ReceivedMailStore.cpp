// Storing a received mail: the message file's header block is read once
// into an entity, every property comes from it, and the file is never
// touched here: its removal or move is queued for after the commit, so a
// request that fails leaves the downloaded file where it was.
#include "QVObject/mail/ReceivedMailStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <climits>
#include <cstdint>
#include <ctime>

#include "QVObject/mail/HMail.h"
#include "QVObject/mail/HNotifyMail.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/mailformat/MailDate.h"
#include "QVObject/mailformat/MailHeaderBlock.h"
#include "QVObject/mailformat/MimeEntity.h"
#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "TXTools/strings/HStringArray.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

// The mode in which a recogniser is handed the header block of a received mail.
constexpr int32_t kHeaderBlockMode = 3;

// The entity of one message's header block, freed on every way out.
struct HeaderBlock : MimeEntity {
    HeaderBlock() { Init(); }
    ~HeaderBlock() { Free(); }
    HeaderBlock(const HeaderBlock&) = delete;
    HeaderBlock& operator=(const HeaderBlock&) = delete;

    // The header's value, decoded unless raw, as repaired UTF-8; false (out
    // empty) when the header is missing. With position, repeated headers are
    // walked in order.
    bool Read(const char* name, HBasicString<>& out, bool raw = false, uint32_t* position = nullptr)
    {
        HByteBuffer value;
        bool found = raw ? GetRawHeader(name, value, position) : GetHeader(name, value, position);
        out = HBasicString<>(found && value.data != nullptr ? value.Text() : "", found ? value.length : 0);
        out.RepairUTF8();
        return found;
    }
};

void ReadHeaderBlock(const char* messageFile, HeaderBlock& entity, bool wantBodyExcerpt)
{
    HFile file;
    if (!file.Open(messageFile, HFile::OpenRead)) {
        HTHROW(HServerException, 101);
    }
    if (!ReadMailHeaderBlock(file, entity, wantBodyExcerpt ? 1 : 0)) {
        HTHROW(HToolsException, 2);
    }
    file.Close();
}

// The instant of the Date header; the request time when it is missing or refused.
int32_t MailTimeStamp(HeaderBlock& entity)
{
    HBasicString<> date;
    time_t parsed = 0;
    if (entity.Read("Date", date) && ParseMailDate(&parsed, date)) {
        return static_cast<int32_t>(parsed);
    }
    return GetGeneralSystem()->GetRequestTime();
}

// Whether a mail of the same time stamp carries the same Message-Id, byte for byte.
bool IsStoredAlready(HMap& map, const HValue& stamp, const HBasicString<>& messageId)
{
    HCollection* sameStamp = InterfaceOf<HCollection>(map.Lookup(stamp));
    if (sameStamp == nullptr) {
        return false;
    }
    HValue wanted;
    wanted.SetString(messageId);
    for (HIterator* walk = sameStamp->GetIterator(); walk->HasNext();) {
        HObject* element = walk->GetNext();
        if (element != nullptr && *element->GetProperty("MessageId") == wanted) {
            return true;
        }
    }
    return false;
}

bool IsNotificationMail(HNotifyMail* recogniser, HeaderBlock& entity)
{
    return recogniser != nullptr &&
           recogniser->Recognise(entity.text, entity.length, entity.preview, entity.previewLength,
                                 GetGeneralSystem()->GetRequestTime(), kHeaderBlockMode) &&
           recogniser->IsForUser();
}

// folder/user/number below the file folder; HServerException 101 when the
// path cannot be made (or, with createFolders, its folders).
HBasicString<> StoredMailPath(const char* folder, const char* userIdText, uint32_t number, bool createFolders)
{
    HBasicString<> numberText;
    numberText.Format("%u", number);
    HStringArray parts;
    parts.Append(folder != nullptr ? folder : "", -1);
    parts.Append(userIdText != nullptr ? userIdText : "", -1);
    parts.Append(numberText.GetText(), numberText.GetLength());
    HBasicString<> path;
    if (!MakeFilePathFromParts(path, parts)) {
        HTHROW(HServerException, 101);
    }
    if (createFolders) {
        HBasicString<> folders(path.GetText(), path.ReverseFindChar('/'));
        if (!CreateDirectoryPath(folders.GetText(), true)) {
            HTHROW(HServerException, 101);
        }
    }
    return path;
}

// Whatever lies at target goes, then the message file takes its place.
void QueueMoveInto(const char* messageFile, const HBasicString<>& target)
{
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    actions.QueueFileRemove(target.GetText());
    actions.QueueFileMove(messageFile, target.GetText(), false);
}

// Creates the file empty unless it exists (O_EXCL): the claim that keeps a
// notification nobody has read yet from being overwritten. HServerException
// 101 when it can neither be made nor found.
bool ClaimFile(const HBasicString<>& path)
{
    const int fd = open(path.GetText(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    if (errno != EEXIST) {
        HTHROW(HServerException, 101);
    }
    return false;
}

void QueueNotificationMail(const char* messageFile, const char* userIdText)
{
    const int32_t number = ClaimNotifyMailID([userIdText](int32_t n) {
        return ClaimFile(StoredMailPath("NotifyMail", userIdText, static_cast<uint32_t>(n), true));
    });
    // one rename puts the mail in place of the empty claim
    GetGeneralSystem()->GetFileActions().QueueFileMove(
        messageFile, StoredMailPath("NotifyMail", userIdText, static_cast<uint32_t>(number), false).GetText(), false);
}

// The file's size in bytes, or size unchanged when it cannot be read.
void ReadFileSize(const char* path, int& size)
{
    struct stat status;
    if (stat(path, &status) == 0) {
        size = status.st_size > INT_MAX ? INT_MAX : static_cast<int>(status.st_size);
    }
}

void SetHeaderProperties(HMail& mail, HeaderBlock& entity, const HValue& stamp)
{
    struct HeaderProperty {
        const char* property;
        const char* header;
        bool raw;
    };
    static constexpr HeaderProperty kProperties[] = {
        {"Subject", "Subject", false},
        {"From", "From", false},
        {"To", "To", false},
        {"Cc", "Cc", false},
        {"ToRaw", "To", true},
        {"CcRaw", "Cc", true},
        {"MessageId", "Message-Id", false},
        {"Date", "Date", false},
        {"Organization", "Organization", false},
        {"CT", "Content-Type", false},
        {"ReplyTo", "Reply-To", false},
    };
    mail.SetProperty("TimeStamp", stamp);
    HBasicString<> value;
    for (const HeaderProperty& entry : kProperties) {
        if (entity.Read(entry.header, value, entry.raw) && !value.IsEmpty()) {
            mail.SetProperty(entry.property, value);
        }
    }
}

// Headers that a message may carry many times and filters test one by one.
bool IsRepeatedHeader(const char* name)
{
    return StrICmp(name, "Received") == 0 || StrNICmp(name, "Resent", 6) == 0;
}

// What the user's mail filters test: a repeated header as "<name>:<n>"
// with "<name>:Count", any other its first value (empty when missing).
void SetFilterHeaderProperties(HMail& mail, HeaderBlock& entity, const HStringList& names)
{
    HBasicString<> value;
    HBasicString<> property;
    for (HStringList::Node* node = names.GetHeadPosition(); node != nullptr;) {
        const char* name = names.GetNext(node).GetText();
        if (!IsRepeatedHeader(name)) {
            entity.Read(name, value);
            mail.SetProperty(name, value);
            continue;
        }
        uint32_t position = 0;
        long count = 0;
        while (entity.Read(name, value, false, &position)) {
            property.Format("%s:%ld", name, count++);
            mail.SetProperty(property.GetText(), value);
        }
        property.Format("%s:%s", name, "Count");
        mail.SetProperty(property.GetText(), static_cast<int>(count));
    }
}

}  // namespace

int StoreReceivedMail(HObject* elementMap, const char* messageFile, const char* storeFolder, const char* userIdText,
                      HValue& timeStamp, int& size, HMail*& mail, HStringList& filterHeaders, HNotifyMail* recogniser)
{
    HMap* map = InterfaceOf<HPersist>(elementMap) != nullptr ? InterfaceOf<HMap>(elementMap) : nullptr;
    if (map == nullptr) {
        HTHROW(HServerException, 502);
    }
    HeaderBlock entity;
    ReadHeaderBlock(messageFile, entity, recogniser != nullptr);
    timeStamp.SetTimeStamp(MailTimeStamp(entity));

    HBasicString<> messageId;
    if (entity.Read("Message-Id", messageId) && IsStoredAlready(*map, timeStamp, messageId)) {
        return kMailDuplicate;
    }
    if (IsNotificationMail(recogniser, entity)) {
        QueueNotificationMail(messageFile, userIdText);
        return kNotificationMail;
    }

    HMail* stored = dynamic_cast<HMail*>(CreateObjectByClassName(HMail::kClassName, elementMap));
    if (stored == nullptr) {
        HTHROW(HServerException, 101);
    }
    if (!map->Add(timeStamp, stored)) {
        HTHROW(HServerException, 502);
    }
    HBasicString<> target = StoredMailPath(storeFolder, userIdText, stored->GetID(), false);
    ReadFileSize(messageFile, size);
    QueueMoveInto(messageFile, target);

    SetHeaderProperties(*stored, entity, timeStamp);
    SetFilterHeaderProperties(*stored, entity, filterHeaders);
    stored->TakeEntityFlags(&entity);
    stored->SetCharSetFromCore(*stored);
    mail = stored;
    return kMailStored;
}
