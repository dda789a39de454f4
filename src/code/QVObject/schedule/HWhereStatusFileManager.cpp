// The presence board's status file: written for a stamp, read for the board.
#include "QVObject/schedule/HWhereStatusFileManager.h"

#include <cstdio>
#include <string>

#include "TXTools/strings/ZeroTerminatedText.h"

HWhereStatusFileManager& HWhereStatusFileManager::GetInstance()
{
    static HWhereStatusFileManager instance;
    return instance;
}

int HWhereStatusFileManager::SetWhereStatusFile(uint32_t userId, const HDateTime& statusTime, const char* kind)
{
    const char* code = StrICmp(kind, "POut") == 0 ? "02" : StrICmp(kind, "Out") == 0 ? "03" : "01";
    char name[64];
    snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d.%s", statusTime.date.year, statusTime.date.month,
             statusTime.date.day, statusTime.time.hour, statusTime.time.minute, statusTime.time.second, code);
    ClearWhereFiles(userId);
    AddCreateFile(kFolderWord, userId, name);
    return 1;
}

const char* HWhereStatusFileManager::GetWhereStatus(uint32_t userId, HDateTime& statusTime)
{
    HStatusStamps stamps;
    for (const std::string& name : ListStatusFiles(kFolderWord, userId, "*")) {
        HDateTime named;
        if (name.size() >= 3 && ParseTimeName(name.substr(0, name.size() - 3).c_str(), named))
            stamps.Note(name, named);
    }
    return stamps.GetState(statusTime, "");
}
