// Workflow form import rows after each kind of first row (the current
// header, the two older headers, a seven-field form row, anything else),
// read by the CSV reader from a file. Property: no crash; the import makes
// one form and no other; every calculation item refers only to 0 or to an
// item before it in the form.
//
// Input: a byte choosing the first row, then the CSV text in UTF-8.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/workflow/WorkFlowClasses.h"
#include "QVObject/workflow/WorkFlowFormImport.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "StoreFuzzSystem.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

const char* const kFirstRows[] = {
    "Tarvex Quaden WorkFlow 9\n", "Tarvex QV WorkFlow\n", "Tarvex Quaden WorkFlow 6.5\n", "f,,,1,,,\n", "",
};

std::vector<HObject*> Members(HObject* owner, const char* name)
{
    std::vector<HObject*> members;
    auto* list = InterfaceOf<HCollection>(owner ? owner->GetObject(name) : nullptr);
    for (HIterator* each = list ? list->GetIterator() : nullptr; each && each->HasNext();)
        if (HObject* member = each->GetNext())
            members.push_back(member);
    return members;
}

bool IsEarlier(uint32_t id, const std::vector<uint32_t>& earlier)
{
    if (id == 0)
        return true;
    for (uint32_t before : earlier)
        if (before == id)
            return true;
    return false;
}

void CheckReferences(HObject* form)
{
    std::vector<uint32_t> earlier;
    for (HObject* item : Members(form, "Items")) {
        for (const char* operand : {"Operand1", "Operand2"})
            if (!item->GetProperty(operand)->IsEmpty())
                FUZZ_CHECK(IsEarlier(item->GetProperty(operand)->GetDWord(), earlier));
        for (uint32_t term : GetVectorIds(item->GetObject("SumTerms")))
            FUZZ_CHECK(IsEarlier(term, earlier));
        earlier.push_back(item->GetID());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t kind = input.TakeByte();
    const std::string text = kFirstRows[kind % std::size(kFirstRows)] + input.TakeRest();

    static const bool registered = (RegisterWorkFlowClasses(), true);
    (void)registered;
    MemoryStore store;
    FUZZ_CHECK(store.Create("", 3, nullptr));
    StoreFuzzSystem system(store, "WorkFlow");
    auto* root = static_cast<HTarget*>(store.GetRoot());
    auto* users = dynamic_cast<HContainerList*>(store.CreateObject("List"));
    root->SetObject("SystemUsers", users);
    auto* user = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    users->AddTail(user);
    system.user = user;

    const std::string path = ScratchFolder() + "/workflowform.csv";
    WriteWholeFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    HFormImportState state;
    const uint32_t formID = BeginFormImport(state)->GetID();
    try {
        ImportCsvRows(path.c_str(), "", false, [&](const HCsvRow& row) { return ImportFormRow(state, row); });
    } catch (const HQVException& e) {
        FUZZ_CHECK(e.GetCode() == 14013);
    }
    auto* list = InterfaceOf<HCollection>(GetForms());
    FUZZ_CHECK(list->GetCount() == 1);
    HObject* form = list->GetByID(formID);
    FUZZ_CHECK(form != nullptr);
    CheckReferences(form);
    return 0;
}
