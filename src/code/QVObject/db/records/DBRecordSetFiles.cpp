// The files of a record set for an archive (see the header). Entry names
// carry a user's file and field names, so path separators in them are
// replaced: no entry can name a folder outside the one it is unpacked in.
#include "QVObject/db/records/DBRecordSetFiles.h"

#include <sys/stat.h>

#include <cstdio>

#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/comments/HDBRecordComments.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "TXTools/formats/HZipWriter.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HUniqueNameList.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Collects the files of a record set into a flat list, then queues them in a zip writer under
// entry names. CollectRecordSetFiles applies the rights and copies all that is needed into
// HDBPackedFile, so the two Add functions work without the records. Both send each file through
// AddCounted, which skips missing files and guards the size limit. The list keeps a record's files
// together, and AttachmentEntryNames depends on that order.
constexpr uint32_t kReadRight = 1;
constexpr int kAttachmentsTooLarge = 13985;
constexpr int kBackupTooLarge = 13986;

int64_t RegularFileSize(const std::string& path)
{
    struct stat status;
    // A directory or other special file counts as missing. An existing empty file gives 0, not -1,
    // and is therefore still packed.
    if (path.empty() || stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return static_cast<int64_t>(status.st_size);
}

// Adds an existing file to the running total and queues it; the code when
// the total reaches the limit.
void AddCounted(HZipWriter& writer, const std::string& path, int64_t size, const std::string& name, int64_t limit,
                int64_t& total, int code)
{
    // A missing file is passed over without an error and adds nothing to the total.
    if (size < 0)
        return;
    total += size;
    // Reaching the limit is enough: with a limit of 100, files of 60 and 40 throw. The check comes
    // before AddFile, so the file that reaches the limit is not queued, though earlier ones are.
    if (total >= limit)
        HTHROW(HQVException, code);
    writer.AddFile(path.c_str(), name.c_str(), true);
}

// The object must not be null. A null text becomes an empty string, and the result is a copy that
// outlasts the object.
std::string TextOf(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetText();
    return text ? text : "";
}

template <class Visit>
void EveryMember(HCollection* members, Visit visit)
{
    // A null collection or iterator visits nothing, and null members are skipped, so visitors may
    // use their argument unchecked.
    for (HIterator* it = members ? members->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* member = it->GetNext())
            visit(member);
    }
}

template <class Visit>
void EveryMember(HObject* list, Visit visit)
{
    EveryMember(InterfaceOf<HCollection>(list), visit);
}

// The records of the set in its order; false for an object that is none.
template <class Visit>
bool EveryRecordOf(HObject* recordSet, Visit visit)
{
    if (!recordSet)
        return false;
    // The map interface is tried first; an object offering both is walked as a map.
    HMap* map = InterfaceOf<HMap>(recordSet);
    HCollection* collection = map ? nullptr : InterfaceOf<HCollection>(recordSet);
    if (!map && !collection)
        return false;
    // "Rows" is the page size of a row set, so this large value keeps the walk from ending after
    // one page.
    recordSet->SetProperty("Rows", HValue().SetInt(999999999));
    HIterator* it = nullptr;
    if (map) {
        // Set before Iterate is called, as the walk of a map is asked for through this flag.
        recordSet->SetProperty("CanIterate", HValue().SetInt(1));
        it = map->Iterate();
    } else {
        it = collection->GetIterator();
    }
    while (it && it->HasNext()) {
        if (HObject* record = it->GetNext())
            visit(record);
    }
    // An empty set still returns true; false is kept for an object that is no set at all.
    return true;
}

std::string WithoutSeparators(std::string text)
{
    // Both separators are replaced whatever the platform: "a/b\c" becomes "a_b_c".
    for (char& c : text) {
        if (c == '/' || c == '\\')
            c = '_';
    }
    return text;
}

} // namespace

std::vector<HDBPackedFile> CollectRecordSetFiles(uint32_t did, HObject* inner, HObject* recordSet, bool everyFile,
                                                 bool& isSet)
{
    std::vector<HDBPackedFile> files;
    std::vector<HObject*> fields;
    // The fields are chosen once, before the walk, and their order sets the order of files within
    // each record.
    EveryMember(inner ? inner->GetObject("Fields") : nullptr, [&](HObject* field) {
        if (StrICmp(TextOf(field, "Type").c_str(), "File") == 0 && (everyFile || IsObjectReadable(field)))
            fields.push_back(field);
    });
    // Comments are taken or left for the whole set. For a backup the first test decides alone;
    // otherwise a null inner object means no comments.
    const bool comments = everyFile || (inner && IsRecordCommentEnabled(inner) && IsRecordCommentReadable(inner));
    const HDBRecordRights rights(did, kReadRight);
    isSet = EveryRecordOf(recordSet, [&](HObject* record) {
        // Leaves this record only; the walk goes on with the next.
        if (!everyFile && !rights.Allows(record))
            return;
        const int32_t number = record->GetProperty("RNumber")->GetInt();
        for (HObject* field : fields) {
            EveryMember(GetFileItems(record, field->GetID(), false), [&](HObject* item) {
                HDBPackedFile file;
                file.number = number;
                file.fieldID = field->GetID();
                file.fieldName = TextOf(field, "Name");
                file.itemID = item->GetID();
                file.fileName = TextOf(item, "FileName");
                HBasicString<> path;
                // Without a usable number or path the file is still listed, with an empty path.
                // PackedFileSize then gives -1 and AddCounted passes it over.
                if (number > 0 && MakeRecordFilePath(path, did, static_cast<uint32_t>(number), file.fieldID, file.itemID))
                    file.path = path.GetText();
                files.push_back(std::move(file));
            });
        }
        if (comments && number > 0) {
            // The cast selects the EveryMember overload that takes an object and looks up its
            // collection interface.
            EveryMember(static_cast<HObject*>(FindRecordCommentsByNumber(did, number)), [&](HObject* comment) {
                EveryMember(comment->GetObject("AttachFiles"), [&](HObject* item) {
                    HDBPackedFile file;
                    file.number = number;
                    file.comment = true;
                    file.commentNumber = comment->GetProperty("Number")->GetInt();
                    file.itemID = item->GetID();
                    file.fileName = TextOf(item, "FileName");
                    file.storedSize = item->GetProperty("Size")->GetInt();
                    file.path = GetCommentFilePath(did, file.itemID);
                    files.push_back(std::move(file));
                });
            });
        }
        // Must stay last in the visit: the fields and comments above are read from the loaded
        // record, and the list holds copies of their texts.
        if (HPersist* stored = InterfaceOf<HPersist>(record))
            stored->Unload();
    });
    return files;
}

int64_t PackedFileSize(const HDBPackedFile& file)
{
    const int64_t size = RegularFileSize(file.path);
    // The disk is asked even for a comment file, to learn whether it exists. One stored as 500
    // bytes but 480 on disk counts as 500; if it is gone, the result is -1.
    return size >= 0 && file.comment ? file.storedSize : size;
}

std::vector<std::string> AttachmentEntryNames(const std::vector<HDBPackedFile>& files)
{
    std::vector<std::string> names;
    HUniqueNameList unique;
    for (size_t at = 0; at < files.size(); ++at) {
        const HDBPackedFile& file = files[at];
        // Names need to be unique only within a record, as each entry starts with the record
        // number. Comparing neighbours works because a record's files are consecutive.
        if (at > 0 && files[at - 1].number != file.number)
            unique = HUniqueNameList();
        char name[64];
        if (file.comment)
            std::snprintf(name, sizeof name, "%05lu-コメント-%03lu-", static_cast<unsigned long>(file.number),
                          static_cast<unsigned long>(file.commentNumber));
        else
            std::snprintf(name, sizeof name, "%05lu-", static_cast<unsigned long>(file.number));
        // The prefix is joined with user texts as a string, so the 64-byte buffer never cuts them.
        // Record 12, field "Doc", file "a.txt" gives "00012-Doc-a.txt"; in comment 3 it gives
        // "00012-コメント-003-a.txt".
        std::string entry = name;
        if (!file.comment)
            entry += WithoutSeparators(file.fieldName) + "-";
        entry += WithoutSeparators(file.fileName);
        HBasicString<> made;
        unique.AddUnique(entry.c_str(), made);
        // One name is pushed per file, even an empty one, because the caller pairs names and files
        // by position.
        names.emplace_back(made.GetText() ? made.GetText() : "");
    }
    return names;
}

void AddAttachmentEntries(HZipWriter& writer, const std::vector<HDBPackedFile>& files, int64_t limit)
{
    const std::vector<std::string> names = AttachmentEntryNames(files);
    int64_t total = 0;
    for (size_t at = 0; at < files.size(); ++at)
        AddCounted(writer, files[at].path, PackedFileSize(files[at]), names[at], limit, total, kAttachmentsTooLarge);
}

void AddBackupEntries(HZipWriter& writer, uint32_t did, const std::vector<HDBPackedFile>& files, int64_t limit,
                      const std::string& storeFile)
{
    int64_t total = 0;
    for (const HDBPackedFile& file : files) {
        // Names are built from ids alone, so no user text needs replacing: field 7, record 12,
        // item 3 gives "Files/7/12-3", and comment item 9 gives "Files/Comment/9".
        const std::string name = file.comment ? "Files/Comment/" + std::to_string(file.itemID)
                                              : "Files/" + std::to_string(file.fieldID) + "/" +
                                                    std::to_string(file.number) + "-" + std::to_string(file.itemID);
        AddCounted(writer, file.path, PackedFileSize(file), name, limit, total, kBackupTooLarge);
    }
    // The store file and the images below share the running total with the record files, so the
    // limit covers the whole archive.
    AddCounted(writer, storeFile, RegularFileSize(storeFile), "data.dbmx", limit, total, kBackupTooLarge);
    HBasicString<> folder;
    GetDatabaseRecordFilesPath(folder, did);
    for (const char* name : {"IconFile", "BackGroundImage"}) {
        const std::string path = std::string(folder.GetText() ? folder.GetText() : "") + "/" + name;
        AddCounted(writer, path, RegularFileSize(path), std::string("Files/") + name, limit, total, kBackupTooLarge);
    }
}
