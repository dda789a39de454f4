// The report CSV import (see ReportCsvImport.h). The row is read into a
// plain description first, which resolves every name and sign and refuses
// what the later steps would refuse after writing; only then is the
// working draft filled, checked and turned into the report.
#include "QVObject/report/ReportCsvImport.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "QVObject/common/AddressCompanyHooks.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportAccess.h"
#include "QVObject/report/ReportDrafts.h"
#include "QVObject/report/ReportForm.h"
#include "QVObject/report/ReportStore.h"
#include "QVObject/report/ReportWriting.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HTime.h"
#include "TXTools/values/HValue.h"
#include "TXTools/values/LocalTime.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotWriter = 10103;
constexpr int kAmbiguous = 10201;
constexpr int kMissingValue = 10204;
constexpr int kBadTime = 10404;
constexpr int kUnknownSign = 16712;
// Unlike the other codes, this one does not become a row's result: ImportReportRow throws it on,
// and it ends the whole import.
constexpr int kReportLimit = 16723;

// An id of 0 with a name is a company the row gives by name alone ("/name"). ReadCompany lets no
// entry through without a name.
struct RowCompany {
    uint32_t id = 0;
    std::string name;
};

// What a row asks for, every name and sign resolved.
struct ReportRow {
    std::string subject;
    uint32_t writerID = 0;
    std::string writerName;
    // False for an empty field and also for a text that is no moment. writtenTime counts only when
    // this is true.
    bool written = false;
    int32_t writtenTime = 0;
    std::vector<RowCompany> companies;
    std::string partner;
    HValue date;
    HValue start;
    HValue end;
    bool isPrivate = false;
    // The draft's arguments: "Member", "Notify", "Group", the item values
    // under their ids and the simple-reply settings.
    HProperties arguments;
};

void AddArgument(HProperties& arguments, const char* name, const std::string& text)
{
    arguments.Add(name)->GetValue().SetString(text.c_str());
}

// Adds one argument per user found, all under the same name, which ArgumentIDs later reads as a
// list. A user named twice gives two arguments; AddOnce drops the second when the draft is filled.
void AddUserArguments(HProperties& arguments, const char* name, const std::string& field)
{
    for (const std::string& userName : SplitImportList(field)) {
        if (HObject* user = FindUserByName(userName.c_str()))
            arguments.Add(name)->GetValue().SetInt(static_cast<int32_t>(user->GetID()));
    }
}

// "#<digits>" of an existing user: that user; 0 otherwise.
uint32_t UserByIdText(const std::string& text)
{
    // Eleven characters are "#" and ten digits, the length of 4294967295, the largest 32-bit id.
    // Longer texts are turned away before the conversion.
    if (text.size() < 2 || text[0] != '#' || text.size() > 11)
        return 0;
    // strtoull alone would also take blanks, a sign or trailing text, so "#-1" or "#12a" must fail
    // here.
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
    }
    const unsigned long long id = std::strtoull(text.c_str() + 1, nullptr, 10);
    // Ten digits can still be too large: "#4294967296" passes the length test and gives 0 here,
    // where the cast would otherwise wrap it round.
    return id <= UINT32_MAX && IsExistingUser(static_cast<uint32_t>(id)) ? static_cast<uint32_t>(id) : 0;
}

// The writer's id and name; refused when the name is ambiguous or names
// another user than the acting one for somebody who may not write for
// others.
void ReadWriter(const std::string& text, ReportRow& row)
{
    row.writerName = text;
    // A result of 0 sends the text on as a plain name, so "#12" without a user 12 is looked up as
    // a user called "#12".
    if (const uint32_t id = UserByIdText(text)) {
        row.writerID = id;
        const char* name = FindReportUser(id)->GetProperty("Name")->GetString();
        row.writerName = name ? name : "";
    } else {
        const std::vector<uint32_t> named = FindUsersByName(text.c_str());
        if (named.size() > 1)
            HTHROW(HServerException, kAmbiguous);
        row.writerID = named.empty() ? 0 : named.front();
    }
    // An unknown writer has id 0, which is not the id of a logged-in user either, so naming one
    // needs the same rights as writing for somebody else.
    if (row.writerID != LoginUserID() && !IsAdminOrListedManager())
        HTHROW(HServerException, kNotWriter);
}

void ReadWrittenTime(const std::string& text, ReportRow& row)
{
    HDateTime moment = HDateTime::None();
    // MakeTimeT runs only on a text that was parsed. A bad text is not refused: the row goes on as
    // if the field were empty.
    row.written = ParseDateTime(text.c_str(), moment) &&
                  MakeTimeT(row.writtenTime, moment.date.year, moment.date.month, moment.date.day,
                            moment.time.hour, moment.time.minute, moment.time.second) != 0;
}

// The company of an entry "sign[/name]" or "/name": a sign names a company
// the acting user may read, shown under its own name.
RowCompany ReadCompany(const std::string& entry)
{
    const size_t slash = entry.find('/');
    // Without a slash, find gives npos and the whole entry is the sign. "A12/Foo" gives the sign
    // "A12", and "Foo" is not used; "/Foo" gives an empty sign and the name "Foo".
    const std::string sign = entry.substr(0, slash);
    RowCompany company;
    if (sign.empty()) {
        company.name = slash == std::string::npos ? "" : entry.substr(slash + 1);
    } else {
        const auto& hooks = GetAddressCompanyHooks();
        HObject* card = hooks.findCompanyBySign ? hooks.findCompanyBySign(sign.c_str(), false) : nullptr;
        company.id = card ? card->GetID() : 0;
        // Without a card the id is 0, which FindReadableCompany answers with null. An unknown sign
        // and an unreadable company therefore end in the same code, and past this test the card is
        // not null.
        if (!FindReadableCompany(company.id))
            HTHROW(HQVException, kUnknownSign);
        if (hooks.companyDisplayName)
            hooks.companyDisplayName(card, company.name);
    }
    // Catches an entry such as "/" as well as a company for which the hook gave no display name.
    if (company.name.empty())
        HTHROW(HServerException, kMissingValue);
    return company;
}

// An empty text is no time; any other text must be one.
HValue ReadTime(const std::string& text)
{
    if (text.empty())
        return HValue();
    HTime time = HTime::None();
    if (!ParseTime(text.c_str(), time))
        HTHROW(HServerException, kBadTime);
    return HValue().SetTime(time);
}

void ReadItems(HImportCursor& cursor, HProperties& arguments)
{
    auto* items = InterfaceOf<HCollection>(GetFormItems());
    for (HIterator* it = items->GetIterator(); it->HasNext();) {
        HObject* item = it->GetNext();
        if (IsFileFormItem(item))
            continue;
        // The field is taken for an item that is switched off too, as the columns would shift
        // otherwise. SetDraft then passes over such an item, because the cleared draft holds no
        // value for it.
        const std::string value = NextImportField(cursor);
        // The key is the item's id in decimal digits, the form in which SetDraft looks the value
        // up.
        if (!value.empty())
            AddArgument(arguments, std::to_string(item->GetID()).c_str(), value);
    }
}

void ReadRow(const HCsvRow& fields, ReportRow& row)
{
    // The cursor moves on by one field per call, so the order of the calls below is the order of
    // the columns and must not change.
    HImportCursor cursor{fields};
    row.subject = NextImportField(cursor);
    ReadWriter(NextImportField(cursor), row);
    const std::string group = NextImportField(cursor);
    if (!group.empty())
        AddArgument(row.arguments, "Group", group);
    ReadWrittenTime(NextImportField(cursor), row);
    for (const std::string& entry : SplitImportList(NextImportField(cursor)))
        row.companies.push_back(ReadCompany(entry));
    // A switched-off item has no column at all. Reading one here would move the fields after it by
    // one, and the same holds for the times below.
    if (!IsPartnerOff())
        row.partner = NextImportField(cursor);
    const std::string members = NextImportField(cursor);
    if (SplitImportList(members).empty())
        HTHROW(HServerException, kMissingValue);
    AddUserArguments(row.arguments, "Member", members);
    HDate date = HDate::None();
    // The outcome is not tested here, as CheckDraft refuses an invalid date once the draft is
    // filled.
    ParseDate(NextImportField(cursor).c_str(), date);
    row.date.SetDate(date);
    if (!IsTimeOff()) {
        row.start = ReadTime(NextImportField(cursor));
        row.end = ReadTime(NextImportField(cursor));
    }
    ReadItems(cursor, row.arguments);
    // What the field says does not matter: "0" or "no" makes the report private just as "1" does.
    row.isPrivate = !NextImportField(cursor).empty();
    AddUserArguments(row.arguments, "Notify", NextImportField(cursor));
    AddArgument(row.arguments, "SimpleReplyConfig", "1");
    AddArgument(row.arguments, "SimpleReplyEnable", "1");
    AddArgument(row.arguments, "SimpleReplyNameDirect", GetSimpleReplyName());
}

int ImportRow(const HCsvRow& fields)
{
    ReportRow row;
    ReadRow(fields, row);
    // Comes before ClearDraft, so that reaching the limit leaves the working draft as it was.
    CheckReportLimit();
    ClearDraft();
    // Must stand between its neighbours. ClearDraft would empty the list again, and SetDraft would
    // fill it from the members if this call had not set "Modify".
    SetDraftNotify(row.arguments);
    // No "Company" argument is passed, so the draft's company list stays empty. The row's
    // companies are added to the finished report, since an entry may have a name but no id.
    SetDraft(row.subject.c_str(), row.partner.c_str(), row.date, row.start, row.end, row.arguments, {});
    // With false, members are not asked for: ReadRow has made sure that the field holds names, and
    // a row whose names are all unknown still gives a report.
    CheckDraft(false);
    const int32_t time = row.written ? row.writtenTime : GetGeneralSystem()->GetRequestTime();
    const uint32_t reportID = CreateReport(row.writerID, row.writerName.c_str(), time, row.isPrivate);
    // CreateReport needs some time, so the request time stands in. A report without a written time
    // then loses its time stamps and version again.
    if (!row.written) {
        HReport* report = GetReport(reportID);
        for (const char* name : {"CTime", "MTime", "Version"})
            report->RemoveProperty(name);
    }
    for (const RowCompany& company : row.companies)
        AddImportedCompany(reportID, company.id, company.name.c_str());
    return 0;
}


// Carries the report limit through the row loop, which would take it for
// the row's result.
struct ReportLimitReached {};

}  // namespace

int ImportReportRow(const HCsvRow& row)
{
    try {
        return ImportRow(row);
    } catch (const HToolsException& e) {
        if (e.GetCode() == kReportLimit)
            throw;
        return e.GetCode();
    }
}

std::vector<HCsvRowFailure> ImportReportCsv(const char* path, const char* encoding, bool skipHeader)
{
    RequireReportManager();
    try {
        return ImportCsvRows(
            path, encoding, skipHeader,
            [](const HCsvRow& row) {
                try {
                    return ImportReportRow(row);
                } catch (const HToolsException&) {
                    // The limit is the one HToolsException that ImportReportRow lets out, so the
                    // code need not be looked at again.
                    throw ReportLimitReached{};
                }
            },
            GetImportStore(GetReportRoot()));
    } catch (const ReportLimitReached&) {
        // Outside the row loop the limit becomes an ordinary exception again, as the callers
        // expect it.
        HTHROW(HQVException, kReportLimit);
    }
}
