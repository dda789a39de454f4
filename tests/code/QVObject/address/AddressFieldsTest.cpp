// The standard field settings, the custom items and the two rules by which
// cards take field and item values: who may change the settings, that an
// invalid change leaves everything as it was, and the files a removed
// "File" item takes along.
#include <algorithm>
#include <string>
#include <vector>

#include "AddressAccessFixture.h"
#include "AddressFilesSupport.h"
#include "QVObject/address/AddressFields.h"
#include "QVObject/address/AddressRights.h"
#include "objects/model/HVector.h"

namespace {

// Every test runs with the fixture's owner as a manager of the address root. The helpers look the
// lists and definitions up again on each call, so an assertion after a change reads the settings
// as they stand then, not through a pointer taken earlier.
class AddressFieldsTest : public AddressAccess {
protected:
    void SetUp() override
    {
        // The base fixture is set up before its owner member and the address root are used here.
        AddressAccess::SetUp();
        SetManagers(GetAddressRoot(), {owner});
    }
    HCollection* Items(int type) { return InterfaceOf<HCollection>(GetAddressItemList(type)); }
    HObject* Definition(int type, uint32_t id) { return Items(type)->GetByID(id); }
    // Gives the choices in their stored order. The loop condition tests menu before asking for its
    // count, so a null menu yields an empty list; the definition itself must not be null.
    std::vector<std::string> Menu(HObject* definition)
    {
        std::vector<std::string> choices;
        auto* menu = InterfaceOf<HVector>(definition->GetObject("Menu"));
        for (int32_t i = 0; menu && i < menu->GetCount(); ++i)
            choices.emplace_back(menu->GetAt(i)->GetString());
        return choices;
    }
    // The path a queued file action is expected to name: Path("Address", 5) gives
    // "/nonexistent/Address/5".
    static std::string Path(const char* area, uint32_t id) { return "/nonexistent/" + std::string(area) + "/" + std::to_string(id); }
};

// Code -1 stands for a call that threw nothing. A disabled field therefore drops the new value
// silently, while a required one refuses an empty value with 10204; in both cases "old" must still
// be there.
TEST_F(AddressFieldsTest, FieldRuleFollowsTheSettings)
{
    struct Case {
        const char* setting;  // "Disable", "Necessary" or none
        const char* value;
        const char* stored;   // null: the old value stays
        int code;
    };
    // Without a setting even " \t" is stored as it is, and "" clears the field. "Necessary" is
    // stricter: its last case has characters in it and is still refused like the empty value.
    const Case cases[] = {
        {nullptr, "new", "new", -1},        {nullptr, "", nullptr, -1},
        {nullptr, " \t", " \t", -1},        {"Disable", "new", "old", -1},
        {"Disable", "", "old", -1},         {"Necessary", "new", "new", -1},
        {"Necessary", "", "old", 10204},    {"Necessary", " \xE3\x80\x80 ", "old", 10204},
    };
    for (const Case& c : cases) {
        HTarget* settings = GetAddressCompanyObject();
        // All cases share one settings object, so the flags of the case before have to go; a
        // "Disable" left over would make the "Necessary" cases keep "old" without throwing.
        settings->RemoveObject("Section");
        if (c.setting) {
            HObject* field = GetChildObject(settings, "Section", IFACE_TARGET, "Object");
            field->SetProperty(c.setting, 1);
        }
        // Each case starts from a card holding "old", so the result tells a stored, a kept and a
        // cleared value apart.
        HAddressCompany* company = NewCompany({{"Section", "old"}});
        const int code = ThrownCode<HToolsException>(
            [&] { SetAddressField(company, "Section", HValue().SetString(c.value), settings); });
        EXPECT_EQ(code, c.code) << (c.setting ? c.setting : "-") << " '" << c.value << "'";
        const char* stored = company->GetProperty("Section")->GetString();
        // A null stored is compared as "", which makes the second case expect an emptied field.
        EXPECT_STREQ(stored, c.stored ? c.stored : "") << (c.setting ? c.setting : "-") << " '" << c.value << "'";
    }
}

// Items are judged more loosely than fields: two blanks satisfy a required item, and only a value
// with nothing in it is refused.
TEST_F(AddressFieldsTest, ItemRuleRefusesOnlyTheEmptyValueOfARequiredItem)
{
    const uint32_t id = AddAddressItem(0, "Rank", "Text", true, "");
    HObject* definition = Definition(0, id);
    HAddressCompany* company = NewCompany();
    SetAddressItemValue(company, definition, HValue().SetString("  "));
    EXPECT_STREQ(company->GetValue(id)->GetString(), "  ");
    EXPECT_EQ(ThrownCode<HToolsException>([&] { SetAddressItemValue(company, definition, HValue()); }), 10204);
    // The refused call must not have touched the value set before it.
    EXPECT_STREQ(company->GetValue(id)->GetString(), "  ");

    // With the flag gone the same empty value is accepted, and it takes the card's value away
    // instead of storing an empty one: HasValue turns false.
    definition->RemoveProperty("Necessary");
    SetAddressItemValue(company, definition, HValue().SetString(""));
    EXPECT_FALSE(company->HasValue(id));
}

TEST_F(AddressFieldsTest, AddedItemsKeepTheirMenuAndStampTheCardSettings)
{
    // Set before the item is added, since the stamp on the card settings is compared with exactly
    // this request time.
    system.requestTime = 1700001234;
    // The menu text mixes both kinds of line break and has an empty line. It splits into "red",
    // "", "blue" and "green"; the empty one is dropped and three choices remain. The type is kept
    // in the spelling given, here in lower case.
    const uint32_t select = AddAddressItem(1, "Colour", "select", true, "red\r\n\r\nblue\ngreen");
    HObject* definition = Definition(1, select);
    EXPECT_STREQ(definition->GetProperty("Name")->GetString(), "Colour");
    EXPECT_STREQ(definition->GetProperty("Type")->GetString(), "select");
    EXPECT_EQ(Menu(definition), (std::vector<std::string>{"red", "blue", "green"}));
    EXPECT_FALSE(definition->GetProperty("Necessary")->IsEmpty());
    EXPECT_EQ(GetAddressPersonObject()->GetProperty("ItemsVersion")->GetTimeStamp(), 1700001234);

    // A "File" item never becomes required here: true is passed, yet the definition has no
    // "Necessary".
    const uint32_t file = AddAddressItem(0, "Plan", "File", true, "");
    EXPECT_TRUE(Definition(0, file)->GetProperty("Necessary")->IsEmpty());

    // Items of type 2 belong to the user list and need the administrator. Adding one leaves the
    // list without an "ItemsVersion", unlike the person settings above.
    As(admin, true);
    AddAddressItem(2, "Desk", "Text", false, "");
    EXPECT_TRUE(GetUserListObject()->GetProperty("ItemsVersion")->IsEmpty());
}

TEST_F(AddressFieldsTest, InvalidItemsAreRefusedBeforeAnythingIsMade)
{
    // Gives the final count its baseline: after five refusals the list must still hold just this
    // one item.
    AddAddressItem(0, "First", "Text", false, "");
    struct Case {
        int type;
        const char* name;
        const char* typeText;
        const char* menu;
        int code;
    };
    // Types outside 0 to 2 give 10201. A name that is not valid UTF-8 gives 10204, and so does a
    // select item whose menu is empty or consists of line breaks only, however "Select" is
    // spelled.
    const Case cases[] = {
        {3, "Name", "Text", "", 10201},      {-1, "Name", "Text", "", 10201},
        {0, "\xC3\x28", "Text", "", 10204},  {0, "Name", "Select", "", 10204},
        {0, "Name", "SELECT", "\r\n\n", 10204},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Code(AddressActor::kOwner, [&] { AddAddressItem(c.type, c.name, c.typeText, false, c.menu); }),
                  c.code)
            << c.type << " " << c.typeText;
    }
    EXPECT_EQ(Items(0)->GetCount(), 1);
}

TEST_F(AddressFieldsTest, ModifiedSelectWithoutChoicesKeepsItsName)
{
    const uint32_t id = AddAddressItem(0, "Colour", "Select", false, "red\nblue");
    // The new name is valid and only the menu is not, so this shows that the menu is checked
    // before the name is written.
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { ModifyAddressItem(0, id, "Shade", true, ""); }), 10204);
    EXPECT_STREQ(Definition(0, id)->GetProperty("Name")->GetString(), "Colour");
    EXPECT_EQ(Menu(Definition(0, id)), (std::vector<std::string>{"red", "blue"}));

    // The given menu replaces the old one as a whole: "red" and "blue" are gone, not joined by
    // "cyan".
    EXPECT_EQ(ModifyAddressItem(0, id, "Shade", true, "cyan"), 1);
    EXPECT_STREQ(Definition(0, id)->GetProperty("Name")->GetString(), "Shade");
    EXPECT_EQ(Menu(Definition(0, id)), (std::vector<std::string>{"cyan"}));
    EXPECT_EQ(Code(AddressActor::kOwner, [&] { ModifyAddressItem(0, id + 1000, "X", false, "a"); }), 501);
}

TEST_F(AddressFieldsTest, FieldSettingsOfTheCompanyNumber)
{
    struct Case {
        int serial;
        bool manual;
    };
    // Only serial 0 sets "Manual". The order matters: 7 comes after 0 and so also shows that a
    // flag set earlier is taken away again.
    for (const Case c : {Case{1, false}, Case{0, true}, Case{7, false}}) {
        EXPECT_EQ(SetAddressFieldSettings(0, "sign", true, false, c.serial, 6), 1);
        HObject* sign = GetAddressCompanyObject()->GetObject("sign");
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(!sign->GetProperty("Manual")->IsEmpty(), c.manual) << c.serial;
        EXPECT_EQ(sign->GetProperty("Order")->GetInt(), 6);
        EXPECT_FALSE(sign->GetProperty("Disable")->IsEmpty());
        EXPECT_TRUE(sign->GetProperty("Necessary")->IsEmpty());
    }
    // The same serial 0 on a person field sets no "Manual".
    SetAddressFieldSettings(1, "Memo", false, true, 0, 0);
    EXPECT_TRUE(GetAddressPersonObject()->GetObject("Memo")->GetProperty("Manual")->IsEmpty());
}

TEST_F(AddressFieldsTest, FieldSettingsRefusedWithoutStamping)
{
    // Type 2 has no field settings, and a name that is blank or empty names no field; each gives
    // 10201 although the type is valid in the last two.
    for (const auto& [type, name] : {std::pair{2, "Tel"}, std::pair{0, " \t"}, std::pair{1, ""}}) {
        EXPECT_EQ(Code(AddressActor::kOwner, [&] { SetAddressFieldSettings(type, name, true, true, 0, 0); }), 10201)
            << type << " '" << name << "'";
    }
    // Neither card's settings may carry a stamp, so the arguments have to be checked before
    // "ItemsVersion" is written.
    EXPECT_TRUE(GetAddressCompanyObject()->GetProperty("ItemsVersion")->IsEmpty());
    EXPECT_TRUE(GetAddressPersonObject()->GetProperty("ItemsVersion")->IsEmpty());
}

TEST_F(AddressFieldsTest, RemovedFileItemTakesEveryCardsFileButLeavesTheValues)
{
    const uint32_t plan = AddAddressItem(0, "Plan", "File", false, "");
    const uint32_t other = AddAddressItem(0, "Map", "File", false, "");
    HAddressCompany* first = NewCompany();
    // This local card hides the fixture's user of the same name, which the user list test below
    // relies on.
    HAddressCompany* second = NewCompany();
    HAddressCompany* without = NewCompany();
    const uint32_t firstFile = NewFileEntry(first, "a");
    const uint32_t secondFile = NewFileEntry(second, "b");
    // Has the same file name as the entry before it, so the removal can only tell the two apart by
    // id.
    const uint32_t kept = NewFileEntry(second, "b");
    first->SetValue(plan, HValue().SetInt(static_cast<int32_t>(firstFile)));
    second->SetValue(plan, HValue().SetInt(static_cast<int32_t>(secondFile)));
    second->SetValue(other, HValue().SetInt(static_cast<int32_t>(kept)));
    // A value of 0 refers to no file, so this card must add no action.
    without->SetValue(plan, HValue().SetInt(0));

    RemoveAddressItem(0, plan);
    // The order in which the cards are visited is left open: both lists are sorted as text before
    // they are compared.
    std::sort(system.actions.actions.begin(), system.actions.actions.end());
    std::vector<std::string> removed{"remove " + Path("Address", firstFile), "remove " + Path("Address", secondFile)};
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(system.actions.actions, removed);
    EXPECT_EQ(InterfaceOf<HCollection>(first->GetObject("Files"))->GetCount(), 0);
    EXPECT_EQ(InterfaceOf<HCollection>(second->GetObject("Files"))->GetCount(), 1);
    EXPECT_TRUE(InterfaceOf<HCollection>(second->GetObject("Files"))->ContainsID(kept));
    // Only the file and its entry go. The card's value still holds the old id, which no longer
    // leads to an entry.
    EXPECT_EQ(first->GetValue(plan)->GetDWord(), firstFile);
    EXPECT_EQ(Definition(0, plan), nullptr);

    system.actions.actions.clear();
    // Removing an item that is already gone is accepted and queues nothing.
    RemoveAddressItem(0, plan);
    EXPECT_TRUE(system.actions.actions.empty());
}

TEST_F(AddressFieldsTest, RemovedUserListFileItemTakesTheUsersFiles)
{
    As(admin, true);
    const uint32_t photo = AddAddressItem(2, "Photo", "File", false, "");
    // A user's item values lie in a "Record" under "Items" of the user object, not on the user
    // itself; the file entry goes into the user's own "Files".
    auto* values = dynamic_cast<HRecord*>(GetChildObject(second, "Items", IFACE_TARGET, "Record"));
    const uint32_t file = NewFileEntry(second, "b");
    values->SetValue(photo, HValue().SetInt(static_cast<int32_t>(file)));

    RemoveAddressItem(2, photo);
    // Files of the user list lie in the "Quaden" area, those of cards in "Address".
    EXPECT_EQ(system.actions.actions, (std::vector<std::string>{"remove " + Path("Quaden", file)}));
    EXPECT_EQ(InterfaceOf<HCollection>(second->GetObject("Files"))->GetCount(), 0);
}

// Who may change the settings: the address managers (owner), for the user
// list only the administrator; never in a request without the form key.
TEST_F(AddressFieldsTest, SettingsChangesAreTheManagersAndTheAdministrators)
{
    // Both items are made by someone who may make them, so that the modify and remove rows below
    // have a target.
    As(admin, true);
    const uint32_t userItem = AddAddressItem(2, "Desk", "Text", false, "");
    As(owner);
    const uint32_t companyItem = AddAddressItem(0, "Rank", "Text", false, "");
    struct Case {
        const char* name;
        std::function<void()> call;
        bool userList;
    };
    // The last call of each row really takes effect, so the rows that remove an item must come
    // after those that modify it.
    const Case cases[] = {
        {"add", [] { AddAddressItem(1, "New", "Text", false, ""); }, false},
        {"modify", [&] { ModifyAddressItem(0, companyItem, "Renamed", false, ""); }, false},
        {"settings", [] { SetAddressFieldSettings(0, "Zip", true, false, 0, 0); }, false},
        {"remove", [&] { RemoveAddressItem(0, companyItem); }, false},
        {"add user item", [] { AddAddressItem(2, "New", "Text", false, ""); }, true},
        {"modify user item", [&] { ModifyAddressItem(2, userItem, "Renamed", false, ""); }, true},
        {"remove user item", [&] { RemoveAddressItem(2, userItem); }, true},
    };
    // The refused attempts come first and the permitted one last, so each refusal meets the item
    // still in place.
    for (const Case& c : cases) {
        EXPECT_EQ(Code(AddressActor::kGuest, c.call), 10102) << c.name;
        EXPECT_EQ(Code(AddressActor::kSecond, c.call), c.userList ? 10104 : 10103) << c.name;
        if (c.userList) {
            EXPECT_EQ(Code(AddressActor::kOwner, c.call), 10104) << c.name;
        }
        // Without the form key even the administrator gets 14011. It is switched back on before
        // the permitted call, which would otherwise fail too, as would the rows after it.
        system.formPost = false;
        EXPECT_EQ(Code(AddressActor::kAdmin, c.call), 14011) << c.name;
        system.formPost = true;
        EXPECT_EQ(Code(c.userList ? AddressActor::kAdmin : AddressActor::kOwner, c.call), -1) << c.name;
    }
}

}  // namespace
