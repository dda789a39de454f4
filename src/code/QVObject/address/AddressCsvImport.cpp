// The address CSV import (see AddressCsvImport.h). Each row is read into
// its argument list, the company is found by sign or name, and every check
// of the operations the row will call runs before the first of them
// writes; the row savepoint of ImportCsvRows is the backstop for the rest.
#include "QVObject/address/AddressCsvImport.h"

#include <string>

#include "QVObject/address/AddressCards.h"
#include "QVObject/address/AddressCompanies.h"
#include "QVObject/address/AddressFields.h"
#include "QVObject/address/AddressPersons.h"
#include "QVObject/address/AddressRights.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/common/DigitTexts.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestArguments.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNoArguments = -1;
constexpr int kNoRight = 10103;
constexpr int kUnknownMember = 15112;
constexpr int kPrivateInBook = 15123;
constexpr int kOtherBook = 15124;
constexpr int kCompanyItems = 0;
constexpr int kPersonItems = 1;

std::string Argument(const HProperties& arguments, const char* name)
{
    const char* text = ArgumentValue(arguments, name).GetString();
    return text ? text : "";
}

void SetArgument(HProperties& arguments, const char* name, const std::string& text)
{
    HProperty* slot = arguments.Find(name);
    (slot ? slot : arguments.Add(name))->GetValue().SetString(text.c_str());
}

// What the request asks of the import.
struct ImportOptions {
    bool bizTool;
    uint32_t bookID;
    bool makePrivate;
    bool report;
};

ImportOptions ReadOptions(const HProperties& request)
{
    const char* available = ArgumentValue(request, "Available").GetString();
    return {!Argument(request, "UseBizTool").empty(), ArgumentValue(request, "BID").GetDWord(),
            ArgumentValue(request, "Private").GetInt() != 0, available && StrICmp(available, "Report") == 0};
}

// The row's list, sorted by name, with the request's key words first.
void StartArguments(HProperties& arguments, const HProperties& request)
{
    arguments.SetSortedMode(true);
    for (auto position = request.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HProperties::ItemAt(position);
        const char* name = item->GetName().GetText();
        if (StrICmp(name, "Prefix") == 0 || StrICmp(name, "PrefixSuffix") == 0)
            arguments.Add(name)->GetValue() = item->GetValue();
    }
}

// One column per non-file custom field of the kind, named by its id.
void ReadItemColumns(HImportCursor& cursor, HProperties& arguments, int type)
{
    HCollection* items = FindAddressItems(type);
    for (HIterator* it = items ? items->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* definition = it->GetNext();
        if (definition && !IsAddressFileItem(definition))
            ReadImportColumn(cursor, std::to_string(definition->GetID()).c_str(), arguments);
    }
}

void ReadPersonColumns(HImportCursor& cursor, HProperties& arguments)
{
    HObject* settings = GetAddressPersonObject();
    for (const char* name : {"LastName", "FirstName", "LastYomi", "FirstYomi"})
        ReadImportColumn(cursor, name, arguments);
    ReadImportColumnIfOn(cursor, "Post", arguments, settings, "Post");
    ReadImportColumnIfOn(cursor, "Tel", arguments, settings, "Tel");
    ReadImportColumn(cursor, "Mail", arguments);
    ReadImportColumnIfOn(cursor, "Memo", arguments, settings, "Memo");
    ReadItemColumns(cursor, arguments, kPersonItems);
}

void ReadCompanyColumns(HImportCursor& cursor, HProperties& arguments, bool bizTool)
{
    HObject* settings = GetAddressCompanyObject();
    ReadImportColumn(cursor, "CompanySign", arguments);
    ReadImportColumn(cursor, "CompanyName", arguments);
    ReadImportColumnIfOn(cursor, "CompanySection", arguments, settings, "Section");
    ReadImportColumn(cursor, "CompanyYomi", arguments);
    ReadImportColumnIfOn(cursor, "CompanyZip", arguments, settings, "Zip");
    ReadImportColumnIfOn(cursor, "CompanyAddress", arguments, settings, "Address");
    if (bizTool) {
        for (const char* name : {"CompanyRoutePath", "CompanyRouteTime", "CompanyRouteFare"})
            ReadImportColumnIfOn(cursor, name, arguments, settings, "Route");
    }
    for (const char* field : {"Tel", "Fax", "URL"})
        ReadImportColumnIfOn(cursor, ("Company" + std::string(field)).c_str(), arguments, settings, field);
    ReadItemColumns(cursor, arguments, kCompanyItems);
}

// A sign of digits that the automatic numbering would have written with
// leading zeros gets them: "12" becomes "00012" for width 5.
void PadNumberSign(HProperties& arguments)
{
    HBasicString<> digits;
    DigitsWithoutLeadingZeros(Argument(arguments, "CompanySign").c_str(), digits);
    HObject* settings = GetAddressCompanyObject()->GetObject("Sign");
    const bool manual = settings && !settings->GetProperty("Manual")->IsEmpty();
    const int32_t order = settings ? settings->GetProperty("Order")->GetInt() : 0;
    const size_t width = order == 0 ? 5 : order > 0 ? static_cast<size_t>(order) : 0;
    const size_t length = static_cast<size_t>(digits.GetLength());
    if (length == 0 || manual || length >= width)
        return;
    SetArgument(arguments, "CompanySign", std::string(width - length, '0') + digits.GetText());
}

// The company a row names, checked before anything is written: found (its
// id) or to be made (0 with make set); neither when the row names none.
struct RowCompany {
    uint32_t id = 0;
    bool make = false;
};

RowCompany FindRowCompany(HProperties& arguments, uint32_t bookID, bool companyRow)
{
    const std::string sign = Argument(arguments, "CompanySign");
    if (!sign.empty()) {
        HAddressCompany* company = FindCompanyBySign(sign.c_str(), true);
        if (!company) {
            PadNumberSign(arguments);
            return {0, true};
        }
        if (GetCardBookID(company) != bookID)
            HTHROW(HQVException, kOtherBook);
        if (company->GetProperty("Readable")->IsEmpty())
            HTHROW(HServerException, kNoRight);
        const std::string stored = PropertyText(company, "Sign");
        if (stored != sign)
            SetArgument(arguments, "CompanySign", stored);
        return {company->GetID(), false};
    }
    const std::string name = Argument(arguments, "CompanyName");
    if (name.empty())
        return {0, companyRow};
    const uint32_t found =
        FindCompanyByName(bookID, name.c_str(), Argument(arguments, "CompanySection").c_str(), arguments);
    return {found, found == 0};
}

// The company made or updated from the row; its id, 0 for none.
uint32_t WriteRowCompany(const RowCompany& company, uint32_t bookID, const HProperties& arguments, bool report)
{
    uint32_t id = company.id;
    if (company.make)
        id = AddAddressCompany(bookID, arguments);
    else if (id != 0)
        ModifyAddressCompany(id, arguments);
    if (report && id != 0)
        SetCompanyMembers(id, arguments);
    return id;
}

int ImportRow(const HCsvRow& row, const HProperties& request, bool personRow)
{
    const ImportOptions options = ReadOptions(request);
    // The person's own refusal would come after its company was written.
    if (personRow && options.makePrivate && options.bookID != 0)
        return kPrivateInBook;
    HProperties arguments;
    StartArguments(arguments, request);
    HImportCursor cursor{row};
    if (personRow)
        ReadPersonColumns(cursor, arguments);
    ReadCompanyColumns(cursor, arguments, options.bizTool);
    if (options.report && !ReadImportMembers(cursor, arguments))
        return kUnknownMember;
    const RowCompany company = FindRowCompany(arguments, options.bookID, !personRow);
    if (company.make || company.id != 0)
        CheckCompanyFromArgs(arguments);
    if (personRow)
        CheckPersonFromArgs(arguments);
    const uint32_t companyID = WriteRowCompany(company, options.bookID, arguments, options.report);
    // AddAddressPerson links a private person to its company as well, so
    // the row is done once the person is made.
    if (personRow)
        AddAddressPerson(options.bookID, arguments, companyID, options.makePrivate);
    return 0;
}

int ImportRowCode(const HCsvRow& row, const HProperties* request, bool personRow)
{
    if (!request)
        return kNoArguments;
    try {
        return ImportRow(row, *request, personRow);
    } catch (const HToolsException& e) {
        return e.GetCode();
    } catch (int code) {
        return code;
    }
}


}  // namespace

void ReadImportColumn(HImportCursor& cursor, const char* name, HProperties& arguments)
{
    std::string text;
    if (TakeImportField(cursor, text))
        arguments.Add(name)->GetValue().SetString(text.c_str());
}

void ReadImportColumnIfOn(HImportCursor& cursor, const char* name, HProperties& arguments, HObject* settingsOwner,
                          const char* field)
{
    if (IsAddressFieldOn(settingsOwner, field))
        ReadImportColumn(cursor, name, arguments);
}

bool ReadImportMembers(HImportCursor& cursor, HProperties& arguments)
{
    if (cursor.next >= cursor.row.size())
        return true;
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    for (const std::string& name : SplitImportList(cursor.row[cursor.next++])) {
        HObject* member = nullptr;
        for (HIterator* it = users ? users->GetIterator() : nullptr; !member && it && it->HasNext();) {
            HObject* user = it->GetNext();
            const char* userName = user ? user->GetProperty("Name")->GetString() : nullptr;
            if (userName && StrICmp(userName, name.c_str()) == 0)
                member = user;
        }
        if (!member)
            return false;
        arguments.Add("Members")->GetValue().SetInt(static_cast<int32_t>(member->GetID()));
    }
    return true;
}

int ImportPersonRow(const HCsvRow& row, const HProperties* request)
{
    return ImportRowCode(row, request, true);
}

int ImportCompanyRow(const HCsvRow& row, const HProperties* request)
{
    return ImportRowCode(row, request, false);
}

std::vector<HCsvRowFailure> ImportAddressCsv(const char* path, const char* encoding, bool skipHeader,
                                             const HProperties& request, bool company)
{
    RequireAddressLogin();
    const ImportOptions options = ReadOptions(request);
    if (!company && options.makePrivate && options.bookID != 0)
        HTHROW(HQVException, kPrivateInBook);
    RequireAddressBookRead(options.bookID);
    RequireAddressBookWrite(options.bookID);
    return ImportCsvRows(
        path, encoding, skipHeader, [&](const HCsvRow& row) { return ImportRowCode(row, &request, !company); },
        GetImportStore(GetAddressRoot()));
}
