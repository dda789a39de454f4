// The mail store of the mail-to-record import (see DBMailRecordStore.h).
#include "QVObject/db/mailimport/DBMailRecordStore.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/mailimport/HDBMailRecordConf.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

void (*g_fault)(const char*) = nullptr;

HBasicString<> Below(uint32_t did, const char* name, bool create)
{
    HBasicString<> folder;
    GetDatabaseRecordFilesPath(folder, did);
    HBasicString<> path;
    path.Format("%s/%s", folder.GetText(), name);
    if (create && !IsDirectory(path.GetText()))
        CreateDirectoryPath(path.GetText(), true);
    return path;
}

std::vector<std::string> PlainFiles(const char* folder)
{
    std::vector<std::string> names;
    DIR* listing = opendir(folder);
    if (!listing)
        return names;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        if (lstat((std::string(folder) + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            names.push_back(name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

HVector* Marks(HDBMailRecordConf& conf)
{
    return InterfaceOf<HVector>(GetChildObject(&conf, "ImportedMails", IFACE_VECTOR, "Items"));
}

// A mark is "<file name> <unique id>": neither holds a blank (the unique id
// is printable ASCII without blanks, RFC 1939).
std::string MarkName(const char* mark)
{
    const std::string text = mark ? mark : "";
    return text.substr(0, text.find(' '));
}

std::string MarkUID(const char* mark)
{
    const std::string text = mark ? mark : "";
    const size_t blank = text.find(' ');
    return blank == std::string::npos ? std::string() : text.substr(blank + 1);
}

} // namespace

HBasicString<> MailRecordStorePath(uint32_t did, bool create)
{
    return Below(did, "mail", create);
}

HBasicString<> MailRecordWorkPath(uint32_t did, bool create)
{
    return Below(did, "mailwork", create);
}

std::vector<std::string> ListMailRecordStore(uint32_t did)
{
    return PlainFiles(MailRecordStorePath(did, false).GetText());
}

std::string ReadStoredMailUID(uint32_t did, const std::string& name)
{
    std::string uid;
    if (!ReadFileBytes((std::string(MailRecordWorkPath(did, false).GetText()) + "/" + name + ".uid").c_str(), uid))
        return {};
    return uid;
}

void RemoveStoredMail(uint32_t did, const std::string& name)
{
    const std::string mail = std::string(MailRecordStorePath(did, false).GetText()) + "/" + name;
    if (FileExists(mail.c_str()))
        DeleteFile(mail.c_str());
    const std::string uid = std::string(MailRecordWorkPath(did, false).GetText()) + "/" + name + ".uid";
    if (FileExists(uid.c_str()))
        DeleteFile(uid.c_str());
}

void ClearMailRecordWork(uint32_t did)
{
    const HBasicString<> folder = MailRecordWorkPath(did, false);
    for (const std::string& name : PlainFiles(folder.GetText()))
        DeleteFile((std::string(folder.GetText()) + "/" + name).c_str());
}

void MarkMailImported(HDBMailRecordConf& conf, const std::string& name, const std::string& uid)
{
    Marks(conf)->Add(HValue().SetString((uid.empty() ? name : name + " " + uid).c_str()));
}

bool IsMailNameImported(HDBMailRecordConf& conf, const std::string& name)
{
    HVector* marks = Marks(conf);
    for (int32_t i = 0; i < marks->GetCount(); ++i)
        if (MarkName(marks->GetAt(i)->GetText()) == name)
            return true;
    return false;
}

std::set<std::string> ImportedMailUIDs(HDBMailRecordConf& conf)
{
    std::set<std::string> uids;
    HVector* marks = Marks(conf);
    for (int32_t i = 0; i < marks->GetCount(); ++i)
        if (std::string uid = MarkUID(marks->GetAt(i)->GetText()); !uid.empty())
            uids.insert(uid);
    return uids;
}

void ForgetImportedMails(HDBMailRecordConf& conf, const std::set<std::string>& storeNames,
                         const std::set<std::string>& stillOnServer)
{
    HVector* marks = Marks(conf);
    for (int32_t i = marks->GetCount() - 1; i >= 0; --i) {
        const char* mark = marks->GetAt(i)->GetText();
        const std::string uid = MarkUID(mark);
        if (!storeNames.count(MarkName(mark)) && (uid.empty() || !stillOnServer.count(uid)))
            marks->RemoveAt(i);
    }
}

void SetMailRecordImportFault(void (*fault)(const char* step))
{
    g_fault = fault;
}

void MailRecordImportFault(const char* step)
{
    if (g_fault)
        g_fault(step);
}
