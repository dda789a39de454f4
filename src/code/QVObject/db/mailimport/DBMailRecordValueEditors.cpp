// The mail value editors (see DBMailRecordValueEditors.h).
#include "QVObject/db/mailimport/DBMailRecordValueEditors.h"

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/editors/DBTypedEditorValues.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/mailimport/HDBMailData.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "platform/ReplacingFile.h"

namespace {

constexpr int kBadExtension = 13716;

bool IsStringOrText(HDBField* field)
{
    const int32_t type = field->GetType();
    return type == HDBFieldDefs::kString || type == HDBFieldDefs::kText;
}

// Mail text as a field keeps it: one "\n" per line end.
std::string FieldText(const HBasicString<>& text)
{
    HBasicString<> copy(text);
    copy.Replace("\r\n", "\n");
    return std::string(copy.GetText(), copy.GetLength());
}

// The bytes as the file at path, in one step (a reader sees no half-written
// file); false, nothing left behind, when it cannot be written.
bool WriteRecordFile(const char* path, const std::string& bytes)
{
    HBasicString<> folder(path, HBasicString<>(path).ReverseFindChar('/'));
    if (!CreateDirectoryPath(folder.GetText(), true))
        return false;
    ReplacingFile file;
    if (file.Create(path) != 0)
        return false;
    for (size_t at = 0; at < bytes.size();) {
        const size_t chunk = std::min<size_t>(bytes.size() - at, 1 << 20);
        if (file.Write(bytes.data() + at, chunk) != 0)
            return false;
        at += chunk;
    }
    return file.Commit() == 0;
}

} // namespace

void HDBMailRecordContentValueEditor::ReadInput(HObject* record)
{
    if (!GetMail() || !IsStringOrText(GetField()))
        return;
    const std::string text = FieldText(GetMail()->GetText());
    if (!text.empty())
        StoreValue(record, TextValue(text));
}

void HDBMailRecordHeaderValueEditor::ReadInput(HObject* record)
{
    HBasicString<> value;
    if (!GetMail() || !IsStringOrText(GetField()) || !GetMail()->GetHeader(m_header.c_str(), value))
        return;
    const std::string text = FieldText(value);
    if (!text.empty())
        StoreValue(record, TextValue(text));
}

void HDBMailRecordDateValueEditor::ReadInput(HObject* record)
{
    HDateTime date;
    if (!GetMail() || GetField()->GetType() != HDBFieldDefs::kDateTime || !GetMail()->GetDate(date))
        return;
    StoreValue(record, HValue().SetDateTime(date));
}

void HDBMailRecordFilesValueEditor::SetMail(HDBMailData* mail)
{
    m_written.clear();
    HDBMailRecordValueEditor::SetMail(mail);
}

bool HDBMailRecordFilesValueEditor::AddFile(HObject* record, const HBasicString<>& name, const std::string& bytes,
                                            int exifOrientation)
{
    const uint32_t did = GetDatabaseIDOf(record);
    const uint32_t fieldID = GetField()->GetID();
    HCollection* items = GetFileItems(record, fieldID, true);
    HObject* item = CreateObjectByClassName("Object", record);
    if (!item || !items->Add(item) || item->GetID() == 0)
        return false;
    HBasicString<> target;
    if (!MakeRecordFilePath(target, did, record->GetProperty("RNumber")->GetDWord(), fieldID, item->GetID()) ||
        !WriteRecordFile(target.GetText(), bytes)) {
        items->Remove(item);
        return false;
    }
    item->SetProperty("FileName", name);
    item->SetProperty("Size", static_cast<int>(bytes.size()));
    if (exifOrientation != 0)
        item->SetProperty("ExifOrientation", exifOrientation);
    m_written.push_back(target.GetText());
    return true;
}

void HDBMailRecordFilesValueEditor::StoreNames(HObject* record)
{
    std::string names;
    auto* items = GetFileItems(record, GetField()->GetID(), false);
    for (HIterator* walk = items ? items->GetIterator() : nullptr; walk && walk->HasNext();) {
        HObject* item = walk->GetNext();
        if (!item)
            continue;
        if (!names.empty())
            names += "\r\n";
        names += PropertyText(item, "FileName");
    }
    if (!names.empty())
        StoreValue(record, TextValue(names));
}

void HDBMailRecordFilesValueEditor::DiscardFiles()
{
    for (const std::string& target : m_written)
        DeleteFile(target.c_str());
    m_written.clear();
}

void HDBMailRecordFileValueEditor::ReadInput(HObject* record)
{
    if (!GetMail() || GetField()->GetType() != HDBFieldDefs::kFile)
        return;
    for (const HDBMailAttachment& attachment : GetMail()->GetAttachments()) {
        try {
            GetField()->CheckFileExtension(attachment.fileName.GetText());
        } catch (const HQVException& refused) {
            if (refused.GetCode() != kBadExtension)
                throw;
            continue;
        }
        std::string body;
        if (!HDBMailData::GetAttachmentBody(attachment, body))
            continue;
        AddFile(record, attachment.fileName, body, HDBMailData::GetAttachmentExifOrientation(attachment));
    }
    StoreNames(record);
}

void HDBMailRecordSourceValueEditor::ReadInput(HObject* record)
{
    if (!GetMail() || GetField()->GetType() != HDBFieldDefs::kFile)
        return;
    try {
        GetField()->CheckFileExtension("mail.txt");
    } catch (const HQVException& refused) {
        if (refused.GetCode() != kBadExtension)
            throw;
        return;
    }
    std::string source;
    if (!GetMail()->GetSource(source))
        return;
    HBasicString<> name;
    name.Format("mail%lu.txt", static_cast<unsigned long>(record->GetProperty("RNumber")->GetDWord()));
    if (AddFile(record, name, source, 0))
        StoreNames(record);
}
