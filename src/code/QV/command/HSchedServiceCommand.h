// HSchedServiceCommand: the command object "Sched", the administration of
// the batch jobs' timed entries (HSchedEventManager): registering, reading
// and editing them, the jobs' settings in the section "resource", a backup
// folder's check and the jobs' logs. Only the administrator reaches it;
// every change also needs the session's posted form. It keeps one entry open
// for editing between "BeginEditEvent" and "EndEditEvent" of one request;
// changes not ended are lost with the process.
#pragma once

#include <memory>
#include <vector>

#include "QV/command/HCommandBase.h"
#include "TXTools/files/HConfigFile.h"

class HSchedEvent;

class HSchedServiceCommand : public HCommandBase {
public:
    HSchedServiceCommand();
    ~HSchedServiceCommand() override;
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* GetEvent(HArgs& args);
    // (file, event, weekday, start, end, arguments): the end adds "-e" and
    // the seconds from start to end (the next day when it lies before).
    const HValue* RegisterEvent(HArgs& args);
    const HValue* UnregisterEvent(HArgs& args);
    const HValue* SetEventResource(HArgs& args);
    const HValue* GetEventResource(HArgs& args);
    const HValue* BeginEditEvent(HArgs& args);
    const HValue* GetEventParameter(HArgs& args);
    const HValue* SetEventParameter(HArgs& args);
    const HValue* EndEditEvent(HArgs& args);
    const HValue* ExportEventLog(HArgs& args);
    const HValue* EventLogExists(HArgs& args);
    // True for an absolute folder that is neither the data nor the file
    // folder nor inside either; HQVException 14141 otherwise.
    const HValue* IsValidBackupDir(HArgs& args);

private:
    // The open section's value of the key, from the edit buffer when the
    // entry is the one open, else from its file (14143 when unreadable).
    const HValue* ReadEntryValue(const char* entry, const char* section, const char* key);
    bool IsEditing(const char* entry) const;

    HBasicString<> m_editName;
    HConfigFile m_editFile;
    // The entries handed to the page, kept until the process ends.
    std::vector<std::unique_ptr<HSchedEvent>> m_events;
};
