// Project logos (see ProjectLogo.h).
#include "QVObject/project/ProjectLogo.h"

#include "QVObject/common/AttachedFiles.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectAccess.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HPersist.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/shell/ImageFiles.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

// Replaces or removes a project's logo in a fixed sequence: the right and the upload are checked
// first, then the old child and its file go, then a new child is made whose id names the new file.
// SetLogo drives the other functions in that order, and file changes are only queued through the
// request's file actions.
constexpr int kNotMade = 502;
constexpr const char* kLogoFolder = "Project";

int32_t Now()
{
    return GetGeneralSystem()->GetRequestTime();
}

} // namespace

namespace HProjectLogic {

void CheckLogoUpload(const HUploadedFile& upload)
{
    CheckImageFileName(upload.GetFileName());
    CheckImageFileContent(upload);
}

bool DropLogo(HObject* project)
{
    HObject* logo = project->GetObject("Logo");
    if (!logo)
        return false;
    // A child whose id is 0 has no file to name, so only the child itself goes.
    if (logo->GetID() != 0)
        RemoveAttachedFile(GetGeneralSystem()->GetFileActions(), kLogoFolder, logo->GetID(), 0);
    // Comes last, since the file's removal above still needs the child's id.
    project->RemoveObject("Logo");
    return true;
}

void AddLogo(HObject* project, HUploadedFile& upload)
{
    HPersist* logo = CreateObjectByClassName("Object", project);
    if (!project->SetObject("Logo", logo))
        HTHROW(HServerException, kNotMade);
    logo->SetProperty("FileName", upload.GetFileName());
    logo->SetProperty("TimeStamp", HValue().SetTimeStamp(Now()));
    HBasicString<> path;
    if (!MakeFilePath(path, kLogoFolder, logo->GetID(), 0) ||
        !GetGeneralSystem()->GetFileActions().QueueUploadSave(&upload, path.GetText()))
        HTHROW(HServerException, kNotMade);
}

void SetLogo(uint32_t pid, HUploadedFile* upload)
{
    HProject* project = GetProjectToManage(pid);
    if (upload)
        CheckLogoUpload(*upload);
    // The result is not needed: a project without a logo goes on in the same way.
    DropLogo(project);
    if (!upload)
        return;
    AddLogo(project, *upload);
    SetLastModified(project, Now());
}

} // namespace HProjectLogic
