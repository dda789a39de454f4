// The user list search over the real "Users" of a scratch installation:
// the notification address follows the mobile switch, the user list's own
// items are searched and judged in each user's "Items" record (file items
// never), and the process's one search object is bound anew on each use.
#include "QVObject/admin/HUserSearch.h"

#include <gtest/gtest.h>

#include "UsersFixture.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"

namespace {

class UserSearch : public UsersFixture {
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        ASSERT_EQ(AsAdministrator([&](TestRootSystem& system) {
                      HObject* config = system.GetObject("Config");
                      HObject* userList = GetChildObject(config, "UserList", IFACE_TARGET, "Object");
                      HObject* items = GetChildObject(userList, "Items", IFACE_COLLECTION, "List");
                      for (const char* type : {"Text", "File"}) {
                          HPersist* definition = CreateObjectByClassName("Object", items);
                          InterfaceOf<HCollection>(items)->Add(definition);
                          definition->SetProperty("Type", type);
                          Note(std::to_string(definition->GetID()));
                      }
                      const struct {
                          const char* account;
                          const char* mail;
                          int smart;
                          const char* text;
                          const char* file;
                      } users[] = {{"taro", "taro@example.com", 0, "Osaka office", "taro-photo.png"},
                                   {"hanako", "hanako@example.com", 1, "Tokyo office", "osaka.png"}};
                      for (const auto& u : users) {
                          HObject* user = User(system, userIDs[u.account]);
                          user->SetProperty("Mail", u.mail);
                          user->SetProperty("NotifySmart", u.smart);
                          if (u.smart)
                              GetChildObject(user, "Smart", IFACE_TARGET, "Object")
                                  ->SetProperty("Mail", "hanako@mobile.example");
                          auto* record = InterfaceOf<HRecord>(GetChildObject(user, "Items", IFACE_RECORD, "Record"));
                          record->SetValue(ItemID(0), HValue().SetString(u.text));
                          record->SetValue(ItemID(1), HValue().SetString(u.file));
                      }
                  }),
                  0);
    }
    uint32_t ItemID(int index) const
    {
        std::istringstream lines(Notes());
        std::string line;
        for (int i = 0; i <= index; ++i)
            std::getline(lines, line);
        return static_cast<uint32_t>(std::stoul(line));
    }
    // The accounts the search hits for the text in the field.
    std::string Hits(const char* field, const char* text)
    {
        std::filesystem::remove(scratch / "hits");
        EXPECT_EQ(As(Actor::kOwner, [&](TestRootSystem& system) {
                      HUserSearch* search = HUserLogic::GetUserSearch(system.GetObject("Users"));
                      search->GetSearchItems().Add(HValue().SetString(field));
                      search->SetProperty("SearchText", HValue().SetString(text));
                      std::string accounts;
                      for (HIterator* it = search->GetIterator(); it->HasNext();)
                          accounts += std::string(it->GetNext()->GetProperty("Account")->GetString()) + " ";
                      std::ofstream(scratch / "hits") << accounts;
                  }),
                  0);
        return ScratchDirectory::Read(scratch / "hits");
    }
};

} // namespace

TEST_F(UserSearch, FieldsOfTheUserList)
{
    const struct {
        const char* field;
        const char* text;
        const char* hits;
    } cases[] = {
        {"NotifyMail", "mobile.example", "hanako "},
        {"NotifyMail", "hanako@example.com", ""},
        {"NotifyMail", "taro@", "taro "},
        {"Items", "OSAKA", "taro "},   // the file item's "osaka.png" is no hit
        {"Items", "office", "taro hanako "},
        {"Mail", "example.com", "taro hanako "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hits(c.field, c.text), c.hits) << c.field << " " << c.text;
}

TEST_F(UserSearch, OnlyACollectionIsBound)
{
    std::filesystem::remove(scratch / "notes");
    ASSERT_EQ(As(Actor::kOwner, [&](TestRootSystem& system) {
                  HUserSearch* first = HUserLogic::GetUserSearch(system.GetObject("Users"));
                  first->SetProperty("SearchText", HValue().SetString("x"));
                  HUserSearch* again = HUserLogic::GetUserSearch(system.GetObject("Users"));
                  Note(std::string(first == again ? "same" : "other") + " " +
                       (again->GetSearchText().IsEmpty() ? "reset" : "kept") + " " +
                       (HUserLogic::GetUserSearch(system.GetObject("Config")) ? "bound" : "null"));
              }),
              0);
    EXPECT_EQ(Notes(), "same reset null\n");
}
