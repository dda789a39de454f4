// Drafts, their files and size, signatures in replies and the address
// history (see MailDrafts.h).
#include "QVObject/mail/MailDrafts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "QVObject/common/AttachedFiles.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/common/TextLines.h"
#include "QVObject/mail/HMail.h"
#include "QVObject/mail/HMailCabinetHooks.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailCompose.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/MailForwardFiles.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/mailformat/HMailPart.h"
#include "QVObject/mailformat/MailAddressEncode.h"
#include "QVObject/mailformat/MailDate.h"
#include "QVObject/mailformat/MailVCalendar.h"
#include "QVObject/mailformat/MimeEntity.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/values/HValue.h"
#include "TXTools/charset/MailTransferEncoding.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"
#include "script/HtmlToText.h"
#include "script/ScriptObjectSupport.h"
#include "script/TextEscapes.h"

namespace {

// The exception class is chosen at each throw: the missing hidden folder goes out as
// HToolsException, the two size limits as HQVException and the other codes as HServerException.
constexpr int kBadRequest = 101;
constexpr int kNotFound = 501;
constexpr int kOtherUsersData = 10103;
constexpr int kNoHiddenFolder = 2;
constexpr int kCannotMake = 502;
constexpr int kMailLimitExceeded = 14706;
constexpr int kDraftTooLarge = 14906;
constexpr int32_t kInputHistorySize = 50;

// These are rewritten from the request on every save, unlike the quoted text, which
// SetDraftFromArgs keeps once it is stored.
constexpr const char* kDraftFields[] = {"To",     "CC",          "BCC",          "Signature",
                                        "SigID",  "MailIconOID", "MailIconType", "MailAccountID"};
// An uploaded draft file keeps its object, without these, once it is moved.
constexpr const char* kUploadFields[] = {"FileName", "Size", "TimeStamp", "ExifOrientation"};

// Null when the child cannot be had or is not an HValues list, so callers test the result before
// they use it.
HValues* FileIDList(HObject* draft)
{
    return dynamic_cast<HValues*>(GetChildObject(draft, "FileIDs", IFACE_VECTOR, HValues::kClassName));
}

// The user's uploaded draft files among the ids, in their order; other ids
// name nothing of the user's and are passed over.
std::vector<HObject*> UploadedDraftFiles(const std::vector<uint32_t>& ids)
{
    std::vector<HObject*> files;
    HContainerList* drafts = FindDraftFiles();
    for (uint32_t id : ids) {
        if (HObject* file = drafts ? drafts->GetByID(id) : nullptr)
            files.push_back(file);
    }
    return files;
}

int64_t UploadedBytes(const std::vector<HObject*>& files)
{
    // A negative size counts as 0, so one file whose size cannot be told does not lower the total
    // of the others.
    int64_t bytes = 0;
    for (HObject* file : files)
        bytes += std::max<int64_t>(DraftFileSize(file->GetID()), 0);
    return bytes;
}

// An unbound hook gives 0, the same answer as a user without a hidden folder. RequireHiddenFolder
// turns that 0 into an exception, while RemoveDraftFiles takes it as nothing to do.
uint32_t HiddenFolder(bool create)
{
    auto* get = GetMailCabinetHooks().getHiddenFolder;
    return get ? get(LoginUserID(), create) : 0;
}

uint32_t RequireHiddenFolder()
{
    const uint32_t folder = HiddenFolder(true);
    if (!folder)
        HTHROW(HToolsException, kNoHiddenFolder);
    return folder;
}

// With the hook unbound every file counts as removed, so ComputeDraftSize then adds no cabinet
// bytes.
bool IsCabinetFileRemoved(uint32_t fileID)
{
    auto* removed = GetMailCabinetHooks().isFileRemoved;
    return !removed || removed(fileID);
}

int64_t CabinetFileSize(uint32_t fileID)
{
    auto* size = GetMailCabinetHooks().getFileSize;
    return size ? size(fileID) : 0;
}

// The text through the user's automatic line breaking.
HBasicString<> AutoBroken(const HBasicString<>& text)
{
    HBasicString<> out;
    ApplyAutoNewLine(GetPersonalMailObject(), text, out);
    return out;
}

HTarget* RequireDraft(uint32_t elementID)
{
    // The user's own element map is asked first. An element found there that is no draft ends in
    // 501. Only an id missing from the map is looked up in the store, where a draft gives 10103
    // and everything else 501.
    HTarget* draft = FindMailElement(elementID);
    if (draft && IsMailNoteElement(draft))
        return draft;
    // A draft the store holds outside the user's element map is not the user's.
    if (!draft && IsMailNoteElement(LoadMyFolderElement(GetMailElementMap(), elementID)))
        HTHROW(HServerException, kOtherUsersData);
    HTHROW(HServerException, kNotFound);
}

HFolder* RequireDraftFolder(uint32_t folderID)
{
    HFolder* folder = GetMailFolder(folderID);
    // The root of the mail folders cannot hold drafts, so naming it is a bad request.
    if (IsMailRootFolder(folder))
        HTHROW(HServerException, kBadRequest);
    return folder;
}

HBasicString<> Joined(const HBasicString<>& first, const HBasicString<>& second)
{
    HBasicString<> out = first;
    out += '\n';
    out += second;
    return out;
}

HBasicString<> SignatureForBody(const HBasicString<>& signature, bool isHtml)
{
    // An empty signature is returned before the wrapping, because ComposeBodyWithSignature
    // recognises "no signature" by the empty string and an empty div would be added to the mail.
    if (!isHtml || signature.IsEmpty())
        return signature;
    // The signature is stored as plain text, so it is converted to HTML before it goes into an
    // HTML body.
    HBasicString<> html;
    TextToHtml(signature, html);
    HBasicString<> out("<div>");
    out += html;
    out += "</div>";
    return out;
}

HBasicString<> PropertyString(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return HBasicString<>(text ? text : "");
}

HCollection* IncludedMailList()
{
    // The list hangs at "Personal", "Draft", "IncludedMails", below the general system object. If
    // it cannot be had, the caller gets exception 502, never a null.
    HObject* draft = GetChildObject(GetGeneralSystem()->GetObject("Personal"), "Draft", IFACE_TARGET, "Object");
    auto* list = InterfaceOf<HCollection>(GetChildObject(draft, "IncludedMails", IFACE_COLLECTION, "List"));
    if (!list)
        HTHROW(HServerException, kCannotMake);
    return list;
}

std::string IncludedMailPath(uint32_t mailID)
{
    // User 7 and mail 31 give "Personal/7/31" below the file directory. LocateInUserArea stores
    // the same "Personal" and user id on the mail, and ClearIncludedMails removes files by them,
    // so the three must change together.
    return std::string(GetGeneralSystem()->GetFileDirectory()) + "/Personal/" + std::to_string(LoginUserID()) +
           "/" + std::to_string(mailID);
}

bool WriteFile(const std::string& path, const ByteBuffer& bytes)
{
    std::error_code error;
    // A failure here is not tested on its own, since fopen then fails for want of the directory.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data, 1, bytes.length, file) == bytes.length;
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may reach the disk only at the close.
    return std::fclose(file) == 0 && written;
}

// The header's decoded value; empty when absent.
HBasicString<> HeaderText(MimeEntity& entity, const char* name)
{
    ByteBuffer value;
    value.Init();
    HBasicString<> text;
    if (entity.GetHeader(name, value, nullptr) && value.data)
        text = reinterpret_cast<const char*>(value.data);
    value.Free();
    return text;
}

void SetHeaderProperties(HMail* mail, MimeEntity& entity)
{
    mail->SetProperty("ElementType", "Mail");
    HBasicString<> date = HeaderText(entity, "Date");
    mail->SetProperty("Date", date);
    // "TimeStamp" is set only when the date header can be parsed. The header's text is stored in
    // "Date" either way.
    time_t stamp = 0;
    if (!date.IsEmpty() && ParseMailDate(&stamp, date))
        mail->SetProperty("TimeStamp", stamp);
    const struct {
        const char* header;
        const char* property;
    } fields[] = {{"To", "To"},         {"CC", "CC"},               {"From", "From"},
                  {"Subject", "Subject"}, {"Message-Id", "MessageId"}, {"Content-Type", "CT"}};
    for (const auto& field : fields)
        mail->SetProperty(field.property, HeaderText(entity, field.header));
}

// The text of an attached message: its decoded body, else what follows
// its headers.
bool AttachedMessageText(MimeEntity* part, ByteBuffer& out)
{
    if (part->GetBody(out, false, nullptr) && out.length > 0)
        return true;
    ByteBuffer raw;
    raw.Init();
    bool found = false;
    if (part->AppendRawText(raw) && raw.data) {
        // The headers end at the first blank line, and the 4 bytes of that separator are skipped.
        // With the separator at offset 100 of 300 bytes, 196 bytes from offset 104 on are
        // appended. Without a separator the result is false.
        const char* text = reinterpret_cast<const char*>(raw.data);
        if (const char* body = std::strstr(text, "\r\n\r\n"))
            found = out.Append(body + 4, static_cast<uint32_t>(raw.length - (body + 4 - text)));
    }
    raw.Free();
    return found;
}

// The raw message of the mail lies in the login user's file area.
void LocateInUserArea(HMail* mail)
{
    HValue value;
    mail->SetProperty("Prefix", value.SetString("Personal"));
    mail->SetProperty("Key", value.SetString(std::to_string(LoginUserID()).c_str()));
}

HMail* RequireReceivedMail(uint32_t elementID)
{
    RequireMailLogin();
    HTarget* element = FindMailElement(elementID);
    auto* mail = dynamic_cast<HMail*>(element);
    // A missing element, one that is no HMail and one that is not a stored received mail all end
    // in the same 501. The location is set only on a mail that passed these tests.
    if (!mail || !IsStoredReceivedMail(element))
        HTHROW(HServerException, kNotFound);
    LocateInUserArea(mail);
    return mail;
}

} // namespace

HMailCabinetHooks& GetMailCabinetHooks()
{
    // One set of hooks for the whole process, made at the first call and empty until the pointers
    // are bound.
    static HMailCabinetHooks hooks;
    return hooks;
}

void SetDraftFromArgs(HObject* draft, const HProperties& args)
{
    draft->SetProperty("Subject", ArgumentValue(args, "Subject"));
    // The quote is fixed when the draft is first saved.
    if (draft->GetProperty("QuotedMessage")->IsEmpty()) {
        // Both quote fields depend on "QuotedMessage" alone being empty. A field the request does
        // not give is left as it is instead of being cleared.
        for (const char* name : {"QuotedMessage", "QuotedHtmlMessage"}) {
            if (const HProperty* given = args.Find(name))
                draft->SetProperty(name, given->GetValue());
        }
    }
    const HBasicString<> data(ArgumentValue(args, "Data").GetString());
    // A nonzero "EditMode" means that "Data" arrives as HTML. The draft then holds both forms: the
    // derived text with automatic line breaks in "Data", and the HTML unchanged in "HtmlData".
    if (ArgumentValue(args, "EditMode").GetInt() != 0) {
        HBasicString<> text;
        HtmlToText(data, text);
        draft->SetProperty("Data", AutoBroken(text));
        draft->SetProperty("HtmlData", data);
    } else {
        draft->SetProperty("Data", AutoBroken(data));
        // GetDraftDataWithSignature takes a draft for HTML when "HtmlData" is not empty, so a
        // draft switched to plain text must lose the old HTML or it would still be shown.
        draft->RemoveProperty("HtmlData");
        draft->RemoveProperty("QuotedHtmlMessage");
    }
    for (const char* name : kDraftFields)
        draft->SetProperty(name, ArgumentValue(args, name));
}

void CheckDraftFiles(const HProperties& args)
{
    // Two limits apply to newly uploaded files: the user's total and the size of a single file. A
    // request without files passes before the hidden folder is asked for.
    const std::vector<uint32_t> ids = ArgumentIDs(args, "File");
    if (ids.empty())
        return;
    const uint32_t folder = RequireHiddenFolder();
    const int32_t limitMB = GetUserMailLimit(0);
    const auto adding = static_cast<uint64_t>(UploadedBytes(UploadedDraftFiles(ids)));
    // A negative limit is passed to the check as 0, while the request parameter below receives the
    // number as it was read.
    if (!IsUserWithinMailLimit(static_cast<uint32_t>(std::max(limitMB, 0)), adding)) {
        // Set before the throw, because the exception itself carries only the error number.
        SetRequestParameterInt("UserLimit", limitMB);
        HTHROW(HQVException, kMailLimitExceeded);
    }
    // An unbound hook gives 0, which AnyDraftFileTooLarge takes as no limit.
    auto* limit = GetMailCabinetHooks().getFileSizeLimit;
    if (AnyDraftFileTooLarge(ids, limit ? limit(folder) : 0))
        HTHROW(HQVException, kDraftTooLarge);
}

void SaveDraftFiles(HObject* draft, const HProperties& args)
{
    // Deletions come before the test for new files, so a save that only removes files still
    // carries them out.
    RemoveDraftFiles(draft);
    const std::vector<uint32_t> ids = ArgumentIDs(args, "File");
    if (ids.empty())
        return;
    CheckDraftFiles(args);
    const uint32_t folder = RequireHiddenFolder();
    auto* addFile = GetMailCabinetHooks().addFile;
    HValues* fileIDs = FileIDList(draft);
    const char* group = ArgumentValue(args, "Group").GetString();
    for (HObject* file : UploadedDraftFiles(ids)) {
        const uint32_t fileID = addFile(folder, group ? group : "", DraftFilePath(file->GetID()).c_str(),
                                        file->GetProperty("FileName")->GetString());
        // When the cabinet returns no id, the upload is passed over: it is not listed in the draft
        // and its object keeps its fields.
        if (!fileID || !fileIDs)
            continue;
        HValue value;
        fileIDs->Add(value.SetInt(static_cast<int32_t>(fileID)));
        for (const char* name : kUploadFields)
            file->RemoveProperty(name);
    }
}

void RemoveDraftFiles(HObject* draft)
{
    HObject* saved = GetSaveDataDraftData();
    auto* deletes = saved ? dynamic_cast<HValues*>(saved->GetObject("DeleteFileIDs")) : nullptr;
    // The folder is looked up only when there is something to delete, and without creating one,
    // since a user who has no hidden folder has no files in it.
    const uint32_t folder = deletes && deletes->GetCount() ? HiddenFolder(false) : 0;
    const HMailCabinetHooks& hooks = GetMailCabinetHooks();
    if (!folder || !hooks.isFileInFolder || !hooks.removeFile)
        return;
    HValues* fileIDs = FileIDList(draft);
    for (int32_t i = 0; i < deletes->GetCount(); ++i) {
        const HValue value = *deletes->GetAt(i);
        // Only files of the user's own hidden folder go.
        if (!hooks.isFileInFolder(value.GetDWord(), folder))
            continue;
        hooks.removeFile(value.GetDWord());
        // The id leaves the draft's list along with the file, so that ComputeDraftSize no longer
        // meets it.
        if (fileIDs)
            fileIDs->RemoveEqual(value);
    }
}

bool AnyDraftFileTooLarge(const std::vector<uint32_t>& fileIDs, int64_t limit)
{
    // A limit of 0 or less means unlimited. Otherwise a file may be exactly as large as the limit:
    // with 1000, a file of 1000 bytes passes and one of 1001 does not.
    if (limit <= 0)
        return false;
    for (HObject* file : UploadedDraftFiles(fileIDs)) {
        if (DraftFileSize(file->GetID()) > limit)
            return true;
    }
    return false;
}

uint32_t ComputeDraftSize(HObject* draft)
{
    const char* data = draft->GetProperty("Data")->GetString();
    // Counts the bytes of the plain "Data" and of the listed cabinet files not yet removed: 1200
    // bytes of text and a file of 50000 give 51200. The sum is kept in 64 bits and capped at the
    // largest 32-bit value, so it cannot wrap round to a small size.
    uint64_t size = data ? std::strlen(data) : 0;
    if (auto* fileIDs = dynamic_cast<HValues*>(draft->GetObject("FileIDs"))) {
        for (int32_t i = 0; i < fileIDs->GetCount(); ++i) {
            const uint32_t fileID = fileIDs->GetAt(i)->GetDWord();
            if (!IsCabinetFileRemoved(fileID))
                size += static_cast<uint64_t>(std::max<int64_t>(CabinetFileSize(fileID), 0));
        }
    }
    const auto stored = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
    draft->SetProperty("Size", stored);
    return stored;
}

uint32_t AddMailDraft(const HProperties& args, uint32_t folderID)
{
    RequireMailLogin();
    HFolder* folder = RequireDraftFolder(folderID);
    // Login, folder and file limits are checked before the element is created, so a refused
    // request leaves no half-made draft behind.
    CheckDraftFiles(args);
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    HTarget* draft = CreateMailElement(GetMailElementMap(), "Note", now, now, nullptr, true);
    SetDraftFromArgs(draft, args);
    SaveDraftFiles(draft, args);
    // The size is computed after the files are saved, because it includes them, and before the
    // draft enters its folder, whose indexes are keyed by it.
    AdjustMailSize(false, false, true, false, ComputeDraftSize(draft));
    AddMailToFolder(draft, folder, false);
    return draft->GetID();
}

void ModifyMailDraft(uint32_t elementID, const HProperties& args, uint32_t folderID)
{
    RequireMailLogin();
    HTarget* draft = RequireDraft(elementID);
    HFolder* folder = RequireDraftFolder(folderID);
    // The checks that can refuse the request stand before the detaching. After it, an exception
    // would leave the draft outside its folder.
    CheckDraftFiles(args);
    // Read now because ComputeDraftSize overwrites "Size" further down, while the user's total
    // still contains the old value.
    const uint32_t oldSize = draft->GetProperty("Size")->GetDWord();
    // Out of its folder's indexes first: they are keyed by the time and the
    // size that change here, and the draft comes back under the new ones.
    DetachMailFromFolder(draft, false);
    SetDraftFromArgs(draft, args);
    draft->SetProperty("MTime", GetGeneralSystem()->GetRequestTime());
    SaveDraftFiles(draft, args);
    // The total is corrected in two steps, the old size out and the new one in: going from 1000 to
    // 1500 bytes leaves it 500 higher.
    AdjustMailSize(false, false, true, true, oldSize);
    AdjustMailSize(false, false, true, false, ComputeDraftSize(draft));
    AddMailToFolder(draft, folder, false);
}

int FindQuotedMessagePosition(HObject* settings, const HBasicString<>& body, bool isHtml,
                              const HBasicString<>& quoted)
{
    // The result -1 stands for "no place above a quote", which ComposeBodyWithSignature answers by
    // putting the signature at the end. It is given when the setting is off or when the quote is
    // empty or "0".
    if (!settings || settings->GetProperty("SignatureAboveQuotedMessage")->GetInt() <= 0 || quoted.IsEmpty() ||
        quoted.Compare("0") == 0)
        return -1;
    // The last occurrence is taken, and it must start the body or a line. In "Hi", newline, ">
    // old" the quote "> old" is found at 3, right after the newline, so 3 is accepted.
    const int position = body.ReverseFind(quoted.GetText());
    if (position < 0 || (position > 0 && body.GetText()[position - 1] != '\n'))
        return -1;
    // Only blanks may follow the quote. If the user wrote below it, the signature belongs after
    // that text. In HTML the rest is converted to text first, so that closing tags do not count as
    // writing.
    HBasicString<> after = body.Mid(position + quoted.GetLength());
    if (isHtml) {
        HBasicString<> text;
        HtmlToText(after, text);
        after = text;
    }
    return IsBlankText(after.GetText()) ? position : -1;
}

HBasicString<> ComposeBodyWithSignature(const HBasicString<>& body, bool isHtml, const HBasicString<>& signature,
                                        int position)
{
    const HBasicString<> sign = SignatureForBody(signature, isHtml);
    // If either part is empty the other is returned alone, without a line end added. Two empty
    // parts give an empty text.
    if (body.IsEmpty() || sign.IsEmpty())
        return body.IsEmpty() ? sign : body;
    if (position == 0)
        return Joined(sign, body);
    if (position < 0 || position >= body.GetLength())
        return Joined(body, sign);
    // The newline before the quote is dropped because Joined adds its own. For "Hi", newline, ">
    // old" with position 3 and signature "Bob", before is "Hi" and after is "> old", which gives
    // three lines: "Hi", "Bob", "> old".
    const int beforeEnd = body.GetText()[position - 1] == '\n' ? position - 1 : position;
    const HBasicString<> before = body.Left(beforeEnd);
    const HBasicString<> after = body.Mid(position);
    // A body that has only a newline before the quote would otherwise start with an empty line
    // above the signature.
    if (before.IsEmpty())
        return Joined(sign, after);
    return Joined(Joined(before, sign), after);
}

HBasicString<> GetDraftDataWithSignature(HObject* draft)
{
    const HBasicString<> html = PropertyString(draft, "HtmlData");
    const bool isHtml = !html.IsEmpty();
    const HBasicString<> body = isHtml ? html : PropertyString(draft, "Data");
    // An HTML draft may hold its quote only as plain text, so an empty HTML quote falls back to
    // "QuotedMessage" before the search.
    HBasicString<> quote = isHtml ? PropertyString(draft, "QuotedHtmlMessage") : HBasicString<>();
    if (quote.IsEmpty())
        quote = PropertyString(draft, "QuotedMessage");
    const HBasicString<> signature = PropertyString(draft, "Signature");
    // The combined text is only returned. The draft keeps body and signature apart, so calling
    // this again does not add a second signature.
    return ComposeBodyWithSignature(body, isHtml, signature,
                                    FindQuotedMessagePosition(GetPersonalMailObject(), body, isHtml, quote));
}

void AddToInputHistory(uint32_t elementID)
{
    HTarget* element = FindMailElement(elementID);
    // An unknown id or a mail that was not sent is no error here and changes nothing.
    if (!element || !IsSentMailElement(element))
        return;
    auto* history = dynamic_cast<HValues*>(
        GetChildObject(GetPersonalMailObject(), "InputHistory", IFACE_VECTOR, HValues::kClassName));
    if (!history)
        HTHROW(HServerException, kNotFound);
    // The newest entry stands first. With the history c, b and the recipients a, b, adding a gives
    // a, c, b, and adding b then moves it to the front: b, a, c. Across the fields, the last BCC
    // entry ends up at the top.
    for (const char* field : {"To", "CC", "BCC"}) {
        HStringList entries;
        ParseAddressList(element->GetProperty(field)->GetString(), entries, true, false);
        for (auto* entry = entries.GetHeadPosition(); entry; entry = entry->pNext) {
            HValue value;
            value.SetString(entry->item.GetText());
            const int32_t index = history->IndexOf(value);
            // The oldest entry is dropped only when the address is new. A repeated one has already
            // made room by its own removal, so the list does not grow past kInputHistorySize.
            if (index >= 0)
                history->RemoveAt(index);
            else if (history->GetCount() >= kInputHistorySize)
                history->RemoveAt(history->GetCount() - 1);
            history->InsertAt(0, value);
        }
    }
}

HBasicString<> AddressListToHtml(const HBasicString<>& text)
{
    // The login test is all this adds to AddressListHtml, which can be called directly where no
    // user needs to be checked.
    RequireMailLogin();
    return AddressListHtml(text);
}

HBasicString<> AddressListHtml(const HBasicString<>& text)
{
    // Worked on bytes: the separators and blanks are ASCII, and a text
    // that is not UTF-8 is cut the same way as any other.
    const auto isBlank = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
    const auto trimmed = [&](std::string_view part) {
        while (!part.empty() && isBlank(part.front()))
            part.remove_prefix(1);
        while (!part.empty() && isBlank(part.back()))
            part.remove_suffix(1);
        return part;
    };
    const std::string_view list = trimmed(text.GetText() ? std::string_view(text.GetText()) : std::string_view());
    std::string out;
    // Each comma ends an entry, even an empty one: "a,,b" gives three lines with the middle one
    // blank. A comma at the very end sets start to the length of the list, which substr still
    // accepts, and yields a last empty entry. An empty list gives an empty result.
    for (size_t start = 0; !list.empty();) {
        const size_t comma = list.find(',', start);
        const std::string_view entry =
            trimmed(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (start > 0)
            out += ",<br>";
        for (char c : entry)
            out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return HBasicString<>(out.c_str());
}

bool EncodeMailSourceBase64(HMail* mail, HBasicString<>& out)
{
    // Emptied before the first test, so a caller that gets false never sees text from an earlier
    // call.
    out.Empty();
    MimeEntity* entity = mail ? mail->GetEntity() : nullptr;
    if (!entity)
        return false;
    ByteBuffer raw, encoded;
    raw.Init();
    encoded.Init();
    const bool done = entity->AppendRawText(raw) && raw.length > 0 && Base64Encode(encoded, raw.data, raw.length);
    if (done)
        out.Append(reinterpret_cast<const char*>(encoded.data), static_cast<int>(encoded.length));
    raw.Free();
    encoded.Free();
    return done;
}

HMail* AddIncludedMail(MimeEntity& entity)
{
    RequireMailLogin();
    HCollection* list = IncludedMailList();
    // The object has to exist before the file can be written, since the file is named by the
    // object's id.
    auto* mail = dynamic_cast<HMail*>(CreateObjectByClassName(HMail::kClassName, dynamic_cast<HObject*>(list)));
    if (!mail || !list->AddTail(mail))
        HTHROW(HServerException, kCannotMake);
    ByteBuffer raw;
    raw.Init();
    if (!entity.AppendRawText(raw) || raw.length == 0) {
        raw.Free();
        return nullptr;
    }
    const bool written = WriteFile(IncludedMailPath(mail->GetID()), raw);
    raw.Free();
    if (!written)
        HTHROW(HServerException, kCannotMake);
    // The headers are taken from the entity in memory, and only after the raw message has been
    // written, so a failed write throws before they are set.
    SetHeaderProperties(mail, entity);
    LocateInUserArea(mail);
    mail->Classify();
    mail->SetCharSetFromCore(*mail);
    return mail;
}

HMail* AddIncludedMailFromPart(uint32_t elementID, const char* partSpec)
{
    HMail* mail = RequireReceivedMail(elementID);
    auto* part = dynamic_cast<HMailPart*>(mail->GetPartFromPath(partSpec ? partSpec : ""));
    if (!part || !part->GetEntity())
        return nullptr;
    // Classify runs before mimeType is read. Null is returned for a part that is missing or is not
    // an attached message, while a mail that cannot be found throws.
    part->Classify();
    if (StrICmp(part->mimeType.GetText(), "message/rfc822") != 0)
        return nullptr;
    ByteBuffer text;
    text.Init();
    MimeEntity attached;
    attached.Init();
    HMail* included = nullptr;
    // Both steps must succeed before anything is added to the included mails. Otherwise the result
    // stays null.
    if (AttachedMessageText(part->GetEntity(), text) && attached.SetText(reinterpret_cast<const char*>(text.data), text.length, 0))
        included = AddIncludedMail(attached);
    // The entity is released before the buffer its text was set from, so it never outlives that
    // buffer.
    attached.Free();
    text.Free();
    return included;
}

void ClearIncludedMails()
{
    RequireMailLogin();
    HCollection* list = IncludedMailList();
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    // The ids are gathered first because the stored files can only be found through them. Once the
    // list has been emptied they would be lost.
    std::vector<uint32_t> ids;
    for (HIterator* it = list->GetIterator(); it && it->HasNext();) {
        if (HObject* mail = it->GetNext())
            ids.push_back(mail->GetID());
    }
    for (uint32_t id : ids)
        RemoveAttachedFile(actions, "Personal", LoginUserID(), id);
    list->RemoveAll();
}

uint32_t AddScheduleFile(const std::string& text, uint32_t userID)
{
    // The length is passed along with the data, so a zero byte in the text does not end the file
    // early. It goes to the user named by the caller, not to the login user.
    return AddDraftFileFromData(userID, text.data(), static_cast<int64_t>(text.size()), "schedule.vcs");
}

bool OpenMailVCalendar(uint32_t elementID, const char* partSpec, MailVCalendar& reader, VCalendarEvent& out)
{
    HMail* mail = RequireReceivedMail(elementID);
    // Each step runs only if the one before it succeeded, and a failure gives false. A mail that
    // is not found throws in RequireReceivedMail instead. The reader belongs to the caller and can
    // still be used after the return.
    return reader.Open(LoginUserID(), mail, partSpec ? partSpec : "") && reader.Parse() && reader.GetEventInfo(out);
}
