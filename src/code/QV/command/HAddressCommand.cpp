// The command object "Address" (see HAddressCommand.h): its method table in
// dispatch order and the methods, each one call of the address book logic.
#include "QV/command/HAddressCommand.h"

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "QV/command/ImportCSVFile.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/address/AddressBooks.h"
#include "QVObject/address/AddressCompanies.h"
#include "QVObject/address/AddressCsvImport.h"
#include "QVObject/address/AddressDrafts.h"
#include "QVObject/address/AddressFields.h"
#include "QVObject/address/AddressGroups.h"
#include "QVObject/address/AddressKeys.h"
#include "QVObject/address/AddressMailPicker.h"
#include "QVObject/address/AddressMailValues.h"
#include "QVObject/address/AddressPersons.h"
#include "QVObject/address/AddressQueries.h"
#include "QVObject/address/AddressRights.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/address/AddressViews.h"
#include "QVObject/address/UserListEntries.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "QVObject/address/AddressCards.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/SharedValues.h"
#include "script/ScriptObjectSupport.h"

namespace {

// The request's parameters as the forms send them.
constexpr auto ID = RequestParameterID;
constexpr auto Int = RequestParameterInt;
constexpr auto Text = RequestParameterText;

constexpr int kArgumentMissing = 301;
constexpr int kMissingValue = 10204;
constexpr int kNotReadable = 15101;
constexpr int kNotManager = 15103;
constexpr int kRowsRejected = 15110;
constexpr int kNoBook = 15120;
constexpr int kPrivateInBook = 15123;
constexpr int kMaxImportRows = 100000;

// The item kinds of the definitions.
constexpr int kCompanyItems = 0;
constexpr int kPersonItems = 1;
constexpr int kUserItems = 2;

bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// "BID" must be given; the book's id.
uint32_t RequiredBook()
{
    if (RequestParameter("BID").IsEmpty())
        HTHROW(HQVException, kNoBook);
    return ID("BID");
}

// Ids written as decimal numbers joined by "-"; empty runs add nothing.
std::vector<uint32_t> DashedIDs(const std::string& text)
{
    std::vector<uint32_t> ids;
    const std::string_view rest(text);
    for (size_t start = 0; start < rest.size();) {
        const size_t end = std::min(rest.find('-', start), rest.size());
        const std::string_view piece = rest.substr(start, end - start);
        uint32_t id = 0;
        const auto [last, error] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
        if (!piece.empty() && error == std::errc() && last == piece.data() + piece.size())
            ids.push_back(id);
        start = end + 1;
    }
    return ids;
}

// The answer also goes into the request parameter that argument 0 names,
// for later statements of the page.
const HValue* AnswerIntoParameter(HArgs& args, bool answer)
{
    const HBasicString<> name = CommandArgText(args, 0);
    if (!name.IsEmpty())
        GetRequestArgs().FindOrAdd(name.GetText())->GetValue() = answer ? GetTrueValue() : GetFalseValue();
    return CommandBoolean(answer);
}

// The bulk deletions need their answer's parameter name.
void RequireParameterName(HArgs& args)
{
    if (args.GetCount() < 1)
        HTHROW(HServerException, kArgumentMissing);
}

int ImportRows(const char* folder, const char* name, int (*row)(const HCsvRow&, const HProperties*))
{
    const HCGIArgs* request = &GetRequestArgs();
    return ImportCSVFile(nullptr, folder, name, Text("fencoding").c_str(), Int("ItemName") != 0,
                         [request, row](const HCsvRow& cells) { return row(cells, request); }, kMaxImportRows);
}

} // namespace

HAddressCommand::HAddressCommand() = default;
HAddressCommand::~HAddressCommand() = default;

const HValue* HAddressCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HAddressCommand> table[] = {
        {"ModifyPerson", 0, &HAddressCommand::ModifyPerson},
        {"ModifyCompany", 0, &HAddressCommand::ModifyCompany},
        {"ChangeCompany", 0, &HAddressCommand::ChangeCompany},
        {"Delete", 0, &HAddressCommand::Delete},
        {"DeleteCompany", 0, &HAddressCommand::DeleteCompany},
        {"ChangeGroup", 0, &HAddressCommand::ChangeGroup},
        {"ChangeGroups", 0, &HAddressCommand::ChangeGroups},
        {"OpenToPublic", 0, &HAddressCommand::OpenToPublic},
        {"DeleteAll", 0, &HAddressCommand::DeleteAll},
        {"DeleteMulti", 0, &HAddressCommand::DeleteMulti},
        {"DeleteAllPersonal", 0, &HAddressCommand::DeleteAllPersonal},
        {"AddGroup", 0, &HAddressCommand::AddGroup},
        {"ModifyGroup", 0, &HAddressCommand::ModifyGroup},
        {"DeleteGroup", 0, &HAddressCommand::DeleteGroup},
        {"AddCompanyItem", 0, &HAddressCommand::AddCompanyItem},
        {"ModifyCompanyItem", 0, &HAddressCommand::ModifyCompanyItem},
        {"DeleteCompanyItem", 0, &HAddressCommand::DeleteCompanyItem},
        {"ModifyCompanyFixedItem", 0, &HAddressCommand::ModifyCompanyFixedItem},
        {"AddPersonItem", 0, &HAddressCommand::AddPersonItem},
        {"ModifyPersonItem", 0, &HAddressCommand::ModifyPersonItem},
        {"DeletePersonItem", 0, &HAddressCommand::DeletePersonItem},
        {"ModifyPersonFixedItem", 0, &HAddressCommand::ModifyPersonFixedItem},
        {"AddUserItem", 0, &HAddressCommand::AddUserItem},
        {"ModifyUserItem", 0, &HAddressCommand::ModifyUserItem},
        {"DeleteUserItem", 0, &HAddressCommand::DeleteUserItem},
        {"ModifyUser", 0, &HAddressCommand::ModifyUser},
        {"ImportCSV", 0, &HAddressCommand::ImportCSV},
        {"ImportCompanyCSV", 0, &HAddressCommand::ImportCompanyCSV},
        {"SetPersonalView", 0, &HAddressCommand::SetPersonalView},
        {"SetPersonalUserView", 0, &HAddressCommand::SetPersonalUserView},
        {"SetPersonalInfo", 2, &HAddressCommand::SetPersonalInfo},
        {"SetPersonalArgument", 0, &HAddressCommand::SetPersonalArgument},
        {"InitMailDraft", 0, &HAddressCommand::InitMailDraft},
        {"InitMailDraftAddress", 3, &HAddressCommand::InitMailDraftAddress},
        {"GetAddressByMail", 1, &HAddressCommand::GetAddressByMail},
        {"FormatMailAddress", 1, &HAddressCommand::FormatMailAddress},
        {"AccessRead", 0, &HAddressCommand::AccessRead},
        {"SetCompanyUsers", 0, &HAddressCommand::SetCompanyUsers},
        {"AddQuery", 0, &HAddressCommand::AddQuery},
        {"ModifyQuery", 0, &HAddressCommand::ModifyQuery},
        {"DeleteQuery", 0, &HAddressCommand::DeleteQuery},
        {"IsManager", 1, &HAddressCommand::IsManager},
        {"AccessManager", 0, &HAddressCommand::AccessManager},
        {"IsBookManager", 0, &HAddressCommand::IsBookManager},
        {"NormalizeCompanyName", 1, &HAddressCommand::NormalizeCompanyName},
        {"InitDraft", 0, &HAddressCommand::InitDraft},
        {"UpdateDraft", 0, &HAddressCommand::UpdateDraft},
        {"GetDraftPerson", 0, &HAddressCommand::GetDraftPerson},
        {"GetDraftCompany", 0, &HAddressCommand::GetDraftCompany},
        {"AddFromDraft", 0, &HAddressCommand::AddFromDraft},
        {"ClearCompanyDraft", 0, &HAddressCommand::ClearCompanyDraft},
        {"InitDraftCompany", 0, &HAddressCommand::InitDraftCompany},
        {"UpdateDraftCompany", 0, &HAddressCommand::UpdateDraftCompany},
        {"AddFromDraftCompany", 0, &HAddressCommand::AddFromDraftCompany},
        {"GetGeneralItem", 0, &HAddressCommand::GetGeneralItem},
        {"AddressBookAdd", 0, &HAddressCommand::AddressBookAdd},
        {"AddressBookModify", 0, &HAddressCommand::AddressBookModify},
        {"AddressBookDelete", 0, &HAddressCommand::AddressBookDelete},
        {"SetAddressBookAccessManager", 0, &HAddressCommand::SetAddressBookAccessManager},
        {"IsBookReadAccess", 2, &HAddressCommand::IsBookReadAccess},
        {"MovePersons", 0, &HAddressCommand::MovePersons},
        {"MoveCompanies", 0, &HAddressCommand::MoveCompanies},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HAddressCommand::ModifyPerson(HArgs&)
{
    const std::vector<HUploadedFile*> uploads = GetUploadedFiles();
    ModifyAddressPerson(ID("ID"), GetRequestArgs(), uploads);
    return CommandNull();
}

const HValue* HAddressCommand::ModifyCompany(HArgs&)
{
    const std::vector<HUploadedFile*> uploads = GetUploadedFiles();
    ModifyAddressCompany(ID("CID"), GetRequestArgs(), uploads);
    return CommandNull();
}

const HValue* HAddressCommand::ChangeCompany(HArgs&)
{
    SetAddressPersonCompany(ID("ID"), ID("CompanyID"));
    return CommandNull();
}

const HValue* HAddressCommand::Delete(HArgs&)
{
    DeleteAddressPerson(ID("ID"));
    return CommandNull();
}

const HValue* HAddressCommand::DeleteCompany(HArgs&)
{
    DeleteAddressCompany(ID("CID"));
    return CommandNull();
}

const HValue* HAddressCommand::ChangeGroup(HArgs&)
{
    SetAddressPersonGroup(ID("ID"), ID("Group"));
    return CommandNull();
}

const HValue* HAddressCommand::ChangeGroups(HArgs&)
{
    RequiredBook();
    const auto group = static_cast<uint32_t>(Int("Group"));
    // Both lists are read before any card changes.
    const std::vector<uint32_t> joining = DashedIDs(Text("AItem"));
    const std::vector<uint32_t> leaving = DashedIDs(Text("DItem"));
    for (uint32_t id : joining)
        SetAddressPersonGroup(id, group);
    for (uint32_t id : leaving)
        SetAddressPersonGroup(id, 0);
    return CommandNull();
}

const HValue* HAddressCommand::OpenToPublic(HArgs&)
{
    MakeAddressPersonPublic(ID("ID"));
    return CommandNull();
}

const HValue* HAddressCommand::DeleteAll(HArgs& args)
{
    RequireParameterName(args);
    RequiredBook();
    return AnswerIntoParameter(args, DeleteAddressCards(Int("BID")) == 1);
}

const HValue* HAddressCommand::DeleteMulti(HArgs& args)
{
    RequireParameterName(args);
    RequiredBook();
    // Every book at once is DeleteAll's alone.
    if (Int("BID") == -1)
        HTHROW(HQVException, kNoBook);
    return AnswerIntoParameter(args, DeleteAddressCards(Int("BID")) == 1);
}

const HValue* HAddressCommand::DeleteAllPersonal(HArgs&)
{
    DeleteUserPersonAddresses(0);
    return CommandNull();
}

const HValue* HAddressCommand::AddGroup(HArgs&)
{
    const uint32_t book = RequiredBook();
    return CommandInt(static_cast<int32_t>(AddAddressGroup(book, Text("Name").c_str())));
}

const HValue* HAddressCommand::ModifyGroup(HArgs&)
{
    const uint32_t book = RequiredBook();
    RenameAddressGroup(book, ID("GID"), Text("Name").c_str());
    return CommandNull();
}

const HValue* HAddressCommand::DeleteGroup(HArgs&)
{
    const uint32_t book = RequiredBook();
    RemoveAddressGroup(book, ID("GID"));
    return CommandNull();
}

namespace {

const HValue* AddItem(int kind)
{
    return CommandInt(static_cast<int32_t>(
        AddAddressItem(kind, Text("Name").c_str(), Text("Type").c_str(), Int("Necessary") != 0, Text("Menu").c_str())));
}

const HValue* ModifyItem(int kind)
{
    ModifyAddressItem(kind, ID("ID"), Text("Name").c_str(), Int("Necessary") != 0, Text("Menu").c_str());
    return CommandNull();
}

const HValue* DeleteItem(int kind)
{
    RemoveAddressItem(kind, ID("ID"));
    return CommandNull();
}

} // namespace

const HValue* HAddressCommand::AddCompanyItem(HArgs&)
{
    return AddItem(kCompanyItems);
}

const HValue* HAddressCommand::ModifyCompanyItem(HArgs&)
{
    return ModifyItem(kCompanyItems);
}

const HValue* HAddressCommand::DeleteCompanyItem(HArgs&)
{
    return DeleteItem(kCompanyItems);
}

const HValue* HAddressCommand::ModifyCompanyFixedItem(HArgs&)
{
    SetAddressFieldSettings(kCompanyItems, Text("Item").c_str(), Int("Disable") != 0, Int("Necessary") != 0,
                            Int("Serial"), Int("Order"));
    return CommandNull();
}

const HValue* HAddressCommand::AddPersonItem(HArgs&)
{
    return AddItem(kPersonItems);
}

const HValue* HAddressCommand::ModifyPersonItem(HArgs&)
{
    return ModifyItem(kPersonItems);
}

const HValue* HAddressCommand::DeletePersonItem(HArgs&)
{
    return DeleteItem(kPersonItems);
}

const HValue* HAddressCommand::ModifyPersonFixedItem(HArgs&)
{
    SetAddressFieldSettings(kPersonItems, Text("Item").c_str(), Int("Disable") != 0, Int("Necessary") != 0, 0, 0);
    return CommandNull();
}

const HValue* HAddressCommand::AddUserItem(HArgs&)
{
    return AddItem(kUserItems);
}

const HValue* HAddressCommand::ModifyUserItem(HArgs&)
{
    return ModifyItem(kUserItems);
}

const HValue* HAddressCommand::DeleteUserItem(HArgs&)
{
    return DeleteItem(kUserItems);
}

const HValue* HAddressCommand::ModifyUser(HArgs&)
{
    ModifyUserListEntry(ID("ID"), GetRequestArgs(), GetUploadedFiles());
    return CommandNull();
}

const HValue* HAddressCommand::ImportCSV(HArgs&)
{
    // Before the file is read: the import removes the uploaded file.
    const uint32_t user = RequireAddressLogin();
    int rejected = 0;
    if (Int("Private") != 0) {
        const std::string name = std::to_string(user) + "/Address";
        rejected = ImportRows("Personal", name.c_str(), ImportPersonRow);
    } else {
        rejected = ImportRows("Address", "Address", ImportPersonRow);
    }
    if (rejected != 0)
        HTHROW(HQVException, kRowsRejected);
    return CommandNull();
}

const HValue* HAddressCommand::ImportCompanyCSV(HArgs&)
{
    RequireAddressLogin();
    if (ImportRows("Address", "Company", ImportCompanyRow) != 0)
        HTHROW(HQVException, kRowsRejected);
    return CommandNull();
}

const HValue* HAddressCommand::SetPersonalView(HArgs&)
{
    SetAddressViewFromArgs(GetRequestArgs());
    return CommandNull();
}

const HValue* HAddressCommand::SetPersonalUserView(HArgs&)
{
    SetUserViewFromArgs(GetRequestArgs());
    return CommandNull();
}

const HValue* HAddressCommand::SetPersonalInfo(HArgs& args)
{
    SetPersonalAddressValue(CommandArgText(args, 0).GetText(), CommandArgInt(args, 1));
    return CommandNull();
}

const HValue* HAddressCommand::SetPersonalArgument(HArgs& args)
{
    SetPersonalAddressArgument(CommandArgText(args, 0).GetText());
    return CommandNull();
}

const HValue* HAddressCommand::InitMailDraft(HArgs&)
{
    ClearMailDraftAddresses();
    return CommandNull();
}

const HValue* HAddressCommand::InitMailDraftAddress(HArgs& args)
{
    AddMailDraftAddresses(CommandArgText(args, 0).GetText(), CommandArgText(args, 1).GetText(),
                          CommandArgText(args, 2).GetText());
    return CommandNull();
}

const HValue* HAddressCommand::GetAddressByMail(HArgs& args)
{
    RequireAddressLogin();
    return CommandInt(static_cast<int32_t>(FindAddressPersonByMail(CommandArgText(args, 0).GetText())));
}

const HValue* HAddressCommand::FormatMailAddress(HArgs& args)
{
    HObject* card = CommandArgObject(args, 0);
    if (!card)
        return CommandText("");
    HValue text;
    FormatAddressMailValue(card, text);
    return CommandText(text.GetString());
}

const HValue* HAddressCommand::AccessRead(HArgs&)
{
    RequireAddressLogin();
    if (!CanAccessAddressCard(ID("ID"), kAddressRead, 0, 3))
        HTHROW(HQVException, kNotReadable);
    return CommandNull();
}

const HValue* HAddressCommand::SetCompanyUsers(HArgs&)
{
    SetCompanyMembers(ID("CID"), GetRequestArgs());
    return CommandNull();
}

const HValue* HAddressCommand::AddQuery(HArgs&)
{
    const uint32_t book = RequiredBook();
    const std::string name = Text("Name");
    if (IsBlank(name))
        HTHROW(HServerException, kMissingValue);
    return CommandInt(static_cast<int32_t>(
        AddAddressQuery(book, name.c_str(), Int("OR"), Int("CC"), Int("Limited") != 0, GetRequestArgs())));
}

const HValue* HAddressCommand::ModifyQuery(HArgs&)
{
    const uint32_t book = RequiredBook();
    const std::string name = Text("Name");
    if (IsBlank(name))
        HTHROW(HServerException, kMissingValue);
    ModifyAddressQuery(book, ID("ID"), name.c_str(), Int("OR"), Int("CC"), Int("Limited") != 0, GetRequestArgs());
    return CommandNull();
}

const HValue* HAddressCommand::DeleteQuery(HArgs&)
{
    const uint32_t book = RequiredBook();
    DeleteAddressQuery(book, ID("ID"));
    return CommandNull();
}

const HValue* HAddressCommand::IsManager(HArgs& args)
{
    return CommandTruth(LoginUserID() != 0 && IsAddressBookManager(CommandArgID(args, 0)));
}

const HValue* HAddressCommand::AccessManager(HArgs&)
{
    RequireAddressLogin();
    if (!IsAddressManager() && !IsAddressAdministrator())
        HTHROW(HQVException, kNotManager);
    return CommandNull();
}

const HValue* HAddressCommand::IsBookManager(HArgs&)
{
    const uint32_t book = RequiredBook();
    RequireAddressLogin();
    RequireAddressBookManager(book);
    return CommandNull();
}

const HValue* HAddressCommand::NormalizeCompanyName(HArgs& args)
{
    const bool fold = args.GetCount() == 2 ? CommandArgInt(args, 1) != 0 : true;
    std::string key;
    MakeCompanyNameKey(CommandArgText(args, 0).GetText(), key, GetRequestArgs(), fold);
    return CommandText(key.c_str());
}

const HValue* HAddressCommand::InitDraft(HArgs& args)
{
    HObject* person = InitPersonDraft(args.GetCount() > 0 ? CommandArgID(args, 0) : 0);
    InitCompanyDraft(0);
    return CommandObject(person);
}

const HValue* HAddressCommand::UpdateDraft(HArgs&)
{
    const bool isPrivate = Int("Private") != 0;
    const uint32_t company = ID("CompanyID");
    // Refused before the company draft is touched either.
    if (isPrivate && ID("BID") != 0)
        HTHROW(HQVException, kPrivateInBook);
    const std::vector<HUploadedFile*> uploads = GetUploadedFiles();
    if (company != 0)
        InitCompanyDraft(0);
    else
        UpdateCompanyDraft(GetRequestArgs(), uploads);
    return CommandObject(UpdatePersonDraft(GetRequestArgs(), uploads, company, isPrivate));
}

const HValue* HAddressCommand::GetDraftPerson(HArgs&)
{
    return CommandObject(GetPersonDraft());
}

const HValue* HAddressCommand::GetDraftCompany(HArgs&)
{
    return CommandObject(GetCompanyDraft());
}

const HValue* HAddressCommand::AddFromDraft(HArgs&)
{
    const uint32_t book = RequiredBook();
    HObject* draft = GetPersonDraft();
    const uint32_t group = draft ? draft->GetProperty("Group")->GetDWord() : 0;
    const uint32_t person = AddAddressPersonFromDraft(book, GetRequestArgs(), Int("NoCompany") != 0);
    if (group != 0)
        SetAddressPersonGroup(person, group);
    return CommandInt(static_cast<int32_t>(person));
}

const HValue* HAddressCommand::ClearCompanyDraft(HArgs&)
{
    SetPersonDraftCompany(0);
    InitCompanyDraft(0);
    return CommandNull();
}

const HValue* HAddressCommand::InitDraftCompany(HArgs& args)
{
    return CommandObject(InitCompanyDraft(args.GetCount() > 0 ? CommandArgID(args, 0) : 0));
}

const HValue* HAddressCommand::UpdateDraftCompany(HArgs&)
{
    return CommandObject(UpdateCompanyDraft(GetRequestArgs(), GetUploadedFiles()));
}

const HValue* HAddressCommand::AddFromDraftCompany(HArgs&)
{
    const uint32_t book = RequiredBook();
    HAddressCompany* company = AddAddressCompanyFromDraft(book, GetRequestArgs());
    return company ? CommandInt(static_cast<int32_t>(company->GetID())) : CommandNull();
}

const HValue* HAddressCommand::GetGeneralItem(HArgs&)
{
    RequireAddressLogin();
    return CommandObject(GetAddressConfig());
}

const HValue* HAddressCommand::AddressBookAdd(HArgs&)
{
    const std::string name = Text("Name");
    if (name.empty())
        HTHROW(HServerException, kMissingValue);
    AddAddressBook(name.c_str());
    return CommandNull();
}

const HValue* HAddressCommand::AddressBookModify(HArgs&)
{
    const uint32_t book = RequiredBook();
    const std::string name = Text("Name");
    if (name.empty())
        HTHROW(HServerException, kMissingValue);
    RenameAddressBook(book, name.c_str());
    return CommandNull();
}

const HValue* HAddressCommand::AddressBookDelete(HArgs& args)
{
    RequireParameterName(args);
    const uint32_t book = RequiredBook();
    return AnswerIntoParameter(args, DeleteAddressBook(book) == 1);
}

const HValue* HAddressCommand::SetAddressBookAccessManager(HArgs&)
{
    const uint32_t book = RequiredBook();
    SetAddressBookRights(book, Int("Authorize"), GetRequestArgs());
    return CommandNull();
}

const HValue* HAddressCommand::IsBookReadAccess(HArgs& args)
{
    return CommandTruth(LoginUserID() != 0 && CanUseAddressBook(CommandArgID(args, 0), CommandArgID(args, 1)));
}

const HValue* HAddressCommand::MovePersons(HArgs&)
{
    const std::vector<uint32_t> ids = RequestParameterIDs("ID");
    MoveAddressPersons(ID("PID"), ids.data(), static_cast<int>(ids.size()));
    return CommandNull();
}

const HValue* HAddressCommand::MoveCompanies(HArgs&)
{
    const std::vector<uint32_t> ids = RequestParameterIDs("ID");
    MoveAddressCompanies(ID("PID"), ids.data(), static_cast<int>(ids.size()));
    return CommandNull();
}
