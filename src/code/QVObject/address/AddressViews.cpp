// The personal views of the address pages (see AddressViews.h). Every
// column is copied from the argument of its name; the tables below pair
// the stored column with the argument where the two names differ.
#include "QVObject/address/AddressViews.h"

#include <string>

#include "QVObject/address/AddressStore.h"
#include "QVObject/common/RequestArguments.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"

namespace {

// The pair keeps a view's own column name apart from the request's name: {"Tel", "PersonTel"}
// stores the argument "PersonTel" as "Tel".
struct Column {
    const char* stored;
    const char* argument;
};

// These have to agree with the types that GetAddressItemOwner accepts; another number would throw
// 10201 there.
constexpr int kCompanyItems = 0;
constexpr int kPersonItems = 1;
constexpr int kUserItems = 2;

// Every listed column is written, also when the request lacks its argument, so a column that
// should keep its stored value must not be in the list.
void CopyColumns(HObject* view, const HProperties& arguments, std::initializer_list<Column> columns)
{
    for (const Column& column : columns)
        view->SetProperty(column.stored, ArgumentValue(arguments, column.argument));
}

// The view's record value of each custom field of the type becomes the
// argument named by the prefix and the field id.
void CopyItemValues(HObject* view, const HProperties& arguments, int type, const char* prefix)
{
    auto* record = dynamic_cast<HRecord*>(view);
    auto* items = InterfaceOf<HCollection>(GetAddressItemList(type));
    if (!record || !items)
        return;
    for (HIterator* it = items->GetIterator(); it->HasNext();) {
        const uint32_t id = it->GetNext()->GetID();
        // With prefix "C" and field 12 the argument is "C12", but the value is stored under 12;
        // the prefix exists only in the request.
        record->SetValue(id, ArgumentValue(arguments, (prefix + std::to_string(id)).c_str()));
    }
}

bool IsReportMode(const HProperties& arguments)
{
    const char* available = ArgumentValue(arguments, "Available").GetString();
    return available && StrICmp(available, "Report") == 0;
}

// "CompanyUser" is written in report mode only. In other modes the stored setting stays as it was
// instead of being overwritten by a request that does not offer it.
void SetPersonView(HObject* view, const HProperties& arguments, bool report)
{
    CopyColumns(view, arguments,
                {{"Yomi", "PersonYomi"}, {"CompanySign", "CompanySign"}, {"CompanyYomi", "CompanyYomi"},
                 {"CompanySection", "CompanySection"}, {"CompanyZip", "CompanyZip"},
                 {"CompanyAddress", "CompanyAddress"}, {"CompanyRoute", "CompanyRoute"},
                 {"CompanyTel", "CompanyTel"}, {"CompanyFax", "CompanyFax"}, {"CompanyURL", "CompanyURL"}});
    // The one column stored inverted: argument 0 is kept as 1, and any other number as 0. Code
    // that reads or fills this column has to turn it round again.
    view->SetProperty("CompanyName", ArgumentValue(arguments, "CompanyName").GetInt() == 0 ? 1 : 0);
    if (report)
        CopyColumns(view, arguments, {{"CompanyUser", "CompanyUser"}});
}

void SetCompanyView(HObject* view, const HProperties& arguments, bool report)
{
    CopyColumns(view, arguments,
                {{"Yomi", "Yomi"}, {"Sign", "Sign"}, {"Section", "Section"}, {"Zip", "Zip"},
                 {"Address", "Address"}, {"Route", "Route"}, {"Tel", "Tel"}, {"Fax", "Fax"}, {"URL", "URL"}});
    // As in the person view, the user column is touched in report mode only.
    if (report)
        CopyColumns(view, arguments, {{"User", "User"}});
    CopyColumns(view, arguments, {{"Member", "Member"}});
}

}  // namespace

void SetAddressViewFromArgs(const HProperties& arguments)
{
    const bool report = IsReportMode(arguments);
    // Both views are fetched before the first write, and a guest is refused here, so no view is
    // left half updated by a missing login.
    HObject* view = GetAddressViewRecord();
    HObject* companyView = GetCompanyViewRecord();
    SetPersonView(view, arguments, report);
    SetCompanyView(companyView, arguments, report);
    // The company's custom fields are kept in both views. Field 12 comes from argument "12" for
    // the person view and from "C12" for the company view, so each can show it or not.
    CopyItemValues(view, arguments, kCompanyItems, "");
    CopyItemValues(companyView, arguments, kCompanyItems, "C");
    CopyColumns(companyView, arguments, {{"QID", "QID"}});
    // "Tel" is filled from "PersonTel" because the argument "Tel" already belongs to the company
    // view.
    CopyColumns(view, arguments,
                {{"Post", "Post"}, {"Tel", "PersonTel"}, {"Mail", "Mail"}, {"Image", "Image"}, {"Memo", "Memo"}});
    // Company and person fields share this record and the empty prefix, so an id found in both
    // lists would be a single setting.
    CopyItemValues(view, arguments, kPersonItems, "");
    CopyColumns(view, arguments, {{"GID", "GID"}});
}

// The "U" in front of the names and of the custom field ids keeps these arguments apart from those
// of the address views: "UTel" next to "Tel", "U12" next to "12".
void SetUserViewFromArgs(const HProperties& arguments)
{
    HObject* view = GetUserViewRecord();
    CopyColumns(view, arguments, {{"Yomi", "UYomi"}, {"Mail", "UMail"}, {"URL", "UURL"}, {"Tel", "UTel"}});
    CopyItemValues(view, arguments, kUserItems, "U");
}

void SetPersonalAddressArgument(const char* value)
{
    // Null is stored as an empty text, which clears an earlier argument.
    GetPersonalAddressObject()->SetProperty("Argument", HValue().SetString(value ? value : ""));
}

void SetPersonalAddressValue(const char* name, int32_t value)
{
    // Fetched before the name is tested, so a guest is refused even when the name is empty and
    // nothing would be written.
    HObject* personal = GetPersonalAddressObject();
    if (name && *name)
        personal->SetProperty(name, static_cast<int>(value));
}
