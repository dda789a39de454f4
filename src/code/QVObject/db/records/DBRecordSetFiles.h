// DBRecordSetFiles: the stored files of a set of records, as an archive of
// the set packs them: per record its File fields' files in field order,
// then the files attached to its comments. Only what the logged-in user
// may read is collected unless the caller asks for every file (a backup by
// the database's administrator), so a page cannot widen what is sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;
class HZipWriter;

struct HDBPackedFile {
    int32_t number = 0;       // the record's "RNumber"
    bool comment = false;     // a comment's attachment, else a record file
    uint32_t fieldID = 0;     // record file: its field
    std::string fieldName;    // record file: the field's "Name"
    int32_t commentNumber = 0;// comment file: the comment's "Number"
    uint32_t itemID = 0;      // the file's item in its list
    std::string fileName;     // the name it was uploaded under
    int64_t storedSize = 0;   // comment file: its stored "Size"
    std::string path;         // where the file lies (may be missing)
};

// The files of the record set (a map or collection of records; anything
// else collects nothing, isSet false). With everyFile, every File field and
// every comment of every record; otherwise only records, File fields and
// comments the logged-in user may read. Records are unloaded once read.
std::vector<HDBPackedFile> CollectRecordSetFiles(uint32_t did, HObject* inner, HObject* recordSet, bool everyFile,
                                                 bool& isSet);
// The file's size: a comment file's stored "Size", a record file's size on
// disk; -1 when the file is not there.
int64_t PackedFileSize(const HDBPackedFile& file);
// The entry name of an attachment archive: "%05lu-%s-%s" for a record file,
// "%05lu-コメント-%03lu-%s" for a comment file, made unique within its
// record.
std::vector<std::string> AttachmentEntryNames(const std::vector<HDBPackedFile>& files);
// Queues the files that exist under their entry names; HQVException 13985
// when their running total reaches the limit in bytes, before the writer
// has written a byte.
void AddAttachmentEntries(HZipWriter& writer, const std::vector<HDBPackedFile>& files, int64_t limit);
// The same for a backup of the whole database (zip64 allowed): record
// files as "Files/<field id>/<record number>-<file id>", comment files as
// "Files/Comment/<file id>", then the store file (storeFile: the copy made
// for the download) as "data.dbmx" and the database's "IconFile" and
// "BackGroundImage" as "Files/<name>" when they exist; HQVException 13986
// when the total reaches the limit.
void AddBackupEntries(HZipWriter& writer, uint32_t did, const std::vector<HDBPackedFile>& files, int64_t limit,
                      const std::string& storeFile);
