// The command object "File" (see HFileCommand.h): its method table in
// dispatch order.
#include "QV/command/HFileCommand.h"

// Turns a method name from a page into a call of the matching member function. Call hands its
// table, this object and the caller's arguments to DispatchCommand and returns that answer
// unchanged. The methods it reaches take their input from the request's parameters, from the
// argument list, or from both, and do their own checks of user and form.
HFileCommand::HFileCommand() = default;
HFileCommand::~HFileCommand() = default;

const HValue* HFileCommand::Call(const char* method, HArgs& args)
{
    // Each number is one more than the highest argument index its method reads: GetTextContent
    // reads arguments 0 to 3 and has 4, while methods that read only request parameters have 0.
    // DeleteAll and RepairHierarchy are the exceptions: they have 0 but take arguments, and count
    // them themselves after the administrator check, throwing 301 when too few came. Keep a number
    // in step with its method's body. The rows hold member pointers and no object, so one static
    // table serves every instance.
    static const HCommandMethod<HFileCommand> table[] = {
        {"PersonalConfig", 0, &HFileCommand::PersonalConfig},
        {"Add", 0, &HFileCommand::Add},
        {"Modify", 0, &HFileCommand::Modify},
        {"Lock", 0, &HFileCommand::Lock},
        {"Unlock", 0, &HFileCommand::Unlock},
        {"Upload", 0, &HFileCommand::Upload},
        {"Delete", 0, &HFileCommand::Delete},
        {"DeleteMulti", 0, &HFileCommand::DeleteMulti},
        {"RollBack", 0, &HFileCommand::RollBack},
        {"Restore", 0, &HFileCommand::Restore},
        {"GetSizeKB", 1, &HFileCommand::GetSizeKB},
        {"CanRestore", 1, &HFileCommand::CanRestore},
        {"IsInformed", 1, &HFileCommand::IsInformed},
        {"GetSharedFile", 1, &HFileCommand::GetSharedFile},
        {"DownloadZipFile", 0, &HFileCommand::DownloadZipFile},
        {"GetExportMaxFileSizeMB", 0, &HFileCommand::GetExportMaxFileSizeMB},
        {"AddFolder", 0, &HFileCommand::AddFolder},
        {"ModifyFolder", 0, &HFileCommand::ModifyFolder},
        {"ModifyFolderMemo", 0, &HFileCommand::ModifyFolderMemo},
        {"DeleteFolder", 0, &HFileCommand::DeleteFolder},
        {"GetFolder", 0, &HFileCommand::GetFolder},
        {"GetHiddenFolder", 2, &HFileCommand::GetHiddenFolder},
        {"ConvertGroupID", 1, &HFileCommand::ConvertGroupID},
        {"IsAvailableGroupFolder", 1, &HFileCommand::IsAvailableGroupFolder},
        {"GetFormattedFolderTotalSize", 2, &HFileCommand::GetFormattedFolderTotalSize},
        {"GetFormattedTrushTotalSize", 0, &HFileCommand::GetFormattedTrushTotalSize},
        {"NormalizeTotalSizeAll", 0, &HFileCommand::NormalizeTotalSizeAll},
        {"IsTotalSizeNormalized", 2, &HFileCommand::IsTotalSizeNormalized},
        {"SetViewOption", 0, &HFileCommand::SetViewOption},
        {"GetTextContent", 4, &HFileCommand::GetTextContent},
        {"SubscribeFolder", 0, &HFileCommand::SubscribeFolder},
        {"UnsubscribeFolder", 0, &HFileCommand::UnsubscribeFolder},
        {"AdminSubscribeFolder", 2, &HFileCommand::AdminSubscribeFolder},
        {"IsSubscribedFolder", 2, &HFileCommand::IsSubscribedFolder},
        {"IsForceSubscribedFolder", 2, &HFileCommand::IsForceSubscribedFolder},
        {"UpdateAccessTime", 0, &HFileCommand::UpdateAccessTime},
        {"SetFolderAccess", 0, &HFileCommand::SetFolderAccess},
        {"SetFileLimit", 0, &HFileCommand::SetFileLimit},
        {"SetAttachFileLimit", 0, &HFileCommand::SetAttachFileLimit},
        {"ModifyFileSubject", 0, &HFileCommand::ModifyFileSubject},
        {"ModifyFolderName", 0, &HFileCommand::ModifyFolderName},
        {"DeleteAll", 0, &HFileCommand::DeleteAll},
        {"CheckHierarchy", 0, &HFileCommand::CheckHierarchy},
        {"CheckHierarchyToRoot", 1, &HFileCommand::CheckHierarchyToRoot},
        {"RepairHierarchy", 0, &HFileCommand::RepairHierarchy},
    };
    // The table goes in without a count or an end row, so it must stay a true array whose type
    // carries its length.
    return DispatchCommand(*this, table, method, args);
}
