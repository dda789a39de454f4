// The old-event deletion. The machine's operator runs it, so it removes
// without the administrator check of the pages' removal.
#include "QV/batch/HScheduleBatchCommand.h"

#include <cstdlib>
#include <cstring>

#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/schedule/ScheduleDataRemoval.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/values/HDate.h"

// Deletes old calendar events from the command line: ParseOptions stores the command word and the
// year in members, and Execute then acts on them. The options must be parsed first, since Execute
// builds its date limit from the year without checking again that one was given.
HScheduleBatchCommand::HScheduleBatchCommand(const char* name, int openWaitSeconds)
    : HBatchCommandBase(name, openWaitSeconds)
{
    m_forceMaintenance = true;
    m_writePidFile = true;
    m_noResultLog = true;
    m_alwaysExitMaintenance = true;
}

int HScheduleBatchCommand::ParseOptions(HCGIArgs& args)
{
    const int base = HBatchCommandBase::ParseOptions(args);
    if (base != 1)
        return base;
    // Taking a value moves position onto it, so the value is not read as an option in the next
    // round.
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const char* option = HCGIArgs::ItemAt(position)->GetName().GetText();
        if (std::strcmp(option, "-exec") == 0) {
            if (!position->pNext) {
                LogError(0, "Invalid parameter: -exec, command not found");
                return -1;
            }
            position = position->pNext;
            m_command = HCGIArgs::ItemAt(position)->GetName();
        } else if (std::strcmp(option, "-e") == 0 && position->pNext) {
            position = position->pNext;
            const char* year = HCGIArgs::ItemAt(position)->GetName().GetText();
            if (!*year || !IsNumberText(year)) {
                LogError(0, "Expire year not found.");
                return -1;
            }
            m_year = static_cast<int32_t>(std::atol(year));
            m_hasYear = true;
        }
    }
    // Checked after the loop, so "-e" may stand before or after "-exec". A trailing "-e" without a
    // value also ends here when the command is "delete".
    if (m_command.Compare("delete") == 0 && !m_hasYear) {
        LogError(0, "Expire year not found.");
        return -1;
    }
    return 1;
}

bool HScheduleBatchCommand::Execute(HServer&, HCGIArgs&)
{
    if (m_command.Compare("delete") != 0)
        return true;
    if (auto* system = dynamic_cast<HQVSystem*>(&HSystem::GetInstance()))
        system->OpenForWriting("Calendar");
    LogMessage("Run Delete All Schedule: - %d", static_cast<int>(m_year));
    // The year keeps its low 16 bits, as a stored date does.
    HDate limit{};
    // With "-e 2020" the limit is 2020-01-01: an event that ended on 2019-12-31 goes.
    limit.Set(m_year, 1, 1);
    RemoveEventsEndedBefore(limit);
    LogMessage("Finish Delete All Schedule");
    return true;
}
