// HSchedEventManager: the timed entries of the batch jobs, one ini file per
// job in "sched/dynamic" below the data folder, one section "event:" + entry
// name per entry with its crontab fields, and the job's settings in the
// section "resource". The service that starts the jobs reads the files;
// nothing here acts on the times. A job name becomes a file name only when
// it is a plain name (no separator, no "..", no control byte) and the page
// folder holds a template file of exactly that name in "sched/dynamic", so
// a request can reach no other file.
#pragma once

#include "TXTools/files/HConfigFile.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HTime.h"

class HSchedEvent;

class HSchedEventManager {
public:
    static HSchedEventManager& GetInstance();

    // "event:" + name.
    static void MakeEventName(const char* name, HBasicString<>& out);
    // A plain file name: not empty, no "/" or "\", not "." or "..", no byte
    // below 0x20 or 0x7F.
    static bool IsPlainName(const char* name);

    // Loads the job's entry file into config (its path kept there, so that a
    // save creates it); true also when the file does not exist yet, false
    // for a name that may not be opened or a file that cannot be read.
    bool OpenEventFile(const char* fileName, HConfigFile& config);
    // A copy of the entry's section, owned by the caller; null without the
    // section; HQVException 14143 when the file cannot be opened.
    HSchedEvent* GetEvent(const char* fileName, const char* eventName);
    // Weekday -1 for every day, else 0 (Sunday) to 6. False when the time is
    // unusable, the fields do not validate or the file cannot be opened or
    // saved; nothing is saved before the fields validate.
    bool RegisterEvent(const char* fileName, const char* eventName, int weekday, const HTime& start,
                       const char* arguments);
    // Removes the entry's time fields, "type", "arguments" and "execution";
    // true also without such an entry.
    bool UnregisterEvent(const char* fileName, const char* eventName);
    // The job's log, "<log folder>/sched/dynamic/<name>.log"; false for a
    // name that is not plain.
    static bool GetJobLogPath(const char* jobName, HBasicString<>& out);

    // Appends the normalised argument text (pieces at single blanks, trimmed,
    // "name=value" values quoted when they hold a quote or a line feed).
    static void ParseArguments(const char* text, HBasicString<>& out);
    // True when the five crontab fields validate; then they are stored in
    // the section under "minute" ... "week".
    static bool ParseCrontabExpression(const char* text, HConfigSection& section);

private:
    HSchedEventManager() = default;
};
