// Company cards and their indexes (see AddressCompanies.h). The checks that
// can refuse a change (rights, names, readings, links) run before the card
// is touched, so that a refused request leaves nothing half-made behind.
#include "QVObject/address/AddressCompanies.h"

#include <algorithm>
#include <string>
#include <vector>

#include "QVObject/address/AddressCards.h"
#include "QVObject/address/AddressDrafts.h"
#include "QVObject/address/AddressFields.h"
#include "QVObject/address/AddressKeys.h"
#include "QVObject/address/AddressLists.h"
#include "QVObject/address/AddressPersons.h"
#include "QVObject/address/AddressRights.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/AttachedFiles.h"
#include "QVObject/common/DigitTexts.h"
#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestArguments.h"
#include "TXTools/values/HDate.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/NoCaseText.h"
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
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Creates, copies, changes, moves and deletes company cards and keeps what depends on them in
// step: the reading, name and sign indexes, the members' indexes, and the search texts that a
// company and its persons hold of each other. Adding a card runs in a fixed order: rights, sign
// and field checks, then the new card, its fields and files, its index entries and last its book.
// Names pass from the checks to the writing as a CompanyNames, so the keys that are stored are the
// ones that were checked. Refusals are thrown as numbered exceptions.
constexpr int kRefused = 101;
constexpr int kNotFound = 501;
constexpr int kNoRight = 10103;
constexpr int kEmptyKey = 10201;
constexpr int kBlank = 10204;
constexpr int kBadDate = 10401;
constexpr int kNotKana = 14003;
constexpr int kBadURL = 14005;
constexpr int kSignTaken = 15102;
constexpr int kMissingCompany = 15109;
// Ends the zero padding in FindCompanyBySign: the longest sign it builds has nine characters.
constexpr size_t kLongestRetriedSign = 9;

std::string Trimmed(const char* text)
{
    HBasicString<> trimmed(text ? text : "");
    TrimSpaces(trimmed, true);
    return std::string(trimmed.GetText(), static_cast<size_t>(trimmed.GetLength()));
}

std::string Argument(const HProperties& arguments, const char* name)
{
    // An argument without text reads as empty, so callers need no null test.
    const char* text = ArgumentValue(arguments, name).GetString();
    return text ? text : "";
}

HValue Text(const std::string& text)
{
    HValue value;
    value.SetString(text.c_str());
    return value;
}

HTarget* Target(HObject* object)
{
    return InterfaceOf<HTarget>(object);
}

HMap* Map(HObject* object)
{
    return InterfaceOf<HMap>(object);
}

// The card or draft with its custom values.
HRecord* Record(HObject* object)
{
    auto* record = dynamic_cast<HRecord*>(object);
    // A null object fails the cast too and gets the same error.
    if (!record)
        HTHROW(HServerException, kNotFound);
    return record;
}

// The company settings' child (made).
HObject* CompanySetting(const char* name)
{
    return GetChildObject(GetAddressCompanyObject(), name, IFACE_TARGET, "Object");
}

bool IsFieldFlag(const char* field, const char* flag)
{
    return IsAddressFieldFlag(GetAddressCompanyObject(), field, flag);
}

void SetField(HObject* company, const char* field, const std::string& value)
{
    SetAddressTextField(GetAddressCompanyObject(), company, field, value);
}

bool IsRouteOn()
{
    HObject* route = GetAddressCompanyObject()->GetObject("Route");
    // Without a "Route" object the route counts as switched on.
    return !route || route->GetProperty("Disable")->GetInt() == 0;
}

// The name, its key, the reading and its key of a company, checked in the
// order the errors are reported, before anything is written.
struct CompanyNames {
    // Name and reading as they will be stored; the two keys stay empty until CheckName and
    // CheckYomi fill them.
    std::string name;
    std::string nameKey;
    std::string yomi;
    std::string key;
};

void CheckName(CompanyNames& names, const HProperties& arguments)
{
    // The trimmed copy decides whether the name is blank and gives the key, while the name itself
    // keeps its spaces: " North " and "North" get the same key but are stored as typed.
    const std::string trimmed = Trimmed(names.name.c_str());
    if (trimmed.empty())
        HTHROW(HServerException, kBlank);
    if (!MakeCompanyNameKey(trimmed.c_str(), names.nameKey, arguments, true))
        HTHROW(HServerException, kEmptyKey);
}

void CheckYomi(CompanyNames& names)
{
    const std::string trimmed = Trimmed(names.yomi.c_str());
    // A blank, a non-kana and a keyless reading are different errors. They are tested in this
    // order, so a key is only made from text that passed as kana.
    if (trimmed.empty())
        HTHROW(HServerException, kBlank);
    if (!IsKanaText(trimmed.c_str(), -1))
        HTHROW(HQVException, kNotKana);
    if (!MakeReadingKey(trimmed.c_str(), names.key))
        HTHROW(HServerException, kEmptyKey);
}

void CheckURL(const std::string& url)
{
    if (!IsAllowedLinkURL(url.c_str(), false))
        HTHROW(HQVException, kBadURL);
}

void WriteNames(HObject* company, const CompanyNames& names)
{
    // All four are written together, so that no key stays behind from an older name.
    company->SetProperty("Name", names.name.c_str());
    company->SetProperty("NameKey", names.nameKey.c_str());
    company->SetProperty("Yomi", names.yomi.c_str());
    company->SetProperty("Key", names.key.c_str());
}

constexpr const char* kFields[] = {"Section", "Zip", "Address", "Tel", "Fax", "URL"};
constexpr const char* kRoutes[] = {"RoutePath", "RouteTime", "RouteFare"};

// The fields that would be left blank while required, before writing.
template <class ValueOf>
void CheckRequiredFields(ValueOf valueOf)
{
    for (const char* field : kFields) {
        // A disabled field is not required, even when it is also flagged "Necessary": a page that
        // hides the field could not fill it.
        if (!IsFieldFlag(field, "Disable") && IsFieldFlag(field, "Necessary") && IsBlank(valueOf(field).c_str()))
            HTHROW(HServerException, kBlank);
    }
}

std::string ArgumentField(const HProperties& arguments, const char* field)
{
    // The request prefixes the card's field names: "Zip" is read from "CompanyZip" and "RoutePath"
    // from "CompanyRoutePath", so one reader serves the standard and the route fields.
    return Argument(arguments, ("Company" + std::string(field)).c_str());
}

// The request's fields checked in the order of their errors.
CompanyNames CheckCompanyArgs(const HProperties& arguments)
{
    CompanyNames names{Argument(arguments, "CompanyName"), {}, Argument(arguments, "CompanyYomi"), {}};
    CheckName(names, arguments);
    // The URL comes before the reading here but after it in CheckCompanySource. With both of them
    // bad, a request is answered with the URL's error and a source card with the reading's.
    CheckURL(Argument(arguments, "CompanyURL"));
    CheckYomi(names);
    CheckRequiredFields([&](const char* field) { return ArgumentField(arguments, field); });
    CheckAddressItemValues(0, AddressItemArguments(arguments));
    return names;
}

// The names, the standard fields by the field rule and, while the route is
// on, the route fields as given.
template <class FieldOf, class RouteOf>
void WriteCompany(HObject* company, const CompanyNames& names, FieldOf fieldOf, RouteOf routeOf)
{
    WriteNames(company, names);
    for (const char* field : kFields)
        SetField(company, field, fieldOf(field));
    // While the route is off its fields are not touched, so values stored earlier survive until it
    // is switched on again.
    if (IsRouteOn()) {
        for (const char* field : kRoutes)
            company->SetProperty(field, routeOf(field).c_str());
    }
}

// The removals the request names go first, so that an upload for the same
// field is not taken away again.
void WriteCompanyArgs(HObject* company, const CompanyNames& names, const HProperties& arguments,
                      HAddressUploads uploads)
{
    HRecord* card = Record(company);
    RemoveCardFiles(card, arguments);
    auto fromArgs = [&](const char* field) { return ArgumentField(arguments, field); };
    WriteCompany(company, names, fromArgs, fromArgs);
    SetAddressItemValues(card, 0, AddressItemArguments(arguments));
    SetAddressFileItems(card, 0, uploads);
}

// A source card's field as copied: the URL trimmed.
std::string SourceField(HObject* source, const char* field)
{
    const std::string value = PropertyText(source, field);
    return std::string(field) == "URL" ? Trimmed(value.c_str()) : value;
}

CompanyNames CheckCompanySource(HObject* source, const HProperties& arguments)
{
    CompanyNames names{PropertyText(source, "Name"), {}, PropertyText(source, "Yomi"), {}};
    CheckName(names, arguments);
    CheckYomi(names);
    CheckURL(PropertyText(source, "URL"));
    CheckRequiredFields([&](const char* field) { return SourceField(source, field); });
    CheckAddressItemValues(0, AddressItemValuesOf(Record(source)));
    return names;
}

// The fields and the non-file custom values of the source; its files are
// the caller's, as a draft's move and a card's are copied.
void WriteCompanySource(HObject* company, HObject* source, const CompanyNames& names)
{
    WriteCompany(
        company, names, [&](const char* field) { return SourceField(source, field); },
        [&](const char* field) { return PropertyText(source, field); });
    SetAddressItemValues(Record(company), 0, AddressItemValuesOf(Record(source)));
}

// The sign settings; made only when a sign is handed out, so that a
// refused request has written nothing.
HObject* SignSettings()
{
    return CompanySetting("Sign");
}

bool IsSignFlag(const char* flag)
{
    // Read with GetObject, since SignSettings would make the object just to ask about it. Without
    // settings, neither flag is set.
    HObject* settings = GetAddressCompanyObject()->GetObject("Sign");
    return settings && !settings->GetProperty(flag)->IsEmpty();
}

bool IsManualSign()
{
    return IsSignFlag("Manual");
}

bool IsSignNecessary()
{
    return IsSignFlag("Necessary");
}

bool IsSignTaken(const std::string& sign)
{
    return Map(GetAddressSignIndex())->Lookup(Text(sign)) != nullptr;
}

// The sign a new card will take from its text: 10204 for a required blank
// one, 15102 for one in use. Checked before the card exists.
void CheckNewSign(const std::string& sign, bool automatic)
{
    // AssignCompanySign looks for a free number itself, so an automatic sign has nothing to check
    // here.
    if (automatic)
        return;
    if (IsBlank(sign.c_str())) {
        if (IsSignNecessary())
            HTHROW(HServerException, kBlank);
        // A blank sign that is not required is accepted; FileNewSign then leaves the card without
        // one.
        return;
    }
    if (IsSignTaken(sign))
        HTHROW(HQVException, kSignTaken);
}

void FileNewSign(HObject* company, const std::string& sign, bool automatic)
{
    HObject* index = GetAddressSignIndex();
    if (automatic) {
        AssignCompanySign(company, index, SignSettings());
        return;
    }
    if (IsBlank(sign.c_str()))
        return;
    // The index takes the sign before the card does, so a sign the index refuses is not written to
    // the card.
    if (!Map(index)->Add(Text(sign), company))
        HTHROW(HServerException, kRefused);
    company->SetProperty("Sign", sign.c_str());
}

void FileNames(HObject* company)
{
    // The keys are read back from the card, so WriteNames must have run before. The indexes file
    // the card by these properties, not by its display name.
    if (!Map(GetAddressCompanyIndex())->Add(Text(PropertyText(company, "Key")), company) ||
        !Map(GetAddressNameIndex())->Add(Text(PropertyText(company, "NameKey")), company))
        HTHROW(HServerException, kRefused);
}

HAddressCompany* NewCompany()
{
    HObject* cards = GetAddressCompanyCards();
    auto* company = dynamic_cast<HAddressCompany*>(CreateObjectByClassName(HAddressCompany::kClassName, cards));
    // The card joins the collection before it has a name, and no index leads to it until FileNames
    // and FileNewSign have run. Callers therefore finish their checks before they come here.
    if (!company || !InterfaceOf<HCollection>(cards)->Add(company))
        HTHROW(HServerException, kRefused);
    SetCreatorInfo(company, nullptr);
    SetModifierInfo(company, nullptr);
    return company;
}

void LinkBook(uint32_t bookID, HObject* company)
{
    // Book 0 is the shared book, whose cards carry no link to a book.
    if (bookID != 0 && !LinkCompanyToBook(bookID, company))
        HTHROW(HServerException, kRefused);
}

// The persons of the company, loaded, in list order.
std::vector<HObject*> Persons(HObject* company)
{
    // The result is a copy of the list, so that a caller may unlink persons while walking it, as
    // MoveAddressCompanies does. Entries that give no object are left out, and a company without
    // "Persons" gives an empty result.
    std::vector<HObject*> persons;
    auto* list = InterfaceOf<HCollection>(Target(company)->GetRelation("Persons"));
    if (!list)
        return persons;
    for (HIterator* it = list->GetIterator(); it->HasNext();) {
        if (HObject* person = it->GetNext())
            persons.push_back(person);
    }
    return persons;
}

std::vector<uint32_t> Members(HObject* company)
{
    std::vector<uint32_t> ids;
    auto* users = InterfaceOf<HVector>(company->GetObject("Users"));
    // The vector is tested in the loop condition, so a company without "Users" simply has no
    // members.
    for (int32_t i = 0; users && i < users->GetCount(); ++i)
        ids.push_back(users->GetAt(i)->GetDWord());
    return ids;
}

std::string MemberRelation(uint32_t userID)
{
    // The user id is part of the relation's name, so that one company can be tied to several
    // members' indexes at once: user 12 is reached through "User12".
    return "User" + std::to_string(userID);
}

void FileInMemberIndex(uint32_t bookID, HObject* company, uint32_t userID, const char* key)
{
    HObject* index = GetAddressUserCompanyIndex(bookID, userID);
    if (!index || !Map(index)->Add(Text(key), company))
        HTHROW(HServerException, kRefused);
}

// The company where it really lies must be readable by the logged-in user:
// the card itself and its book. 501 when it is not a card.
void RequireReadableCompany(HObject* company)
{
    uint32_t bookID = 0;
    int readable = 1;
    if (!GetAddressCompanyAndBook(company->GetID(), bookID, readable))
        HTHROW(HServerException, kNotFound);
    // The card and its book are separate hurdles: a readable card in a book closed to the user is
    // refused as well.
    if (!readable || !CanUseAddressBook(bookID, 0))
        HTHROW(HServerException, kNoRight);
}

// The company must be readable, and its book writable, by the logged-in
// user; its book id.
uint32_t RequireWritableCompany(HObject* company)
{
    // The login comes first, as the rights below are those of the logged-in user.
    RequireAddressLogin();
    if (company->GetProperty("Readable")->IsEmpty())
        HTHROW(HServerException, kNoRight);
    const uint32_t bookID = GetCardBookID(company);
    CheckAddressBookWritable(bookID);
    return bookID;
}

}  // namespace

void AssignCompanySign(HObject* company, HObject* signIndex, HObject* settings)
{
    const int32_t order = settings->GetProperty("Order")->GetInt();
    // The width of the sign: order 0 means five digits, order 1 no padding, and from 2 on the
    // order is itself the width. After a "Max" of 41 the next sign is "00042" for order 0, "42"
    // for order 1 and "042" for order 3.
    const size_t width = order == 0 ? 5 : order >= 2 ? static_cast<size_t>(order) : 0;
    int64_t number = settings->GetProperty("Max")->GetInt();
    std::string sign;
    do {
        ++number;
        // Stored on every try, so that the next company starts after the numbers found taken here
        // instead of testing them again.
        settings->SetProperty("Max", static_cast<int32_t>(number));
        // Padded in a string: a fixed buffer would cut a wide sign down to
        // the same zeros for every number and never find a free one.
        sign = std::to_string(number);
        // A number longer than the width is kept whole: 1234 at width 3 stays "1234".
        if (sign.size() < width)
            sign.insert(0, width - sign.size(), '0');
        // Overwritten on each try, so the card holds the free sign when the loop ends.
        company->SetProperty("Sign", sign.c_str());
    } while (Map(signIndex)->Lookup(Text(sign)));
    if (!Map(signIndex)->Add(Text(sign), company))
        HTHROW(HServerException, kRefused);
}

HAddressCompany* FindCompanyBySign(const char* text, bool retry)
{
    HMap* index = Map(GetAddressSignIndex());
    if (!index || !text)
        return nullptr;
    auto find = [&](const std::string& sign) { return dynamic_cast<HAddressCompany*>(index->Lookup(Text(sign))); };
    // The text is first looked up exactly as given, and without retry that result is final, even
    // when it is null.
    if (HAddressCompany* found = find(text); found || !retry)
        return found;
    HBasicString<> digits;
    DigitsWithoutLeadingZeros(text, digits);
    std::string sign(digits.GetText(), static_cast<size_t>(digits.GetLength()));
    if (sign.empty())
        return nullptr;
    // One zero is put in front per try and the first hit wins: "42" is looked up as "042", "0042",
    // "00042" and so on. A sign is thus found whatever width it was padded to, within the limit.
    while (sign.size() < kLongestRetriedSign) {
        sign.insert(sign.begin(), '0');
        if (HAddressCompany* found = find(sign))
            return found;
    }
    return nullptr;
}

uint32_t FindCompanyByName(uint32_t bookID, const char* name, const char* section, const HProperties& arguments)
{
    std::string key;
    if (!MakeCompanyNameKey(name, key, arguments, true))
        HTHROW(HServerException, kEmptyKey);
    HMap* index = Map(GetAddressNameIndex());
    // Several companies can share a name key, so this index gives a collection, where the sign
    // index gives a single card.
    auto* listed = index ? InterfaceOf<HCollection>(index->Lookup(Text(key))) : nullptr;
    if (!listed)
        return 0;
    // With the section switched off, companies of one name that differ in their section alone
    // count as the same, and the first listed is returned.
    const bool withSection = !IsFieldFlag("Section", "Disable");
    for (HIterator* it = listed->GetIterator(); it->HasNext();) {
        HObject* company = it->GetNext();
        // The key only narrows the search, since different spellings may lead to the same one.
        // Name and section must match exactly as stored, a null argument matching an empty text,
        // and the card must lie in the given book.
        if (company && PropertyText(company, "Name") == (name ? name : "") &&
            (!withSection || PropertyText(company, "Section") == (section ? section : "")) &&
            GetCardBookID(company) == bookID)
            return company->GetID();
    }
    return 0;
}

void SetCompanyFromArgs(HObject* company, const HProperties& arguments, HAddressUploads uploads)
{
    // The checks run as an argument of the write, so they are over before the first property
    // changes. The indexes and the sign are left alone: for a card that is already filed,
    // ModifyAddressCompany does that part.
    WriteCompanyArgs(company, CheckCompanyArgs(arguments), arguments, uploads);
}

void CheckCompanyFromArgs(const HProperties& arguments)
{
    // The checked names are dropped; what counts is that a bad request throws.
    CheckCompanyArgs(arguments);
}

void SetCompanyFromDraft(HObject* company, HObject* source, const HProperties& arguments)
{
    WriteCompanySource(company, source, CheckCompanySource(source, arguments));
    // The files move after the checks and the writing, so a source that is refused keeps them.
    MoveDraftFilesToCard(Record(company), Record(source), 0);
}

uint32_t AddAddressCompany(uint32_t bookID, const HProperties& arguments, HAddressUploads uploads,
                           uint32_t copyFromID)
{
    RequireAddressBookWrite(bookID);
    const std::string sign = Argument(arguments, "CompanySign");
    // In manual mode an empty sign means that the card gets none; otherwise it asks for the next
    // free number.
    const bool automatic = sign.empty() && !IsManualSign();
    CheckNewSign(sign, automatic);
    const CompanyNames names = CheckCompanyArgs(arguments);
    // A source that no longer exists is passed over: the card is then made from the request alone,
    // without copied files.
    HAddressCompany* copyFrom = copyFromID != 0 ? FindAddressCompanyCard(copyFromID) : nullptr;
    if (copyFrom)
        RequireReadableCompany(copyFrom);
    HAddressCompany* company = NewCompany();
    // The source's files go in before the request is applied, so that WriteCompanyArgs can take
    // away those the request removes and put uploads in their place. The other way round, the
    // copies would come on top of the uploads.
    if (copyFrom)
        CopyCardFiles(company, copyFrom, 0);
    WriteCompanyArgs(company, names, arguments, uploads);
    FileNames(company);
    FileNewSign(company, sign, automatic);
    LinkBook(bookID, company);
    return company->GetID();
}

HAddressCompany* AddAddressCompanyFromDraft(uint32_t bookID, const HProperties& arguments)
{
    RequireAddressBookWrite(bookID);
    HRecord* draft = Record(GetCompanyDraft());
    // The number typed into the draft, unless it is handed out; whether it
    // is tells the request, as for a company made from the request.
    const std::string sign = PropertyText(draft, "Sign");
    const bool automatic = Argument(arguments, "CompanySign").empty() && !IsManualSign();
    CheckNewSign(sign, automatic);
    const CompanyNames names = CheckCompanySource(draft, arguments);
    HAddressCompany* company = NewCompany();
    WriteCompanySource(company, draft, names);
    MoveDraftFilesToCard(company, draft, 0);
    FileNames(company);
    FileNewSign(company, sign, automatic);
    LinkBook(bookID, company);
    // The draft is cleared last: its fields and files are needed until here, and a refusal while
    // filing or linking throws before this line.
    ClearCompanyDraft(draft);
    return company;
}

HAddressCompany* CopyAddressCompanyToBook(uint32_t bookID, HObject* company, const HProperties& arguments)
{
    RequireAddressBookWrite(bookID);
    if (!company)
        HTHROW(HServerException, kNotFound);
    RequireReadableCompany(company);
    const CompanyNames names = CheckCompanySource(company, arguments);
    HAddressCompany* copy = NewCompany();
    WriteCompanySource(copy, company, names);
    // The source keeps its files: the copy gets files of its own.
    CopyCardFiles(copy, Record(company), 0);
    FileNames(copy);
    // The copy gets a number of its own even in manual mode, because the source's sign stays in
    // use by the source.
    AssignCompanySign(copy, GetAddressSignIndex(), SignSettings());
    LinkBook(bookID, copy);
    return copy;
}

int ModifyAddressCompany(uint32_t companyID, const HProperties& arguments, HAddressUploads uploads)
{
    HAddressCompany* company = GetAddressCompanyCard(companyID);
    const uint32_t bookID = RequireWritableCompany(company);
    // Keys and sign are kept from before the write: WriteCompanyArgs replaces both keys on the
    // card, while the indexes still hold it under the old ones.
    const std::string oldKey = PropertyText(company, "Key");
    const std::string oldNameKey = PropertyText(company, "NameKey");
    const std::string oldSign = PropertyText(company, "Sign");
    const std::string sign = Argument(arguments, "CompanySign");
    // Outside manual mode an empty sign means that the request says nothing about it; in manual
    // mode it means that the sign is to go.
    const bool signGiven = !sign.empty() || IsManualSign();
    if (signGiven && IsBlank(sign.c_str()) && IsSignNecessary())
        HTHROW(HServerException, kBlank);
    // The card's own sign is in the index too, so without the comparison saving an unchanged card
    // would report its sign as taken.
    if (signGiven && !IsBlank(sign.c_str()) && sign != oldSign && IsSignTaken(sign))
        HTHROW(HQVException, kSignTaken);
    const CompanyNames names = CheckCompanyArgs(arguments);
    SetModifierInfo(company, nullptr);
    WriteCompanyArgs(company, names, arguments, uploads);
    const std::string key = PropertyText(company, "Key");
    if (key != oldKey) {
        if (!Map(GetAddressCompanyIndex())->ChangeKey(Text(oldKey), companyID, Text(key)))
            HTHROW(HServerException, kRefused);
        // The members' indexes file the company under the same reading key, so they have to follow
        // the change.
        ReindexCompanyMembers(bookID, company, key.c_str());
    }
    const std::string nameKey = PropertyText(company, "NameKey");
    if (nameKey != oldNameKey && !Map(GetAddressNameIndex())->ChangeKey(Text(oldNameKey), companyID, Text(nameKey)))
        HTHROW(HServerException, kRefused);
    // Computed after the write, so that the persons get the new name and fields, not the old ones.
    SetPersonsSearchCompany(company, company->GetProperty("SearchCompany")->GetString());

    // A request silent about the sign keeps an existing one and hands out a number only to a card
    // that has none. A blank sign takes the old one away, a different one replaces it, and the
    // same one changes nothing.
    if (!signGiven) {
        if (oldSign.empty())
            AssignCompanySign(company, GetAddressSignIndex(), SignSettings());
    } else if (IsBlank(sign.c_str())) {
        if (!oldSign.empty()) {
            company->RemoveRelation("SignIndex");
            company->RemoveProperty("Sign");
        }
    } else if (sign != oldSign) {
        // The card leaves the index under its old sign before it is filed under the new one, or
        // the old sign would still lead to it.
        company->RemoveRelation("SignIndex");
        if (!Map(GetAddressSignIndex())->Add(Text(sign), company))
            HTHROW(HServerException, kRefused);
        company->SetProperty("Sign", sign.c_str());
    }
    return 1;
}

bool DeleteAddressCompany(uint32_t companyID)
{
    RequireAddressLogin();
    HAddressCompany* company = FindAddressCompanyCard(companyID);
    // A card that is already gone is no error: the caller gets false before any right on it is
    // asked for.
    if (!company)
        return false;
    RequireWritableCompany(company);
    RequireFormPost();
    // This has to come before the removal, as the files and the persons are reached through the
    // card.
    PrepareCompanyRemoval(company);
    return InterfaceOf<HCollection>(GetAddressCompanyCards())->Remove(company) != 0;
}

void QueueAddressCardFilesRemoval(HObject* card)
{
    auto* files = InterfaceOf<HCollection>(card->GetObject("Files"));
    for (HIterator* it = files ? files->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* entry = it->GetNext())
            RemoveAttachedFile(GetGeneralSystem()->GetFileActions(), "Address", entry->GetID(), 0);
    }
}

void PrepareCompanyRemoval(HObject* company)
{
    QueueAddressCardFilesRemoval(company);
    // A lone line break stands for "no text". MoveAddressCompanies gives it to unlinked persons as
    // well, and UpdateCompanySearchPerson uses it for a company without shared persons.
    SetPersonsSearchCompany(company, "\n");
}

void MoveAddressCompanies(uint32_t bookID, const uint32_t* ids, int count)
{
    RequireAddressLogin();
    CheckAddressBookWritableForMove(bookID);
    // Each card may come from a different book, so its rights are checked card by card, just
    // before that card is touched.
    for (int i = 0; i < count; ++i) {
        HAddressCompany* company = FindAddressCompanyCard(ids[i]);
        if (!company)
            HTHROW(HQVException, kMissingCompany);
        if (company->GetProperty("Readable")->IsEmpty())
            HTHROW(HServerException, kNoRight);
        const uint32_t sourceBook = GetCardBookID(company);
        // A card already in the target book is skipped before anything is written and keeps its
        // modifier.
        if (sourceBook == bookID)
            continue;
        CheckAddressBookWritableForMove(sourceBook);
        // Only a numbered book has a relation to remove. Moving from book 5 to 0 just unlinks the
        // card, moving from 0 to 5 just links it, and moving from 5 to 6 does both.
        if (sourceBook != 0)
            company->RemoveRelation("Book");
        LinkBook(bookID, company);
        bool unlinked = false;
        for (HObject* person : Persons(company)) {
            // Persons who are not private follow the company into its new book. A private one
            // stays behind: it loses its company and the copied company text, and is stamped as
            // changed.
            if (person->GetProperty("Private")->IsEmpty()) {
                MoveAddressPersonToBook(bookID, sourceBook, person);
                continue;
            }
            Target(person)->RemoveRelation("Company");
            person->SetProperty("SearchCompany", "\n");
            SetModifierInfo(person, nullptr);
            person->SetProperty("Version", AddressVersionStamp());
            unlinked = true;
        }
        // The company's search texts still hold those of the persons just unlinked, so they are
        // gathered anew, once after the loop.
        if (unlinked)
            UpdateCompanySearchPerson(company);
        // The key is the same as before, but members' indexes belong to a book, so the company has
        // to move over to those of the new one.
        ReindexCompanyMembers(bookID, company, PropertyText(company, "Key").c_str());
        SetModifierInfo(company, nullptr);
    }
}

void ReindexCompanyMembers(uint32_t bookID, HObject* company, const char* key)
{
    for (uint32_t userID : Members(company)) {
        // The old entry is found through the relation, so the book it belonged to need not be
        // known. It must go first, because the new entry uses the same relation name.
        Target(company)->RemoveRelation(MemberRelation(userID).c_str());
        FileInMemberIndex(bookID, company, userID, key);
    }
}

void SetCompanyMembers(uint32_t companyID, const HProperties& arguments)
{
    HAddressCompany* company = GetAddressCompanyCard(companyID);
    const uint32_t bookID = RequireWritableCompany(company);
    // This must happen while "Users" still holds the old ids: once the vector is emptied, nothing
    // here tells which relations to remove.
    for (uint32_t userID : Members(company))
        company->RemoveRelation(MemberRelation(userID).c_str());
    auto* users = InterfaceOf<HVector>(GetChildObject(company, "Users", IFACE_VECTOR, "Items"));
    users->RemoveAll();
    const std::string key = PropertyText(company, "Key");
    for (uint32_t userID : ArgumentIDs(arguments, "Members")) {
        HValue id;
        id.SetInt(static_cast<int32_t>(userID));
        // Zero and repeated ids are dropped, so that no user is filed twice: 4, 0, 4, 9 leaves 4
        // and 9.
        if (userID == 0 || users->Contains(id))
            continue;
        users->Add(id);
        FileInMemberIndex(bookID, company, userID, key.c_str());
    }
}

void SetPersonsSearchCompany(HObject* company, const char* text)
{
    // Each person carries a copy of its company's search text. The version moves on with it
    // because the card's content has changed, but the modifier stays, as nobody edited the person.
    for (HObject* person : Persons(company)) {
        person->SetProperty("SearchCompany", text ? text : "");
        person->SetProperty("Version", AddressVersionStamp());
    }
}

void UpdateCompanySearchPerson(HObject* company)
{
    std::string shared;
    std::vector<std::pair<uint32_t, std::string>> owners;
    for (HObject* person : Persons(company)) {
        const std::string text = PropertyText(person, "SearchPerson");
        // Texts of private persons are kept apart by owner, so that they can be searched for that
        // owner alone. A shared person with text A and two private ones of user 7 with B and C
        // give "SearchPerson" A and "Search7" BC.
        if (person->GetProperty("Private")->IsEmpty()) {
            shared += text;
            continue;
        }
        const uint32_t owner = person->GetProperty("UID")->GetDWord();
        auto found = std::find_if(owners.begin(), owners.end(), [&](const auto& entry) { return entry.first == owner; });
        if (found == owners.end())
            owners.emplace_back(owner, text);
        else
            found->second += text;
    }
    company->RemoveProperty("Search");
    // Texts of owners who no longer have a private person here must not
    // keep matching their searches.
    std::vector<std::string> stale;
    // The names are only collected during this walk and removed after it, since removing an entry
    // could leave the position pointing at nothing.
    for (auto position = Target(company)->GetProperties().GetStartPosition(); position; position = position->pNext) {
        const std::string name = position->key.GetText();
        // Matches "Search7" but neither "Search" alone nor "SearchPerson". Texts of owners who
        // still have persons here are caught as well; they are written again below.
        if (name.size() > 6 && name.compare(0, 6, "Search") == 0 && IsDigits(name.c_str() + 6))
            stale.push_back(name);
    }
    for (const std::string& name : stale)
        company->RemoveProperty(name.c_str());
    company->SetProperty("SearchPerson", shared.empty() ? "\n" : shared.c_str());
    for (const auto& [owner, text] : owners)
        company->SetProperty(("Search" + std::to_string(owner)).c_str(), text.c_str());
}

int AddCompanyReport(uint32_t companyID, const HDate& date, int32_t reportID)
{
    // The date is judged before the company is looked up, so a bad date throws even when the
    // company is gone, which alone would give 0.
    if (!date.IsValid())
        HTHROW(HServerException, kBadDate);
    HAddressCompany* company = FindAddressCompanyCard(companyID);
    if (!company)
        return 0;
    HObject* list = GetChildObject(company, "Reports", IFACE_COLLECTION, HAddressDateList::kClassName);
    auto* reports = InterfaceOf<HCollection>(list);
    HPersist* link = CreateObjectByClassName("Object", list);
    // Report id and date are set before the link is added, so the list has both at hand when it
    // takes the link in.
    link->SetProperty("RID", reportID);
    HValue setDate;
    setDate.SetDate(date);
    link->SetProperty("SetDate", setDate);
    return reports->Add(link);
}

HObject* FindCompanyReport(uint32_t companyID, int32_t reportID)
{
    HAddressCompany* company = FindAddressCompanyCard(companyID);
    auto* reports = company ? InterfaceOf<HCollection>(company->GetObject("Reports")) : nullptr;
    if (!reports)
        return nullptr;
    for (HIterator* it = reports->GetIterator(); it->HasNext();) {
        HObject* link = it->GetNext();
        // AddCompanyReport does not look for an existing link, so a report may be linked more than
        // once; the first in list order is returned.
        if (link && link->GetProperty("RID")->GetInt() == reportID)
            return link;
    }
    return nullptr;
}

bool RemoveCompanyReport(uint32_t companyID, int32_t reportID)
{
    HObject* link = FindCompanyReport(companyID, reportID);
    if (!link)
        return false;
    // The link was just found in this card's list, so neither card nor list needs a null test.
    // Only this one link goes, even when the report has others.
    return InterfaceOf<HCollection>(FindAddressCompanyCard(companyID)->GetObject("Reports"))->Remove(link) != 0;
}

bool IsAddressFieldFlag(HObject* settings, const char* field, const char* flag)
{
    // Missing settings or a missing field object mean that the flag is not set.
    HObject* fieldSettings = settings ? settings->GetObject(field) : nullptr;
    return fieldSettings && fieldSettings->GetProperty(flag)->GetInt() != 0;
}

void SetAddressTextField(HObject* settings, HObject* card, const char* field, const std::string& value)
{
    HValue text;
    text.SetString(value.c_str());
    // Only wraps the text in a value; which fields may be written is left to SetAddressField and
    // the settings it is given.
    SetAddressField(card, field, text, settings);
}

HValue AddressVersionStamp()
{
    HValue value;
    // The stamp is the request's time and not the moment of the call, so cards changed in one
    // request share one version.
    value.SetTimeStamp(GetGeneralSystem()->GetRequestTime());
    return value;
}
