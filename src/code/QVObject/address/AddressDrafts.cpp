// Input drafts (see AddressDrafts.h). A draft is copied from a card only
// when its user may read the card: the draft and its file copies are the
// user's own, so a copy would hand out what the card's rights keep back.
#include "QVObject/address/AddressDrafts.h"

#include <string>

#include "QVObject/address/AddressCards.h"
#include "QVObject/address/AddressFields.h"
#include "QVObject/address/AddressRights.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/common/RequestArguments.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kPrivateInBook = 15123;

const char* const kCompanyFields[] = {"Name",    "Yomi", "Sign",      "Section",   "Zip",       "Address",
                                      "Tel",     "Fax",  "URL",       "RoutePath", "RouteTime", "RouteFare",
                                      nullptr};
const char* const kPersonCopied[] = {"Private", "LastName", "FirstName", "LastYomi", "FirstYomi",
                                     "Post",    "Tel",      "Mail",      "Memo",     nullptr};
const char* const kPersonArguments[] = {"LastName", "FirstName", "LastYomi", "FirstYomi", "Post",
                                        "Tel",      "Mail",      "Memo",     "Group",     nullptr};
const char* const kPersonCleared[] = {"BID",  "LastName", "FirstName", "LastYomi", "FirstYomi",
                                      "Post", "Tel",      "Mail",      "Memo",     "Image",
                                      "CompanyID", "Private", "Group", "SearchCompany", nullptr};

HRecord* Draft(HObject* object)
{
    auto* draft = dynamic_cast<HRecord*>(object);
    if (!draft)
        HTHROW(HServerException, 501);
    return draft;
}

void Clear(HRecord* draft, const char* const* names)
{
    for (; *names; ++names)
        draft->RemoveProperty(*names);
    RemoveAllAddressFiles(draft, AddressDraftFileArea());
    draft->RemoveAllValues();
}

void CopyProperties(HObject* target, HObject* source, const char* const* names)
{
    for (; *names; ++names)
        target->SetProperty(*names, *source->GetProperty(*names));
}

// Each non-file custom field of the kind, unmade.
template <class Visit>
void ForEachValueItem(int kind, Visit visit)
{
    HCollection* items = FindAddressItems(kind);
    if (!items)
        return;
    for (HIterator* it = items->GetIterator(); it->HasNext();) {
        HObject* definition = it->GetNext();
        if (!IsAddressFileItem(definition))
            visit(definition->GetID());
    }
}

void SetValue(HRecord* draft, uint32_t item, const HValue& value)
{
    if (value.IsEmpty())
        draft->RemoveValue(item);
    else
        draft->SetValue(item, value);
}

void CopyValues(HRecord* draft, HRecord* card, int kind)
{
    ForEachValueItem(kind, [&](uint32_t item) { SetValue(draft, item, *card->GetValue(item)); });
}

void ValuesFromArguments(HRecord* draft, const HProperties& arguments, int kind)
{
    ForEachValueItem(kind, [&](uint32_t item) {
        SetValue(draft, item, ArgumentValue(arguments, std::to_string(item).c_str()));
    });
}

// The user may read the card: its own read permission and its book's.
bool MayCopy(HObject* card)
{
    return card && !card->GetProperty("Readable")->IsEmpty() && CanUseAddressBook(GetCardBookID(card), 0);
}

void SetCompanyID(HObject* draft, uint32_t companyID)
{
    if (companyID != 0)
        draft->SetProperty("CompanyID", HValue().SetInt(static_cast<int32_t>(companyID)));
    else
        draft->RemoveProperty("CompanyID");
}

HObject* InitDraft(HObject* object, HRecord* card, void (*clear)(HRecord*), void (*copy)(HRecord*, HRecord*))
{
    HRecord* draft = Draft(object);
    clear(draft);
    if (MayCopy(card))
        copy(draft, card);
    return draft;
}

}  // namespace

void ClearCompanyDraft(HRecord* draft)
{
    draft->RemoveProperty("BID");
    Clear(draft, kCompanyFields);
}

void ClearPersonDraft(HRecord* draft)
{
    Clear(draft, kPersonCleared);
}

void CopyCompanyToDraft(HRecord* draft, HRecord* company)
{
    CopyProperties(draft, company, kCompanyFields);
    CopyValues(draft, company, 0);
    CopyCardFilesToDraft(draft, company, 0);
}

void CopyPersonToDraft(HRecord* draft, HRecord* person)
{
    CopyProperties(draft, person, kPersonCopied);
    CopyValues(draft, person, 1);
    if (HObject* company = static_cast<HTarget*>(person)->GetRelation("Company"))
        SetCompanyID(draft, company->GetID());
    CopyCardFilesToDraft(draft, person, 1);
}

HObject* InitCompanyDraft(uint32_t companyID)
{
    // The draft first: a guest is refused before the cards are looked up.
    HObject* draft = GetCompanyDraft();
    return InitDraft(draft, FindAddressCompanyCard(companyID), ClearCompanyDraft, CopyCompanyToDraft);
}

HObject* InitPersonDraft(uint32_t personID)
{
    HObject* draft = GetPersonDraft();
    return InitDraft(draft, FindAddressPersonCard(personID), ClearPersonDraft, CopyPersonToDraft);
}

HObject* UpdateCompanyDraft(const HProperties& arguments, HAddressUploads uploads)
{
    HRecord* draft = Draft(GetCompanyDraft());
    draft->SetProperty("BID", ArgumentValue(arguments, "BID"));
    for (const char* const* name = kCompanyFields; *name; ++name)
        draft->SetProperty(*name, ArgumentValue(arguments, ("Company" + std::string(*name)).c_str()));
    ValuesFromArguments(draft, arguments, 0);
    UpdateCompanyDraftFiles(draft, arguments, uploads);
    return draft;
}

HObject* UpdatePersonDraft(const HProperties& arguments, HAddressUploads uploads, uint32_t companyID,
                           bool isPrivate)
{
    const uint32_t bookID = ArgumentValue(arguments, "BID").GetDWord();
    if (bookID != 0 && isPrivate)
        HTHROW(HQVException, kPrivateInBook);
    CheckAddressPictureUpload(uploads);
    HRecord* draft = Draft(GetPersonDraft());
    draft->SetProperty("BID", HValue().SetInt(static_cast<int32_t>(bookID)));
    for (const char* const* name = kPersonArguments; *name; ++name)
        draft->SetProperty(*name, ArgumentValue(arguments, *name));
    ValuesFromArguments(draft, arguments, 1);
    UpdatePersonDraftFiles(draft, arguments, uploads);
    if (isPrivate)
        draft->SetProperty("Private", GetTrueValue());
    else
        draft->RemoveProperty("Private");
    SetCompanyID(draft, companyID);
    return draft;
}

void SetPersonDraftCompany(uint32_t companyID)
{
    HRecord* draft = Draft(GetPersonDraft());
    SetCompanyID(draft, companyID);
    if (companyID == 0)
        ClearCompanyDraft(Draft(GetCompanyDraft()));
}
