// One template of the online catalogue made ready and installed: its
// archive downloaded into the work folder of a draft key and extracted
// (entries checked, DBTemplateArchive.h), its store or packed database
// (N.dbmz / N.dbmx, further databases N-1.dbmz ... N-99.dbmz) unpacked and
// each store checked (DBTemplateStoreCheck.h) before anything is made from
// it; then the databases are created in a folder from those stores, with
// their relations and record copiers pointed at one another.
#pragma once

#include <cstdint>
#include <vector>

// Downloads and unpacks the template at that position of the session's
// catalogue into the key's work folder and stores its particulars in the
// session's "OnlineDB" ("Name", "Memo", "MemoHtml", "IconFile", "IsTask",
// "IsDbmz", "ContainTask", "DbmzCount"). HServerException 101 without a work
// folder or a session, HQVException 13960 for no such template, 13962 when
// the archive is refused or not extracted, 13980 for a packed database with
// a wrong header, 13981 when it is refused or not extracted,
// HServerException 402 when a file cannot be renamed or converted, 401 when
// a store does not open or fails its integrity check, 501 when it is no
// database.
void PrepareTemplate(const char* keyText, int32_t index);

struct HDBOnlineInstall {
    bool isTask = false;
    const char* keyText = nullptr;
    uint32_t folderID = 0;
    const char* name = nullptr;
    const char* memo = nullptr;
    const char* memoHtml = nullptr;
    const char* iconFile = nullptr;
    bool isDbmz = false;
    int32_t dbmzCount = 1;
    // The workers a task database starts with (the request's "UID"s).
    std::vector<uint32_t> workers;
};

// Creates the databases of a prepared template in the folder (0: the root
// folder; HServerException 501 when none); the first gets the name (10204
// when not UTF-8; "name - 1", "name - 2" ... when taken), memo and icon.
// Every store is checked before the first database is made, so a damaged
// one installs nothing. HServerException 101 without a work folder or for
// an icon name that is no plain file name, 402 when the icon cannot be
// copied. A database with tasks gets "Task" = 1 and the workers (only
// those that are users or groups here), HQVException 13995 for a worker at
// the limit of task databases. Answers the first database's id.
uint32_t InstallTemplate(const HDBOnlineInstall& install);
