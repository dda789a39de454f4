// The bulletin templates' files (see SampleDataFiles.h). A file becomes an
// upload of the request that copies it when it is saved, so the sample
// folder keeps it for the next template.
#include "QVObject/admin/SampleDataFiles.h"

#include <sys/stat.h>

#include <climits>

#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/admin/UserSwitchHooks.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/model/HVector.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr int kNoSuchFile = 10302;
constexpr int kNotRun = 101;

class HSampleFileUpload : public HUploadedFile {
public:
    HSampleFileUpload(std::string name, std::string path) : m_name(std::move(name)), m_path(std::move(path)) {}

    const char* GetPartName() const override { return "File"; }
    const char* GetFileName() const override { return m_name.c_str(); }
    int32_t GetSize() const override
    {
        struct stat status;
        if (stat(m_path.c_str(), &status) != 0 || status.st_size > INT32_MAX)
            return -1;
        return static_cast<int32_t>(status.st_size);
    }
    std::string ReadFirstBytes(size_t count) const override { return ReadFileStart(m_path.c_str(), count); }
    const char* GetTemporaryPath() const override { return m_path.c_str(); }
    int MoveTo(const char* target) override { return CopyFile(m_path.c_str(), target, false) ? 1 : 0; }

private:
    std::string m_name;
    std::string m_path;
};

std::vector<std::string> NamesOf(HObject* entry)
{
    std::vector<std::string> names;
    HVector* files = InterfaceOf<HVector>(entry->GetObject("Files"));
    for (int32_t i = 0; files && i < files->GetCount(); ++i) {
        const char* name = files->GetAt(i)->GetString();
        if (name && *name)
            names.emplace_back(name);
    }
    return names;
}

// The path of a checked name below the file folder: a regular file there,
// not a link, which could lead anywhere.
std::string PathOf(const std::string& name)
{
    HBasicString<> path;
    struct stat status;
    if (!IsSampleFileName(name) || !AppendFilePathName(path, name.c_str()) || lstat(path.GetText(), &status) != 0 ||
        !S_ISREG(status.st_mode))
        HTHROW(HServerException, kNoSuchFile);
    return path.GetText();
}

} // namespace

bool IsSampleFileName(const std::string& name)
{
    return !name.empty() && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos && name != "." &&
           name != "..";
}

void CheckSampleFiles(HObject* entry)
{
    for (const std::string& name : NamesOf(entry))
        PathOf(name);
}

std::vector<uint32_t> AddSampleDraftFiles(HObject* entry)
{
    CheckSampleFiles(entry);
    std::vector<uint32_t> drafts;
    const std::vector<std::string> names = NamesOf(entry);
    if (names.empty())
        return drafts;
    const HUserSwitchHooks& hooks = GetUserSwitchHooks();
    if (!hooks.runFileActions)
        HTHROW(HServerException, kNotRun);
    for (const std::string& name : names) {
        HSampleFileUpload upload(name, PathOf(name));
        if (const uint32_t id = HPersonalLogic::AddDraftFileFromUpload(upload, false, nullptr, 0)) {
            // The upload lives only for this call: its save runs before it goes.
            hooks.runFileActions();
            drafts.push_back(id);
        }
    }
    return drafts;
}
