// The personal views of the address pages: every column from its argument,
// the inverted "CompanyName", the report-mode columns, custom field values
// by id, the free values, and that a view is only its owner's.
#include "QVObject/address/AddressViews.h"

#include <string>

#include "AddressAccessFixture.h"
#include "objects/model/HRecord.h"

namespace {

class AddressViews : public AddressAccess {
protected:
    void Argument(const char* name, const char* value) { host.parameters.Add(name)->GetValue().SetString(value); }
    // A custom field definition in the type's "Items", in the store that
    // holds that type's settings.
    uint32_t NewItem(int type, HDatabase& store)
    {
        HObject* field = store.CreateObject("Object");
        EXPECT_EQ(InterfaceOf<HCollection>(GetAddressItemList(type))->Add(field), 1);
        return field->GetID();
    }
    static std::string Text(HObject* object, const char* name)
    {
        const char* text = object->GetProperty(name)->GetString();
        return text ? text : "";
    }
    static std::string ValueText(HObject* record, uint32_t id)
    {
        const char* text = dynamic_cast<HRecord*>(record)->GetValue(id)->GetString();
        return text ? text : "";
    }
};

}  // namespace

TEST_F(AddressViews, EveryColumnComesFromItsArgument)
{
    const struct {
        const char* argument;
        bool company;  // stored on "CompanyView", else on "View"
        const char* stored;
    } columns[] = {
        {"PersonYomi", false, "Yomi"},         {"CompanySign", false, "CompanySign"},
        {"CompanyYomi", false, "CompanyYomi"}, {"CompanySection", false, "CompanySection"},
        {"CompanyZip", false, "CompanyZip"},   {"CompanyAddress", false, "CompanyAddress"},
        {"CompanyRoute", false, "CompanyRoute"}, {"CompanyTel", false, "CompanyTel"},
        {"CompanyFax", false, "CompanyFax"},   {"CompanyURL", false, "CompanyURL"},
        {"Post", false, "Post"},               {"PersonTel", false, "Tel"},
        {"Mail", false, "Mail"},               {"Image", false, "Image"},
        {"Memo", false, "Memo"},               {"GID", false, "GID"},
        {"Yomi", true, "Yomi"},                {"Sign", true, "Sign"},
        {"Section", true, "Section"},          {"Zip", true, "Zip"},
        {"Address", true, "Address"},          {"Route", true, "Route"},
        {"Tel", true, "Tel"},                  {"Fax", true, "Fax"},
        {"URL", true, "URL"},                  {"Member", true, "Member"},
        {"QID", true, "QID"},
    };
    for (const auto& column : columns)
        Argument(column.argument, (std::string("v-") + column.argument).c_str());
    SetAddressViewFromArgs(host.parameters);
    for (const auto& column : columns) {
        HObject* view = column.company ? GetCompanyViewRecord() : GetAddressViewRecord();
        EXPECT_EQ(Text(view, column.stored), std::string("v-") + column.argument) << column.argument;
    }
    // Without "Available" the user columns stay unset.
    EXPECT_TRUE(GetAddressViewRecord()->GetProperty("CompanyUser")->IsEmpty());
    EXPECT_TRUE(GetCompanyViewRecord()->GetProperty("User")->IsEmpty());

    // A second call without the arguments removes the columns.
    host.parameters.DeleteAll();
    SetAddressViewFromArgs(host.parameters);
    for (const auto& column : columns) {
        HObject* view = column.company ? GetCompanyViewRecord() : GetAddressViewRecord();
        EXPECT_TRUE(view->GetProperty(column.stored)->IsEmpty()) << column.argument;
    }
}

TEST_F(AddressViews, CompanyNameIsStoredInverted)
{
    const struct {
        const char* argument;  // nullptr: absent
        int32_t stored;
    } cases[] = {{nullptr, 1}, {"0", 1}, {"", 1}, {"1", 0}, {"2", 0}};
    for (const auto& c : cases) {
        host.parameters.DeleteAll();
        if (c.argument)
            Argument("CompanyName", c.argument);
        SetAddressViewFromArgs(host.parameters);
        const HValue* stored = GetAddressViewRecord()->GetProperty("CompanyName");
        EXPECT_FALSE(stored->IsEmpty()) << (c.argument ? c.argument : "absent");
        EXPECT_EQ(stored->GetInt(), c.stored) << (c.argument ? c.argument : "absent");
    }
}

TEST_F(AddressViews, UserColumnsOnlyInReportMode)
{
    const struct {
        const char* available;
        bool report;
    } cases[] = {{"Report", true}, {"rEPORT", true}, {"Reports", false}, {"", false}, {"Schedule", false}};
    for (const auto& c : cases) {
        host.parameters.DeleteAll();
        Argument("Available", c.available);
        Argument("CompanyUser", "cu");
        Argument("User", "u");
        SetAddressViewFromArgs(host.parameters);
        EXPECT_EQ(Text(GetAddressViewRecord(), "CompanyUser"), c.report ? "cu" : "") << c.available;
        EXPECT_EQ(Text(GetCompanyViewRecord(), "User"), c.report ? "u" : "") << c.available;
        // Outside report mode an earlier value is kept, not removed.
        GetAddressViewRecord()->RemoveProperty("CompanyUser");
        GetCompanyViewRecord()->RemoveProperty("User");
    }
}

TEST_F(AddressViews, CustomFieldValuesByID)
{
    const uint32_t company = NewItem(0, address);
    const uint32_t person = NewItem(1, address);
    const uint32_t user = NewItem(2, main);
    const std::string companyName = std::to_string(company);
    const std::string personName = std::to_string(person);
    Argument(companyName.c_str(), "company column");
    Argument(("C" + companyName).c_str(), "company list column");
    Argument(personName.c_str(), "person column");
    Argument(("U" + std::to_string(user)).c_str(), "user column");
    SetAddressViewFromArgs(host.parameters);
    SetUserViewFromArgs(host.parameters);
    EXPECT_EQ(ValueText(GetAddressViewRecord(), company), "company column");
    EXPECT_EQ(ValueText(GetAddressViewRecord(), person), "person column");
    EXPECT_EQ(ValueText(GetCompanyViewRecord(), company), "company list column");
    EXPECT_FALSE(dynamic_cast<HRecord*>(GetCompanyViewRecord())->HasValue(person));
    EXPECT_EQ(ValueText(GetUserViewRecord(), user), "user column");

    host.parameters.DeleteAll();
    SetAddressViewFromArgs(host.parameters);
    SetUserViewFromArgs(host.parameters);
    EXPECT_FALSE(dynamic_cast<HRecord*>(GetAddressViewRecord())->HasValue(company));
    EXPECT_FALSE(dynamic_cast<HRecord*>(GetAddressViewRecord())->HasValue(person));
    EXPECT_FALSE(dynamic_cast<HRecord*>(GetCompanyViewRecord())->HasValue(company));
    EXPECT_FALSE(dynamic_cast<HRecord*>(GetUserViewRecord())->HasValue(user));
}

TEST_F(AddressViews, UserViewColumns)
{
    Argument("UYomi", "y");
    Argument("UMail", "m");
    Argument("UURL", "u");
    Argument("UTel", "t");
    Argument("Yomi", "not the user list's");
    SetUserViewFromArgs(host.parameters);
    HObject* view = GetUserViewRecord();
    EXPECT_EQ(Text(view, "Yomi"), "y");
    EXPECT_EQ(Text(view, "Mail"), "m");
    EXPECT_EQ(Text(view, "URL"), "u");
    EXPECT_EQ(Text(view, "Tel"), "t");
}

TEST_F(AddressViews, ArgumentAndValues)
{
    SetPersonalAddressArgument("page 3");
    SetPersonalAddressValue("Rows", 40);
    SetPersonalAddressValue("", 7);
    SetPersonalAddressValue(nullptr, 7);
    HObject* personal = GetPersonalAddressObject();
    EXPECT_EQ(Text(personal, "Argument"), "page 3");
    EXPECT_EQ(personal->GetProperty("Rows")->GetInt(), 40);
    EXPECT_TRUE(personal->GetProperty("")->IsEmpty());
    SetPersonalAddressArgument("");
    EXPECT_TRUE(personal->GetProperty("Argument")->IsEmpty());
}

TEST_F(AddressViews, AViewIsOnlyItsOwners)
{
    Argument("PersonYomi", "owner's");
    SetAddressViewFromArgs(host.parameters);
    SetPersonalAddressValue("Rows", 40);

    ActAs(AddressActor::kSecond);
    host.parameters.DeleteAll();
    Argument("PersonYomi", "second's");
    SetAddressViewFromArgs(host.parameters);
    SetPersonalAddressValue("Rows", 10);
    EXPECT_EQ(Text(GetAddressViewRecord(), "Yomi"), "second's");

    ActAs(AddressActor::kOwner);
    EXPECT_EQ(Text(GetAddressViewRecord(), "Yomi"), "owner's");
    EXPECT_EQ(GetPersonalAddressObject()->GetProperty("Rows")->GetInt(), 40);

    ASSERT_TRUE(main.Commit(0));
    ActAs(AddressActor::kGuest);
    const HProperties& arguments = host.parameters;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { SetAddressViewFromArgs(arguments); }), 10102);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { SetUserViewFromArgs(arguments); }), 10102);
    EXPECT_EQ(ThrownCode<HToolsException>([] { SetPersonalAddressArgument("x"); }), 10102);
    EXPECT_EQ(ThrownCode<HToolsException>([] { SetPersonalAddressValue("Rows", 1); }), 10102);
    EXPECT_FALSE(main.HasChanges());
}
