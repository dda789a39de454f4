// HDBCommand: the "DB" area of the database application, what belongs to the
// application as a whole: draft keys and search drafts, file sizes, the
// export limits, the retention and log clean-up settings, the extra link
// schemes of rich text, the access-level form and user look-ups. It keeps
// the search draft and the CSV rows it hands to the page for the life of
// the process (one request), so that the page works on the same objects
// from one call to the next.
#pragma once

#include "QV/command/HCommandBase.h"
#include "QVObject/db/csv/HDBCSVReader.h"
#include "QVObject/db/search/DBSearchDraft.h"

class HDBCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // Text: a new draft key of the acting user.
    const HValue* CreateSession(HArgs& args);
    // The member draft loaded from the key's file; null for an invalid key.
    const HValue* GetSearchDraft(HArgs& args);
    // A draft of the search form saved under the key (argument 0, else the
    // request's "SSID").
    const HValue* SetSearchDraft(HArgs& args);
    // The process's one search over several databases, made on first call.
    const HValue* GetLibrarySearchDraft(HArgs& args);
    // The member draft filled with the task search of the request's
    // database "DID": worker id, worker name, status, status text
    // (arguments 0-3), the deadline's first and last day (4, 5), started
    // only (6).
    const HValue* GetSimpleSearchDraft(HArgs& args);
    // Size in bytes of the file the path parts name below the file folder;
    // -1 for no readable file; null when the parts make no path.
    const HValue* GetFileSize(HArgs& args);
    const HValue* GetFileSizeKB(HArgs& args);
    // KiB of the files an export of database argument 0 packs; null when it
    // has no "Fields" list.
    const HValue* GetTotalAppSizeKB(HArgs& args);
    // Sends file argument 6 of field argument 4 of record argument 5 of
    // database argument 3 as an attachment, when the acting user may read
    // the record and the field; 10302 otherwise.
    const HValue* Download(HArgs& args);
    // Sends attachment argument 3 of a comment of database argument 2 (type
    // argument 0, else "text/plain"; name argument 1) when the acting user
    // may read the comment's record and the database's comments; 10302
    // otherwise.
    const HValue* DownloadCommentFile(HArgs& args);
    // The same for an image (type arguments 0 and 1, name 2, database 3,
    // attachment 4), as a thumbnail when width 5 and height 6 are set.
    const HValue* DownloadCommentImageFile(HArgs& args);
    // Sends database argument 0's store file (its last committed state,
    // without unsealed mail secrets: DBFiles.h CopyStoreForExport); the
    // store holds every record, so only the database's administrator gets
    // it. Argument 1 names the download (1 the database's name, 2 its
    // template's, with argument 3; else the id), argument 2 its extension.
    // Every export writes its operation-log line.
    const HValue* Export(HArgs& args);
    // Stamps the store file with this installation and the database id.
    const HValue* PrepareExport(HArgs& args);
    // Sends the ".dbmz" backup of database argument 0 (every file of
    // record set argument 1, the store as "Export" copies it, icon and
    // background image), for the database's administrator.
    const HValue* ExportFull(HArgs& args);
    // Sends the zip archive of the files of record set argument 2 that the
    // acting user may read (argument 1 widens it to every file for the
    // database's administrator only). Both archives are built whole before
    // a header goes out: a failure is an error answer (HServerException
    // 101), not a cut archive.
    const HValue* ExportAttachment(HArgs& args);
    // KiB of the files "ExportAttachment" would pack; null when argument 2
    // is no object or the database has no "Fields" list.
    const HValue* GetTotalRowSetSizeKB(HArgs& args);
    const HValue* GetExportMaxDbBackupSizeMB(HArgs& args);
    const HValue* GetExportMaxDbAttachSizeMB(HArgs& args);
    const HValue* SetDusts(HArgs& args);
    // System log entries up to the date (year, month, day) go.
    const HValue* DeleteLog(HArgs& args);
    const HValue* SetLibrarySearch(HArgs& args);
    const HValue* DeleteLibraryLog(HArgs& args);
    // True when today is after the date.
    const HValue* CheckDeleteLibraryLog(HArgs& args);
    const HValue* WhiteListAdd(HArgs& args);
    const HValue* WhiteListModify(HArgs& args);
    const HValue* WhiteListDelete(HArgs& args);
    // Edits the access-level form held in the request parameters: one
    // integer per user or group id and per "All", "User", "Guest" with the
    // bits granted; "Add" grants "Level" to each "AID", "Remove" takes it
    // from each "RID", else (unless "DR") the form starts from the page's
    // access object "a".
    const HValue* UpdateAccessLevel(HArgs& args);
    // The creation rights (folder, database) of the application: both for
    // every "UID" value, the form's "CreateFolder" and "CreateLib" for
    // target argument 0, none for it. A target is a user or group id or
    // "All", "User", "Guest"; others are ignored.
    const HValue* AddCreateAccess(HArgs& args);
    const HValue* SetCreateAccess(HArgs& args);
    const HValue* DeleteCreateAccess(HArgs& args);
    // The chosen columns of a CSV export are request parameters named by a
    // field id or a record information name, 1 when chosen. The saved list
    // of key argument 0 marks its columns.
    const HValue* GetExportField(HArgs& args);
    // The chosen fields of field list argument 1, then the chosen record
    // information, saved under the key "FSID"; "Comment" only for who may
    // read the comments of database inner argument 0.
    const HValue* SetExportField(HArgs& args);
    // "Add" chooses the "AID" columns, "Remove" drops the "RID" ones; else
    // (unless "Draft") the choice starts from the page's view "vw" and the
    // database inner "in": the view's columns, or its form view's fields.
    const HValue* UpdateExportField(HArgs& args);
    // Integer: the chosen fields of list argument 0 and record information.
    const HValue* ExportFieldCount(HArgs& args);
    const HValue* GetDraft(HArgs& args);
    const HValue* ClearDraft(HArgs& args);
    // The member rows opened on the CSV draft file of the request's "SSID"
    // key in the character set of "fencoding"; null for a key that is not
    // the acting user's or names no safe file.
    const HValue* GetCSVFile(HArgs& args);
    const HValue* GetUserByName(HArgs& args);
    const HValue* IsUserID(HArgs& args);
    // One option tag per user whose "Name", "Mail" or "Yomi" holds the
    // search text (argument 0), selected when argument 1 is set; label mode
    // argument 2: 0 the name, 1 "name(mail)" when there is a mail address,
    // 2 that form and only users with an address.
    const HValue* SearchOptionTag(HArgs& args);
    // The same for users with an address that the value list "UIDs" of
    // object argument 2 does not hold yet; nothing without that list.
    const HValue* SearchOptionMailTag(HArgs& args);

private:
    HDBCSVRows m_rows;
    HDBSearchDraft m_draft;
};
