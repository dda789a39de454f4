// The texts of the operation-log records written when mail is deleted or
// moved to Trash, so that what was removed can be found out later: the mail
// or folder id, the subject or folder name and the relevant date, with the
// labels of the resource node "Logger.Mail.Delete". The records themselves
// go through the operation-log writer, bound when the command objects are.
#pragma once

#include <cstdint>
#include <string>

class HDate;
class HObject;

// "(FID)<id>(FolderName)<name>", for a user folder followed by
// "(Recursive)<1|0>": 1 when recursive was asked and the folder has child
// folders. Unknown folder: empty.
void MailFolderLogText(uint32_t folderID, bool recursive, std::string& out);
// "(EID)<id>(Subject)<subject>(<date label>)<date>"; the date is the local
// "YYYY-MM-DD hh:mm:ss" of "RTime" (received), "TimeStamp" (sent) or
// "CTime" (draft), empty when missing or invalid.
void MailDeleteLogText(HObject* element, std::string& out);
// "(DelDate)<year>/<month>/<day>".
void DelDateLogText(const HDate& date, std::string& out);
// Appends "(Remain)<1|0>".
void AppendRemainLogText(std::string& out, bool remains);

struct HMailLogHooks {
    // The operation-log writer of the command objects (module, sub-module,
    // event class, detail, text); unbound, nothing is written.
    void (*writeOperationLog)(const char* module, const char* subModule, const char* eventClass,
                              const char* detail, const char* text) = nullptr;
};
HMailLogHooks& GetMailLogHooks();

// Writes a record with module "Mail", an empty sub-module and event class
// "Delete"; an empty text writes nothing.
void WriteMailDeleteLog(const char* detail, const std::string& text);
