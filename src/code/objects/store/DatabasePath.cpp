// Store file paths (see DatabasePath.h). The whole part below the data
// folder is checked, so a separator hidden in the extension cannot lead out
// either.
#include "objects/store/DatabasePath.h"

#include "TXTools/files/PathChecks.h"
#include "TXTools/files/UserDirectory.h"

namespace {

HBasicString<>& DataFolderName()
{
    static HBasicString<> name("data");
    return name;
}

}  // namespace

void SetDataFolderName(const char* name)
{
    DataFolderName() = name;
}

const char* GetDataFolderName()
{
    return DataFolderName().GetText();
}

bool MakeDatabasePath(HBasicString<>& out, const char* name, uint32_t id, const char* extension)
{
    out = "";
    if (!name || !*name)
        return false;
    if (!extension || !*extension)
        extension = "odbx";
    HBasicString<> relative;
    if (id != 0)
        relative.Format("%s/%lu.%s", name, static_cast<unsigned long>(id), extension);
    else
        relative.Format("%s.%s", name, extension);
    relative.ReplaceChar('\\', '/');
    if (!IsSafePath(relative.GetText()))
        return false;
    out.Format("%s%s/%s", GetUserDirectory().GetText(), GetDataFolderName(), relative.GetText());
    return true;
}
