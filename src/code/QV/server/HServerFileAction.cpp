// The execution of one queued file action (see HServerFileAction.h).
#include "QV/server/HServerFileAction.h"

#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/PathNames.h"
#include "objects/shell/HUploadedFile.h"

namespace {

// Thrown when a copy or move finds its source gone at run time, apart from the 201 to 203 codes of
// the action itself.
constexpr int kSourceMissing = 10302;

// Makes the missing folders of a target before the file is put there. A path that yields no
// directory part, or an empty one, passes without a check, so a problem with it shows only in the
// file operation that follows.
void RequireFolderOf(const HBasicString<>& path, int failureCode)
{
    HBasicString<> folder;
    if (GetDirectoryPart(path, folder) && !folder.IsEmpty() && !CreateDirectoryPath(folder.GetText(), true))
        HTHROW(HServerException, failureCode);
}

void RequireSource(const HBasicString<>& path)
{
    if (!FileExists(path.GetText()))
        HTHROW(HServerException, kSourceMissing);
}

} // namespace

bool HServerFileAction::Set(Kind kind, const char* first, const char* second, HUploadedFile* upload)
{
    const bool twoPaths = kind == kCopy || kind == kMove;
    // The paths are checked before any member changes, so a refused call leaves the action as it
    // was. Only a copy or move needs the second path.
    if (!first || !*first || (twoPaths && (!second || !*second)))
        return false;
    m_kind = kind;
    m_first = first;
    // Members the kind does not use are reset, and a null second path of an upload or removal does
    // not reach the string.
    m_second = twoPaths ? second : "";
    m_upload = kind == kSaveUpload ? upload : nullptr;
    return true;
}

// The pointer refers to a member of this action, so it is valid only as long as the action stays
// in its queue.
const HBasicString<>* HServerFileAction::GetTarget() const
{
    switch (m_kind) {
    case kSaveUpload:
        return &m_first;
    case kCopy:
    case kMove:
        return &m_second;
    default:
        return nullptr;
    }
}

void HServerFileAction::Execute() const
{
    switch (m_kind) {
    case kSaveUpload:
        if (!m_upload)
            HTHROW(HServerException, 201);
        RequireFolderOf(m_first, 201);
        if (!m_upload->MoveTo(m_first.GetText()))
            HTHROW(HServerException, 201);
        break;
    case kCopy:
        RequireSource(m_first);
        RequireFolderOf(m_second, 202);
        if (!CopyFile(m_first.GetText(), m_second.GetText(), false))
            HTHROW(HServerException, 202);
        break;
    case kMove:
        // The source comes first: a move whose source is gone throws 10302 before any folder is
        // made for the target.
        RequireSource(m_first);
        RequireFolderOf(m_second, 203);
        if (!MoveFile(m_first.GetText(), m_second.GetText(), false))
            HTHROW(HServerException, 203);
        break;
    case kRemove:
        DeleteFile(m_first.GetText());
        break;
    case kNone:
        break;
    }
}
