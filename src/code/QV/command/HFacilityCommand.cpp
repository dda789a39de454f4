// The command object "Facility" (see HFacilityCommand.h).
#include "QV/command/HFacilityCommand.h"

#include <optional>

#include "QV/command/ImportCSVFile.h"
#include "QV/server/HMultiPart.h"
#include "QVObject/common/FormPost.h"
#include "TXTools/process/HException.h"
#include "QVObject/schedule/FacilityLogic.h"
#include "QVObject/schedule/HFacilitySearch.h"

namespace {

constexpr int kMaxRows = 100000;

// The request's upload "File" as the facility logic takes it; none when the
// request has no such upload.
std::optional<HFacilityImage> UploadedImage()
{
    HFileItem* file = GetMultiPart().Find("File");
    if (!file)
        return std::nullopt;
    HFacilityImage image;
    image.fileName = file->GetFileName();
    image.path = file->GetTemporaryPath();
    image.size = file->GetSize();
    return image;
}

HBasicString<> TextParameter(const char* name)
{
    return HBasicString<>(RequestParameter(name).GetString());
}

HIdList IdParameters(const char* name)
{
    HIdList ids;
    for (const HValue& value : RequestParameterValues(name))
        ids.push_back(value.GetDWord());
    return ids;
}

} // namespace

const HValue* HFacilityCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HFacilityCommand> table[] = {
        {"Add", 0, &HFacilityCommand::Add},
        {"Modify", 0, &HFacilityCommand::Modify},
        {"Delete", 0, &HFacilityCommand::Delete},
        {"DeleteMulti", 0, &HFacilityCommand::DeleteMulti},
        {"DeleteAll", 0, &HFacilityCommand::DeleteAll},
        {"AddGroup", 0, &HFacilityCommand::AddGroup},
        {"ModifyGroup", 0, &HFacilityCommand::ModifyGroup},
        {"DeleteGroup", 0, &HFacilityCommand::DeleteGroup},
        {"DeleteMultiGroup", 0, &HFacilityCommand::DeleteMultiGroup},
        {"DeleteAllGroup", 0, &HFacilityCommand::DeleteAllGroup},
        {"ImportCSV", 0, &HFacilityCommand::ImportCSV},
        {"GetSearch", 0, &HFacilityCommand::GetSearch},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HFacilityCommand::Add(HArgs&)
{
    const std::optional<HFacilityImage> image = UploadedImage();
    const uint32_t id = AddFacility(TextParameter("Name").GetText(), TextParameter("Memo").GetText(),
                                    RequestParameter("GID").GetDWord(), image ? &*image : nullptr);
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HFacilityCommand::Modify(HArgs&)
{
    const std::optional<HFacilityImage> image = UploadedImage();
    ModifyFacility(RequestParameter("ID").GetDWord(), TextParameter("Name").GetText(), TextParameter("Memo").GetText(),
                   RequestParameter("GID").GetDWord(), image ? &*image : nullptr,
                   !RequestParameter("Remove").IsEmpty());
    return CommandNull();
}

const HValue* HFacilityCommand::Delete(HArgs&)
{
    RemoveFacility(RequestParameter("ID").GetDWord());
    return CommandNull();
}

const HValue* HFacilityCommand::DeleteMulti(HArgs&)
{
    RemoveFacilities(IdParameters("FID"));
    return CommandNull();
}

const HValue* HFacilityCommand::DeleteAll(HArgs&)
{
    RemoveAllFacilities();
    return CommandNull();
}

const HValue* HFacilityCommand::AddGroup(HArgs&)
{
    return CommandInt(static_cast<int32_t>(AddFacilityGroup(TextParameter("Name").GetText())));
}

const HValue* HFacilityCommand::ModifyGroup(HArgs&)
{
    ModifyFacilityGroup(RequestParameter("GID").GetDWord(), TextParameter("Name").GetText());
    return CommandNull();
}

const HValue* HFacilityCommand::DeleteGroup(HArgs&)
{
    RemoveFacilityGroup(RequestParameter("GID").GetDWord());
    return CommandNull();
}

const HValue* HFacilityCommand::DeleteMultiGroup(HArgs&)
{
    RemoveFacilityGroups(IdParameters("FGID"));
    return CommandNull();
}

const HValue* HFacilityCommand::DeleteAllGroup(HArgs&)
{
    RemoveAllFacilityGroups();
    return CommandNull();
}

const HValue* HFacilityCommand::ImportCSV(HArgs&)
{
    // Every row checks the administrator too; checked first, a refused
    // import reads no file.
    RequireAdministratorPost();
    const HBasicString<> encoding(RequestParameter("fencoding").GetString());
    const int rejected = ImportCSVFile(nullptr, "Calendar", "Facility", encoding.GetText(),
                                       RequestParameter("ItemName").GetInt() != 0, &ImportFacilityRow, kMaxRows);
    if (rejected < 0)
        HTHROW(HServerException, 501);
    return CommandInt(rejected);
}

const HValue* HFacilityCommand::GetSearch(HArgs& args)
{
    HObject* collection = CommandArgObject(args, 0);
    if (!collection)
        return CommandNull();
    return CommandObject(GetFacilitySearch(collection));
}
