// The queue of file actions run after the stores commit (see
// HServerFileActions.h).
#include "QV/server/HServerFileActions.h"

#include <fcntl.h>
#include <unistd.h>

#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

constexpr int kSourceMissing = 10302;

// Asks the kernel by really opening the file and closes it at once. The callers pass neither
// O_CREAT nor O_TRUNC, so the probe does not create a file or empty one.
bool Opens(const char* path, int flags)
{
    const int descriptor = open(path, flags | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    close(descriptor);
    return true;
}

// An existing destination must be one this process can write over.
void CheckDestination(const char* destination, int failureCode)
{
    // A destination that does not exist yet passes; its folder is made later, when the action
    // runs.
    if (access(destination, F_OK) == 0 && !Opens(destination, O_WRONLY))
        HTHROW(HServerException, failureCode);
}

bool IsEmptyPath(const char* path)
{
    return !path || !*path;
}

} // namespace

bool HServerFileActions::Append(HServerFileAction::Kind kind, const char* first, const char* second,
                                HUploadedFile* upload)
{
    // The action is filled in its place in the list, so one that Set refuses must be taken off the
    // tail again. Otherwise a kNone entry would stay behind and IsEmpty would report work to do.
    HServerFileAction* action = m_actions.AddNew();
    if (action->Set(kind, first, second, upload))
        return true;
    m_actions.DeleteAt(m_actions.GetTailPosition());
    return false;
}

void HServerFileActions::CheckSource(const char* source, bool exemptPending, int unreadableCode) const
{
    // After a queued copy from A to B, a copy from B to C is accepted although B does not exist
    // yet, because the queue runs in order and B is there by then.
    if (exemptPending && IsPendingFileTarget(source))
        return;
    if (!FileExists(source))
        HTHROW(HServerException, kSourceMissing);
    if (!Opens(source, O_RDONLY))
        HTHROW(HServerException, unreadableCode);
}

bool HServerFileActions::QueueUploadSave(HUploadedFile* upload, const char* destination)
{
    if (IsEmptyPath(destination))
        return false;
    CheckDestination(destination, 201);
    return Append(HServerFileAction::kSaveUpload, destination, nullptr, upload);
}

bool HServerFileActions::QueueFileCopy(const char* source, const char* destination)
{
    if (IsEmptyPath(source) || IsEmptyPath(destination))
        return false;
    CheckSource(source, true, 202);
    CheckDestination(destination, 202);
    return Append(HServerFileAction::kCopy, source, destination, nullptr);
}

void HServerFileActions::QueueFileMove(const char* source, const char* destination, bool force)
{
    if (IsEmptyPath(source) || IsEmptyPath(destination))
        return;
    // The flag is inverted: force true means no exemption for pending targets. An unreadable
    // source gives 202 here too, while 203 is kept for the destination.
    CheckSource(source, !force, 202);
    CheckDestination(destination, 203);
    Append(HServerFileAction::kMove, source, destination, nullptr);
}

void HServerFileActions::QueueFileRemove(const char* path)
{
    // Nothing is checked when a removal is queued. A null or empty path is refused by Set, and
    // that result is dropped, so the call then does nothing.
    Append(HServerFileAction::kRemove, path, nullptr, nullptr);
}

bool HServerFileActions::IsPendingFileTarget(const char* path) const
{
    if (!path)
        return false;
    for (auto position = m_actions.GetHeadPosition(); position; position = position->pNext) {
        // Removals have no target and are passed over.
        const HBasicString<>* target = HItems<HServerFileAction>::ItemAt(position)->GetTarget();
        if (target && StrICmp(target->GetText(), path) == 0)
            return true;
    }
    return false;
}

void HServerFileActions::RunFileActions()
{
    // The head is fetched anew each time because the finished action is deleted at the end of the
    // round.
    while (auto head = m_actions.GetHeadPosition()) {
        try {
            HItems<HServerFileAction>::ItemAt(head)->Execute();
        } catch (...) {
            // The failed action goes with the rest, so a later call cannot run it again. Actions
            // that finished before it are not undone.
            m_actions.DeleteAll();
            throw;
        }
        m_actions.DeleteAt(head);
    }
}
