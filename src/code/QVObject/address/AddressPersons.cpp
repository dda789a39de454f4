// Person cards and their indexes (see AddressPersons.h). Every check that
// can refuse a change runs before the card is touched.
#include "QVObject/address/AddressPersons.h"

#include <algorithm>
#include <functional>

#include "QVObject/address/AddressCards.h"
#include "QVObject/address/AddressCompanies.h"
#include "QVObject/address/AddressDrafts.h"
#include "QVObject/address/AddressFields.h"
#include "QVObject/address/AddressGroups.h"
#include "QVObject/address/AddressKeys.h"
#include "QVObject/address/AddressRights.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/address/HAddressStringRelation.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/mailformat/MailAddressSplit.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/strings/Words.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kRefused = 101;
constexpr int kNotFound = 501;
constexpr int kNoRight = 10103;
constexpr int kEmptyKey = 10201;
constexpr int kBlank = 10204;
constexpr int kNotKana = 14003;
constexpr int kMissingPerson = 15105;
constexpr int kPrivateInBook = 15123;
constexpr int kPrivateMove = 15137;
constexpr int kMoveWithCompany = 15138;

HValue Text(const std::string& text)
{
    HValue value;
    value.SetString(text.c_str());
    return value;
}

std::string Argument(const HProperties& arguments, const char* name)
{
    const char* text = ArgumentValue(arguments, name).GetString();
    return text ? text : "";
}

HMap* Map(HObject* object)
{
    return InterfaceOf<HMap>(object);
}

bool IsPrivate(HObject* person)
{
    return !person->GetProperty("Private")->IsEmpty();
}

uint32_t Owner(HObject* person)
{
    return person->GetProperty("UID")->GetDWord();
}

// The private person is its owner's or the administrator's to change; a
// person of a book needs the book's full right. Its book id.
uint32_t RequirePersonWriter(HObject* person)
{
    const uint32_t user = RequireAddressLogin();
    if (IsPrivate(person) && Owner(person) != user && !IsAddressAdministrator())
        HTHROW(HServerException, kNoRight);
    const uint32_t bookID = GetCardBookID(person);
    CheckAddressBookWritable(bookID);
    return bookID;
}

// The card or draft with its custom values.
HRecord* Record(HObject* object)
{
    auto* record = dynamic_cast<HRecord*>(object);
    if (!record)
        HTHROW(HServerException, kNotFound);
    return record;
}

// Where a person's names and standard fields come from: the request's
// arguments or the user's draft.
using PersonText = std::function<std::string(const char*)>;

PersonText ArgumentText(const HProperties& arguments)
{
    return [&arguments](const char* name) { return Argument(arguments, name); };
}

PersonText SourceText(HObject* source)
{
    return [source](const char* name) { return PropertyText(source, name); };
}

// The reading key of the names, checked before anything is written.
std::string CheckPersonNames(const PersonText& textOf)
{
    const std::string joined = textOf("LastName") + textOf("FirstName");
    if (!IsWellFormedUTF8(joined.c_str(), static_cast<int32_t>(joined.size())))
        HTHROW(HServerException, kBlank);
    HBasicString<> yomi((textOf("LastYomi") + " " + textOf("FirstYomi")).c_str());
    TrimSpaces(yomi, true);
    if (yomi.GetLength() == 0)
        HTHROW(HServerException, kBlank);
    if (!IsKanaText(yomi.GetText(), -1))
        HTHROW(HQVException, kNotKana);
    std::string key;
    if (!MakeReadingKey(yomi.GetText(), key))
        HTHROW(HServerException, kEmptyKey);
    HObject* settings = GetAddressPersonObject();
    for (const char* field : {"Post", "Tel", "Mail", "Memo"}) {
        if (!IsAddressFieldFlag(settings, field, "Disable") && IsAddressFieldFlag(settings, field, "Necessary") &&
            IsBlank(textOf(field).c_str()))
            HTHROW(HServerException, kBlank);
    }
    return key;
}

// The names, the required values and the picture upload of the request.
std::string CheckPersonArgs(const HProperties& arguments, HAddressUploads uploads)
{
    const std::string key = CheckPersonNames(ArgumentText(arguments));
    CheckAddressItemValues(1, AddressItemArguments(arguments));
    CheckAddressPictureUpload(uploads);
    return key;
}

std::string CheckPersonSource(HObject* source)
{
    const std::string key = CheckPersonNames(SourceText(source));
    CheckAddressItemValues(1, AddressItemValuesOf(Record(source)));
    return key;
}

void WritePersonFields(HObject* person, const std::string& key, const PersonText& textOf)
{
    for (const char* name : {"LastName", "FirstName", "LastYomi", "FirstYomi"})
        person->SetProperty(name, textOf(name).c_str());
    person->SetProperty("Key", key.c_str());
    HObject* settings = GetAddressPersonObject();
    for (const char* field : {"Post", "Tel", "Mail", "Memo"})
        SetAddressTextField(settings, person, field, textOf(field));
}

// The removals the request names go first, so that an upload for the same
// field is not taken away again.
void WritePersonArgs(HObject* person, const std::string& key, const HProperties& arguments, HAddressUploads uploads)
{
    HRecord* card = Record(person);
    RemoveCardFiles(card, arguments);
    WritePersonFields(person, key, ArgumentText(arguments));
    if (IsAddressPictureOn())
        SetAddressFileProperty(person, "Image", FindAddressUpload(uploads, "Image"));
    SetAddressItemValues(card, 1, AddressItemArguments(arguments));
    SetAddressFileItems(card, 1, uploads);
}

// The draft's values, then its files and picture moved onto the card.
void WritePersonSource(HObject* person, const std::string& key, HObject* source)
{
    HRecord* card = Record(person);
    WritePersonFields(person, key, SourceText(source));
    SetAddressItemValues(card, 1, AddressItemValuesOf(Record(source)));
    MoveDraftFilesToCard(card, Record(source), 1);
}

void FileMails(HObject* person, const std::vector<std::string>& addresses)
{
    HObject* mails = GetAddressMailMap();
    for (const std::string& address : addresses) {
        HPersist* entry = CreateObjectByClassName("Object", mails);
        entry->SetProperty("PID", person->GetID());
        if (!Map(mails)->Add(Text(address), entry))
            HTHROW(HServerException, kRefused);
    }
}

// The entries filed under the address, loaded, in map order.
std::vector<HObject*> MailEntries(const std::string& address)
{
    std::vector<HObject*> entries;
    HMap* mails = Map(GetAddressMailMap());
    auto* rows = mails ? InterfaceOf<HCollection>(mails->Lookup(Text(address))) : nullptr;
    for (HIterator* it = rows ? rows->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* entry = it->GetNext())
            entries.push_back(entry);
    }
    return entries;
}

void UnfileMails(HObject* person, const std::vector<std::string>& addresses)
{
    for (const std::string& address : addresses) {
        for (HObject* entry : MailEntries(address)) {
            if (entry->GetProperty("PID")->GetDWord() == person->GetID())
                Map(GetAddressMailMap())->Remove(Text(address), entry->GetID());
        }
    }
}

std::vector<std::string> MailsOf(const std::string& text)
{
    std::vector<std::string> list;
    SplitMailAddressList(text.c_str(), list);
    return list;
}

// The addresses of from that to does not hold.
std::vector<std::string> Missing(const std::vector<std::string>& from, const std::vector<std::string>& to)
{
    std::vector<std::string> missing;
    for (const std::string& address : from) {
        if (std::find(to.begin(), to.end(), address) == to.end())
            missing.push_back(address);
    }
    return missing;
}

void FileInOwnerIndex(HObject* person, uint32_t owner)
{
    HObject* index = GetAddressUserPersonIndex(owner);
    if (!index || !Map(index)->Add(Text(PropertyText(person, "Key")), person))
        HTHROW(HServerException, kRefused);
}

void Stamp(HObject* person)
{
    SetModifierInfo(person, nullptr);
    person->SetProperty("Version", AddressVersionStamp());
}

void TakeCompanySearch(HObject* person)
{
    HObject* company = InterfaceOf<HTarget>(person)->GetRelation("Company");
    if (!company) {
        person->SetProperty("SearchCompany", "\n");
        return;
    }
    person->SetProperty("SearchCompany", PropertyText(company, "SearchCompany").c_str());
    UpdateCompanySearchPerson(company);
}

// The company of that id the logged-in user may read: 501 when there is
// none, 10103 when it is private to another user or its book denies reading.
HObject* ReadableCompany(uint32_t companyID)
{
    uint32_t companyBook = 0;
    int readable = 1;
    HObject* company = GetAddressCompanyAndBook(companyID, companyBook, readable);
    if (!company)
        HTHROW(HServerException, kNotFound);
    if (!readable || !CanUseAddressBook(companyBook, 0))
        HTHROW(HServerException, kNoRight);
    return company;
}

// The person whose files a new card copies must be one the user may read.
HAddressPerson* ReadablePerson(uint32_t personID)
{
    HAddressPerson* person = FindAddressPersonCard(personID);
    if (person && (person->GetProperty("Readable")->IsEmpty() || !CanUseAddressBook(GetCardBookID(person), 0)))
        HTHROW(HServerException, kNoRight);
    return person;
}

// The draft's company: the one it names, or a copy in the person's book
// when that is not the company's, or a new one from the company draft.
HObject* DraftCompany(uint32_t bookID, HObject* draft, const HProperties& arguments)
{
    if (draft->GetProperty("CompanyID")->IsEmpty())
        return AddAddressCompanyFromDraft(bookID, arguments);
    HObject* company = ReadableCompany(draft->GetProperty("CompanyID")->GetDWord());
    if (GetCardBookID(company) == bookID)
        return company;
    return CopyAddressCompanyToBook(bookID, company, arguments);
}

HAddressPerson* NewPersonCard()
{
    HObject* cards = GetAddressPersonCards();
    auto* person = dynamic_cast<HAddressPerson*>(CreateObjectByClassName(HAddressPerson::kClassName, cards));
    if (!person || !InterfaceOf<HCollection>(cards)->Add(person))
        HTHROW(HServerException, kRefused);
    SetCreatorInfo(person, nullptr);
    Stamp(person);
    return person;
}

// A new card with its fields set filed in the person index, the owner's
// index when private, its book and company, and the mail map.
void FileNewPerson(HObject* person, uint32_t bookID, bool makePrivate, uint32_t user, HObject* company)
{
    if (!Map(GetAddressPersonIndex())->Add(Text(PropertyText(person, "Key")), person))
        HTHROW(HServerException, kRefused);
    if (makePrivate) {
        person->SetProperty("Private", GetTrueValue());
        FileInOwnerIndex(person, user);
    }
    if (bookID != 0 && !LinkPersonToBook(bookID, person))
        HTHROW(HServerException, kRefused);
    if (company && !LinkPersonToCompany(person, company))
        HTHROW(HServerException, kRefused);
    TakeCompanySearch(person);
    FileMails(person, MailsOf(PropertyText(person, "Mail")));
}

void PreparePersonRemoval(HObject* person)
{
    QueueAddressCardFilesRemoval(person);
    auto* target = InterfaceOf<HTarget>(person);
    if (HObject* company = target->GetRelation("Company")) {
        target->RemoveRelation("Company");
        UpdateCompanySearchPerson(company);
    }
    UnfileMails(person, MailsOf(PropertyText(person, "Mail")));
}

// Removes the first card of the owner's index while there is one; a card
// that stays listed ends the walk instead of being tried for ever.
void RemoveOwnerPersons(uint32_t owner, void (*remove)(uint32_t personID))
{
    uint32_t previous = 0;
    for (;;) {
        auto* index = dynamic_cast<HAddressStringRelation*>(GetAddressUserPersonIndex(owner));
        if (!index)
            break;
        index->SetCanIterate(1);
        HIterator* it = index->Iterate();
        HObject* first = it && it->HasNext() ? it->GetNext() : nullptr;
        if (!first || first->GetID() == previous)
            break;
        previous = first->GetID();
        remove(previous);
    }
}

}  // namespace

void SplitMailAddressList(const char* text, std::vector<std::string>& list)
{
    list.clear();
    const std::string all = text ? text : "";
    size_t start = 0;
    while (start <= all.size()) {
        const size_t end = std::min(all.find_first_of(", ", start), all.size());
        const std::string piece = all.substr(start, end - start);
        HBasicString<> name;
        HBasicString<> address;
        SplitMailAddress(piece.c_str(), name, address);
        const std::string found(address.GetText(), static_cast<size_t>(address.GetLength()));
        if (!found.empty() && std::find(list.begin(), list.end(), found) == list.end())
            list.push_back(found);
        start = end + 1;
    }
}

void SetPersonFromArgs(HObject* person, const HProperties& arguments, HAddressUploads uploads)
{
    WritePersonArgs(person, CheckPersonArgs(arguments, uploads), arguments, uploads);
}

void SetPersonFromDraft(HObject* person, HObject* source)
{
    WritePersonSource(person, CheckPersonSource(source), source);
}

void CheckPersonFromArgs(const HProperties& arguments)
{
    CheckPersonArgs(arguments, {});
}

uint32_t AddAddressPerson(uint32_t bookID, const HProperties& arguments, uint32_t companyID, bool makePrivate,
                          HAddressUploads uploads, uint32_t copyFromID)
{
    const uint32_t user = RequireAddressLogin();
    if (bookID != 0 && makePrivate)
        HTHROW(HQVException, kPrivateInBook);
    RequireAddressBookWrite(bookID);
    const std::string key = CheckPersonArgs(arguments, uploads);
    HObject* company = companyID != 0 ? ReadableCompany(companyID) : nullptr;
    HAddressPerson* copyFrom = copyFromID != 0 ? ReadablePerson(copyFromID) : nullptr;
    HAddressPerson* person = NewPersonCard();
    if (copyFrom)
        CopyCardFiles(person, copyFrom, 1);
    WritePersonArgs(person, key, arguments, uploads);
    FileNewPerson(person, bookID, makePrivate, user, company);
    return person->GetID();
}

uint32_t AddAddressPersonFromDraft(uint32_t bookID, const HProperties& arguments, bool noCompany)
{
    const uint32_t user = RequireAddressLogin();
    RequireAddressBookWrite(bookID);
    HRecord* draft = Record(GetPersonDraft());
    const bool makePrivate = IsPrivate(draft);
    if (bookID != 0 && makePrivate)
        HTHROW(HQVException, kPrivateInBook);
    const std::string key = CheckPersonSource(draft);
    // The company checks all of its own before it writes, so a refusal
    // there still leaves everything as it was.
    HObject* company = noCompany ? nullptr : DraftCompany(bookID, draft, arguments);
    HAddressPerson* person = NewPersonCard();
    WritePersonSource(person, key, draft);
    FileNewPerson(person, bookID, makePrivate, user, company);
    ClearPersonDraft(draft);
    return person->GetID();
}

int ModifyAddressPerson(uint32_t personID, const HProperties& arguments, HAddressUploads uploads)
{
    HAddressPerson* person = GetAddressPersonCard(personID);
    const uint32_t bookID = RequirePersonWriter(person);
    const std::string key = CheckPersonArgs(arguments, uploads);
    const std::string oldKey = PropertyText(person, "Key");
    const std::string oldMail = PropertyText(person, "Mail");
    Stamp(person);
    WritePersonArgs(person, key, arguments, uploads);
    if (key != oldKey) {
        if (!Map(GetAddressPersonIndex())->ChangeKey(Text(oldKey), personID, Text(key)))
            HTHROW(HServerException, kRefused);
        ReindexAddressPerson(person, oldKey.c_str(), key.c_str());
    }
    TakeCompanySearch(person);
    if (bookID == 0) {
        if (ArgumentValue(arguments, "Private").GetInt() != 0)
            MakeAddressPersonPrivate(personID);
        else
            MakeAddressPersonPublic(personID);
    }
    const std::string mail = PropertyText(person, "Mail");
    if (mail != oldMail) {
        const std::vector<std::string> before = MailsOf(oldMail);
        const std::vector<std::string> after = MailsOf(mail);
        UnfileMails(person, Missing(before, after));
        FileMails(person, Missing(after, before));
    }
    return 1;
}

void DeleteAddressPerson(uint32_t personID)
{
    const uint32_t user = RequireAddressLogin();
    HAddressPerson* person = FindAddressPersonCard(personID);
    if (!person)
        return;
    RequirePersonWriter(person);
    // A card of a book, or another user's private one, is not the actor's
    // own to lose through a forged request.
    if (!IsPrivate(person) || Owner(person) != user)
        RequireFormPost();
    PreparePersonRemoval(person);
    InterfaceOf<HCollection>(GetAddressPersonCards())->Remove(person);
}

void ReindexAddressPerson(HObject* person, const char* oldKey, const char* newKey)
{
    if (IsPrivate(person)) {
        HObject* index = GetAddressUserPersonIndex(Owner(person));
        if (!index || !Map(index)->ChangeKey(Text(oldKey), person->GetID(), Text(newKey)))
            HTHROW(HServerException, kRefused);
    }
    auto* groups = InterfaceOf<HCollection>(InterfaceOf<HTarget>(person)->GetRelation("AUGPs"));
    if (!groups)
        return;
    std::vector<HObject*> lists;
    for (HIterator* it = groups->GetIterator(); it->HasNext();) {
        HObject* group = it->GetNext();
        if (HObject* list = group ? InterfaceOf<HTarget>(group)->GetRelation("PersonIndex") : nullptr)
            lists.push_back(list);
    }
    for (HObject* list : lists) {
        InterfaceOf<HCollection>(list)->Remove(person);
        InterfaceOf<HCollection>(list)->Add(person);
    }
}

void MakeAddressPersonPrivate(uint32_t personID)
{
    HAddressPerson* person = GetAddressPersonCard(personID);
    const uint32_t user = RequireAddressLogin();
    if (IsPrivate(person))
        return;
    RequirePersonWriter(person);
    // Of the groups only the user's first one that holds the card stays.
    const uint32_t kept = person->GetRelation("AUGPs") ? FindAddressPersonGroup(0, person) : 0;
    person->SetProperty("Private", 1);
    // The card is the acting user's from now on, and filed as such.
    person->SetProperty("UID", user);
    person->RemoveRelation("AUGPs");
    if (kept != 0)
        SetAddressPersonGroup(personID, kept);
    FileInOwnerIndex(person, user);
}

int MakeAddressPersonPublic(uint32_t personID)
{
    HAddressPerson* person = GetAddressPersonCard(personID);
    RequireAddressLogin();
    if (!IsPrivate(person))
        return 0;
    RequirePersonWriter(person);
    // Publishing a card shows it to every user: only from a posted form.
    RequireFormPost();
    person->RemoveProperty("Private");
    if (HObject* index = GetAddressUserPersonIndex(Owner(person)))
        Map(index)->Remove(Text(PropertyText(person, "Key")), personID);
    if (HObject* company = person->GetRelation("Company"))
        UpdateCompanySearchPerson(company);
    return 1;
}

int SetAddressPersonCompany(uint32_t personID, uint32_t companyID)
{
    HAddressPerson* person = GetAddressPersonCard(personID);
    RequirePersonWriter(person);
    if (companyID != 0) {
        HAddressCompany* company = GetAddressCompanyCard(companyID);
        if (company->GetProperty("Readable")->IsEmpty())
            HTHROW(HServerException, kNoRight);
        if (!LinkPersonToCompany(person, company))
            HTHROW(HServerException, kRefused);
        TakeCompanySearch(person);
    } else {
        HObject* company = person->GetRelation("Company");
        if (!company)
            return 1;
        person->RemoveRelation("Company");
        UpdateCompanySearchPerson(company);
        person->SetProperty("SearchCompany", "\n");
    }
    Stamp(person);
    return 1;
}

void MoveAddressPersons(uint32_t bookID, const uint32_t* ids, int count)
{
    RequireAddressLogin();
    CheckAddressBookWritableForMove(bookID);
    for (int i = 0; i < count; ++i) {
        HAddressPerson* person = FindAddressPersonCard(ids[i]);
        if (!person)
            HTHROW(HQVException, kMissingPerson);
        // Another user's private card is refused as every change of it is,
        // so the answer does not tell that the card is private.
        if (IsPrivate(person))
            RequirePersonWriter(person);
        const uint32_t sourceBook = GetCardBookID(person);
        if (sourceBook == bookID)
            continue;
        CheckAddressBookWritableForMove(sourceBook);
        if (person->GetRelation("Company"))
            HTHROW(HQVException, kMoveWithCompany);
        MoveAddressPersonToBook(bookID, sourceBook, person);
    }
}

void MoveAddressPersonToBook(uint32_t targetBookID, uint32_t sourceBookID, HObject* person)
{
    if (IsPrivate(person))
        HTHROW(HQVException, kPrivateMove);
    auto* target = InterfaceOf<HTarget>(person);
    if (sourceBookID != 0)
        target->RemoveRelation("Book");
    if (targetBookID != 0 && !LinkPersonToBook(targetBookID, person))
        HTHROW(HServerException, kRefused);
    target->RemoveRelation("AUGPs");
    Stamp(person);
}

int DeleteUserPersonAddresses(uint32_t userID)
{
    const uint32_t user = RequireAddressLogin();
    const uint32_t owner = userID != 0 ? userID : user;
    if (owner != user) {
        RequireAddressAdmin();
        RequireFormPost();
    }
    HActingAddressOwner acting(owner);
    RemoveOwnerPersons(owner, [](uint32_t personID) { DeleteAddressPerson(personID); });
    return 1;
}

void DeleteGoneUserPersonAddresses(uint32_t userID)
{
    if (userID == 0)
        return;
    HActingAddressOwner acting(userID);
    RemoveOwnerPersons(userID, [](uint32_t personID) {
        if (HAddressPerson* person = FindAddressPersonCard(personID)) {
            PreparePersonRemoval(person);
            InterfaceOf<HCollection>(GetAddressPersonCards())->Remove(person);
        }
    });
}

uint32_t FindAddressPersonByMail(const char* text)
{
    HBasicString<> name;
    HBasicString<> address;
    SplitMailAddress(text ? text : "", name, address);
    if (address.GetLength() == 0)
        return 0;
    const uint32_t user = LoginUserID();
    for (HObject* entry : MailEntries(address.GetText())) {
        HAddressPerson* person = FindAddressPersonCard(entry->GetProperty("PID")->GetDWord());
        if (!person || !CanUseAddressBook(GetCardBookID(person), user))
            continue;
        if (IsPrivate(person) && (user == 0 || Owner(person) != user))
            continue;
        return person->GetID();
    }
    return 0;
}
