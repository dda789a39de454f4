// HSchedEventManager: the scheduler entry files, one ini file per batch job
// in <data folder>/sched/dynamic, one section "event:<entry>" per entry with
// the crontab fields, "type", "arguments" and "execution", and a section
// "resource" with the job's settings. A file may be used only under a job
// name that has a template file of that exact name in the page folder's
// "sched/dynamic", and that is a plain file name (no separator, no "..").
// Nothing is cached: every operation loads the file and saves its change.
#pragma once

#include <string>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HTime.h"
#include "objects/model/HObject.h"

class HConfigFile;
class HConfigSection;
class HSchedEvent;

class HSchedEventManager : public HObject {
public:
    // The process's manager, made on first use.
    static HSchedEventManager& GetInstance();

    static void MakeEventName(const char* name, HBasicString<>& out);
    // Loads the job's entry file into configFile (its folder made when
    // missing); true when loaded or when the file does not exist yet (the
    // path is then kept for a later save).
    bool OpenEventFile(const char* fileName, HConfigFile& configFile);
    // A copy of the entry, owned by the caller (reference count 1), or null
    // without such an entry; HQVException 14143 when the file cannot be used.
    HSchedEvent* GetEvent(const char* fileName, const char* eventName);
    // Writes the entry anew: weekday -1 every day, else 0-6; false for an
    // unusable time or file.
    bool RegisterEvent(const char* fileName, const char* eventName, int weekday, const HTime& startTime,
                       const char* arguments);
    // Removes the entry's scheduling keys (its section and other keys stay);
    // true also when there was no such entry.
    bool UnregisterEvent(const char* fileName, const char* eventName);
    // Appends the stored form of an argument text to out: pieces joined by
    // single blanks, values holding quotes or line feeds single-quoted.
    static void ParseArguments(const char* text, HBasicString<>& out);

    // Whether fileName may name an entry file: a plain name with a template.
    static bool IsPermittedFileName(const char* fileName);
    // A name that can stand alone in a path: not empty, no separator, no
    // "..", no control byte.
    static bool IsPlainName(const char* name);
    // <data folder>/sched/dynamic, where the entry files are.
    static std::string GetEntryFolder();

private:
    HSchedEventManager() = default;
};

// Loads an entry file under the permission rule; see OpenEventFile.
bool OpenDynamicEventFile(const char* fileName, HConfigFile& configFile, bool createFolder);
// The crontab text of a start time; false for an unusable time.
bool MakeCrontabLine(int weekday, const HTime& time, HBasicString<>& out);
// Checks a five-field crontab text and stores its fields in section; false
// (section unchanged) when a field is refused, with the reason in error.
bool ParseCrontabExpression(const char* text, HConfigSection& section, std::string* error = nullptr);
bool WriteDynamicEvent(const char* fileName, const char* eventName, const char* crontab, const char* arguments);
bool RemoveDynamicEvent(const char* fileName, const char* eventName);
