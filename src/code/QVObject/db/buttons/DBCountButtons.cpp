// Count buttons (see DBCountButtons.h).
#include "QVObject/db/buttons/DBCountButtons.h"

#include <string>
#include <vector>

#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/editors/DBTypedEditor.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/process/HException.h"
#include "objects/model/HProperties.h"

namespace {

// Lists the users of a record's count button and toggles the logged-in user's press. Listing makes
// its own checks on record and field before it reads, while toggling only puts the wanted state
// into the request's parameters and leaves the change to the record editor.
constexpr int kMissingObject = 501;
constexpr int kReadRefused = 13722;

} // namespace

HVector* GetCountButtonUsersByNumber(uint32_t did, int32_t number, uint32_t fieldID)
{
    HObject* inner = GetDatabaseInner(did, 0);
    HObject* record = FindRecordByNumber(inner, number);
    // Must come before the rights check, which takes a null record as a question about the whole
    // database.
    if (!record)
        HTHROW(HServerException, kMissingObject);
    RequireRecordRight(did, HDBBaseAccess::kRead, record);
    HDBField* field = FindField(inner, fieldID);
    // A missing field is not refused here; its id goes on to GetCountButtonUsers.
    if (field && !field->IsReadable())
        HTHROW(HQVException, kReadRefused);
    return GetCountButtonUsers(record, fieldID);
}

void MakeCountButtonOffLabel(const char* label, HBasicString<>& out)
{
    out.Format("%s%s", label ? label : "", "を取り消す");
}

void ToggleCountButton(uint32_t did, int32_t number, uint32_t fieldID, bool off, HProperties& parameters)
{
    HDBField* field = FindField(GetDatabaseInner(did, 0), fieldID);
    if (!field || field->GetType() != HDBFieldDefs::kCountButton)
        return;
    const std::string name = std::to_string(fieldID);
    // A parameter the request already carries is reused and its value overwritten, so off alone
    // decides the state.
    HProperty* input = parameters.Find(name.c_str());
    if (!input)
        input = parameters.Add(name.c_str());
    input->GetValue().SetString(off ? "off" : "on");
    // For field 7 with off set, parameter "7" holds "off" and the list {7} keeps the edit to that
    // field.
    const std::vector<uint32_t> only{fieldID};
    HDBVantoRecordEditor(did, parameters).EditRecord(number, &only, 0, 0);
}
