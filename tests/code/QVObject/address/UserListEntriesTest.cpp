// The user list entries: who may edit whose entry, the mail address of
// one's own entry under the account setting, cloud mode, the checks (all
// made before anything changes) and the entry's custom values and files.
#include "QVObject/address/UserListEntries.h"

#include <string>
#include <vector>

#include "AddressAccessFixture.h"
#include "objects/model/HRecord.h"
#include "objects/shell/HServerServices.h"

namespace {

// Registers itself as the server on construction and clears that on destruction, so no pointer to
// a destroyed fixture member stays behind. A second instance alive at the same time would replace
// the first.
class TestServer : public HServerServices {
public:
    TestServer() { SetServer(this); }
    ~TestServer() override { SetServer(nullptr); }
    bool IsCloudMode() const override { return cloud; }
    bool cloud = false;
};

// An upload without a real file. The part name is what ties it to a custom field, so a test passes
// the field's ID as text. MoveTo() does nothing; the tests look at the actions recorded by the
// fixture instead.
class TestUpload : public HUploadedFile {
public:
    TestUpload(const char* part, const char* file) : m_part(part), m_file(file) {}
    const char* GetPartName() const override { return m_part.c_str(); }
    const char* GetFileName() const override { return m_file.c_str(); }
    // Three matches the "abc" that ReadFirstBytes() returns whatever length is asked for.
    int32_t GetSize() const override { return 3; }
    std::string ReadFirstBytes(size_t) const override { return "abc"; }
    const char* GetTemporaryPath() const override { return "/tmp/upload"; }
    int MoveTo(const char*) override { return 0; }

private:
    std::string m_part;
    std::string m_file;
};

// Kana and a link that pass, kanji and a script link that do not.
constexpr const char* kKana = "\xE3\x81\x9F\xE3\x82\x8D\xE3\x81\x86";       // "taro" in hiragana
constexpr const char* kKanji = "\xE5\xA4\xAA\xE9\x83\x8E";                  // "taro" in kanji

class UserListEntries : public AddressAccess {
protected:
    void SetUp() override
    {
        AddressAccess::SetUp();
        owner->SetProperty("Mail", "old@example.com");
        owner->SetProperty("Yomi", "old");
        ASSERT_TRUE(main.Commit(0));
    }
    // Parameters stay in place between Modify() calls, so a test that needs a fresh request has to
    // clear them first.
    void Argument(const char* name, const char* value) { host.parameters.Add(name)->GetValue().SetString(value); }
    void ContactArguments()
    {
        Argument("Yomi", kKana);
        Argument("Mail", "new@example.com");
        // The blanks around the link are there on purpose: the stored value is expected without
        // them.
        Argument("URL", "  https://example.com/taro  ");
        Argument("Tel", "03-1234");
    }
    // A user list custom field of the type, required or not.
    uint32_t NewField(const char* type, bool necessary = false)
    {
        HObject* field = main.CreateObject("Object");
        EXPECT_EQ(InterfaceOf<HCollection>(GetAddressItemList(2))->Add(field), 1);
        field->SetProperty("Type", type);
        // An optional field is left without the property instead of getting a 0.
        if (necessary)
            field->SetProperty("Necessary", 1);
        // The ID serves twice: as text it names the request parameter or upload of the field, as a
        // number it finds the value in "Items".
        return field->GetID();
    }
    int Modify(HObject* user, const std::vector<HUploadedFile*>& uploads = {})
    {
        return ModifyUserListEntry(user->GetID(), host.parameters, uploads);
    }
    static std::string Text(HObject* object, const char* name)
    {
        // A std::string must not be built from a null pointer, so a missing text becomes the empty
        // string.
        const char* text = object->GetProperty(name)->GetString();
        return text ? text : "";
    }
    HRecord* Items(HObject* user) { return dynamic_cast<HRecord*>(user->GetObject("Items")); }
    HCollection* Files(HObject* user) { return InterfaceOf<HCollection>(user->GetObject("Files")); }
    void DenyAccountChanges()
    {
        auto* mail = dynamic_cast<HTarget*>(main.CreateObject("Object"));
        ASSERT_EQ(static_cast<HTarget*>(main.GetRoot()->GetObject("Config"))->SetObject("Mail", mail), 1);
        mail->SetProperty("DenyModifyAccount", 1);
    }
    // The code the call throws acting as the actor (-1 for none); a
    // refusal leaves the main store without a change.
    int MainCode(AddressActor actor, const std::function<void()>& call)
    {
        // Commits what the test itself has changed, so that HasChanges() after a refusal speaks
        // only of the refused call.
        EXPECT_TRUE(main.Commit(0));
        ActAs(actor);
        const int code = ThrownCode<HToolsException>(call);
        if (code != -1) {
            EXPECT_FALSE(main.HasChanges()) << ActorName(actor) << " refused with " << code;
        }
        // Goes back to the owner, so whatever the test does next does not run under the rights of
        // the actor just tried.
        ActAs(AddressActor::kOwner);
        return code;
    }

    TestServer server;
};

}  // namespace

TEST_F(UserListEntries, WhoMayEditWhoseEntry)
{
    ContactArguments();
    const struct {
        AddressActor actor;
        int code;
    } cases[] = {
        {AddressActor::kGuest, 10102},
        {AddressActor::kSecond, 10104},
        {AddressActor::kOwner, -1},
        {AddressActor::kAdmin, -1},
    };
    for (const auto& c : cases) {
        // Put back before each actor. Without it the owner's success would leave the new address
        // in place, and the administrator's case would pass without having changed anything.
        owner->SetProperty("Mail", "old@example.com");
        // The inner check is reached only when the call returns; for a refused actor the exception
        // leaves the lambda before it.
        EXPECT_EQ(MainCode(c.actor, [&] { EXPECT_EQ(Modify(owner), 1); }), c.code) << ActorName(c.actor);
        EXPECT_EQ(Text(owner, "Mail"), c.code == -1 ? "new@example.com" : "old@example.com") << ActorName(c.actor);
    }
    ActAs(AddressActor::kAdmin);
    // An unknown user is reported by the result 0, not by an exception.
    EXPECT_EQ(ModifyUserListEntry(9999, host.parameters, {}), 0);
    // Another user's entry only from a posted form; one's own always.
    system.formPost = false;
    owner->SetProperty("Mail", "old@example.com");
    // The administrator passed the same call above; only the missing form post makes the
    // difference. The owner's call below goes through without one.
    EXPECT_EQ(MainCode(AddressActor::kAdmin, [&] { Modify(owner); }), 14011);
    EXPECT_EQ(Text(owner, "Mail"), "old@example.com");
    EXPECT_EQ(MainCode(AddressActor::kOwner, [&] { EXPECT_EQ(Modify(owner), 1); }), -1);
    EXPECT_EQ(Text(owner, "Mail"), "new@example.com");
    system.formPost = true;
}

TEST_F(UserListEntries, OwnMailOnlyWhileAccountChangesAreAllowed)
{
    DenyAccountChanges();
    ContactArguments();
    EXPECT_EQ(Modify(owner), 1);
    // The address is skipped silently: the call still returns 1 and the other contact values of
    // the same request are saved.
    EXPECT_EQ(Text(owner, "Mail"), "old@example.com");
    EXPECT_EQ(Text(owner, "Yomi"), kKana);
    EXPECT_EQ(Text(owner, "URL"), "https://example.com/taro");
    EXPECT_EQ(Text(owner, "Tel"), "03-1234");
    // MID names the user who made the change, here the owner on the owner's own entry.
    EXPECT_EQ(owner->GetProperty("MID")->GetDWord(), owner->GetID());
    EXPECT_EQ(Text(owner, "Modifier"), "Owner");
    EXPECT_EQ(owner->GetProperty("MTime")->GetInt(), system.requestTime);

    // The administrator's own entry follows the setting too; another
    // user's mail is the administrator's to change.
    admin->SetProperty("Mail", "admin@example.com");
    ActAs(AddressActor::kAdmin);
    EXPECT_EQ(Modify(admin), 1);
    EXPECT_EQ(Text(admin, "Mail"), "admin@example.com");
    EXPECT_EQ(Modify(owner), 1);
    EXPECT_EQ(Text(owner, "Mail"), "new@example.com");
    EXPECT_EQ(Text(owner, "Modifier"), "Admin");
}

TEST_F(UserListEntries, CloudModeLeavesTheContactsAlone)
{
    server.cloud = true;
    const uint32_t field = NewField("Text");
    // This text and the link below are refused with 14003 and 14005 outside cloud mode. Here the
    // call returns 1, so contacts that are not saved are not checked either.
    Argument("Yomi", kKanji);
    Argument("URL", "javascript:alert(1)");
    Argument("Mail", "new@example.com");
    Argument("Tel", "1");
    Argument(std::to_string(field).c_str(), "custom");
    EXPECT_EQ(Modify(owner), 1);
    EXPECT_EQ(Text(owner, "Yomi"), "old");
    EXPECT_EQ(Text(owner, "Mail"), "old@example.com");
    EXPECT_TRUE(owner->GetProperty("URL")->IsEmpty());
    EXPECT_TRUE(owner->GetProperty("Tel")->IsEmpty());
    // Custom values are saved in cloud mode as well; only the contact values are left out.
    EXPECT_STREQ(Items(owner)->GetValue(field)->GetString(), "custom");
}

TEST_F(UserListEntries, RefusalsChangeNothing)
{
    const uint32_t required = NewField("Text", true);
    const uint32_t optional = NewField("Text");
    // No case sends an upload for this field, yet some of them succeed, which shows that a file
    // field does not block the call even when marked as required.
    const uint32_t file = NewField("File", true);  // never required
    auto* items = dynamic_cast<HRecord*>(GetChildObject(owner, "Items", IFACE_TARGET, "Record"));
    // Gives the optional field a committed value, so that a refused call can be seen to leave it
    // alone.
    items->SetValue(optional, HValue().SetString("before"));
    ASSERT_TRUE(main.Commit(0));
    // A code of -1 expects success. For the required field two blanks count as a value, while an
    // empty or absent parameter gives 10204. A link without a scheme passes, and a leading blank
    // does not hide the data scheme.
    const struct {
        const char* yomi;
        const char* url;
        const char* required;  // nullptr: absent
        int code;
    } cases[] = {
        {kKana, "https://example.com", "  ", -1},
        {kKana, "no-scheme-at-all", "x", -1},
        {"", "", "x", -1},
        {kKanji, "https://example.com", "x", 14003},
        {kKana, "javascript:alert(1)", "x", 14005},
        {kKana, " data:text/html,x", "x", 14005},
        {kKana, "https://example.com", nullptr, 10204},
        {kKana, "https://example.com", "", 10204},
    };
    for (const auto& c : cases) {
        host.parameters.DeleteAll();
        Argument("Yomi", c.yomi);
        Argument("URL", c.url);
        // Each request also carries a mail address, a custom value and a removal that are
        // acceptable in themselves. If the checks ran between the changes, a refused case would
        // leave one of these behind.
        Argument("Mail", "changed@example.com");
        Argument(std::to_string(optional).c_str(), "optional");
        Argument("Remove", std::to_string(optional).c_str());
        if (c.required)
            Argument(std::to_string(required).c_str(), c.required);
        const std::string label = std::string(c.yomi) + " " + c.url;
        EXPECT_EQ(MainCode(AddressActor::kOwner, [&] { Modify(owner); }), c.code) << label;
        if (c.code != -1) {
            EXPECT_EQ(Text(owner, "Mail"), "old@example.com") << label;
            EXPECT_STREQ(items->GetValue(optional)->GetString(), "before") << label;
        }
        // The cases that succeed do change these two values, so they are put back before the next
        // one.
        owner->SetProperty("Mail", "old@example.com");
        items->SetValue(optional, HValue().SetString("before"));
    }
    (void)file;
}

TEST_F(UserListEntries, FilesAreReplacedAndRemoved)
{
    // Written "file" here and "File" in the refusals test; the type is recognised in both
    // spellings.
    const uint32_t picture = NewField("file");
    const uint32_t text = NewField("Text");
    const std::string pictureName = std::to_string(picture);
    TestUpload first(pictureName.c_str(), "a.png");
    Argument(std::to_string(text).c_str(), "t");
    ASSERT_EQ(Modify(owner, {&first}), 1);
    // The value of a file field is the ID of an entry in "Files", and that entry holds the file
    // name and the time.
    const uint32_t firstEntry = Items(owner)->GetValue(picture)->GetDWord();
    ASSERT_NE(firstEntry, 0u);
    HObject* entry = Files(owner)->GetByID(firstEntry);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Text(entry, "FileName"), "a.png");
    EXPECT_EQ(entry->GetProperty("TimeStamp")->GetInt(), system.requestTime);
    // The file is saved under the ID of its entry, not under the name the upload came with, so two
    // uploads called "a.png" would not meet.
    EXPECT_EQ(system.actions.actions,
              (std::vector<std::string>{"save " + pictureName + " -> /nonexistent/Quaden/" + std::to_string(firstEntry)}));

    // A new upload replaces the file; an upload for another name is no
    // upload of the field.
    system.actions.actions.clear();
    TestUpload second(pictureName.c_str(), "b.png");
    TestUpload stray("999", "c.png");
    // The stray upload comes first, so taking the first upload in the list instead of matching the
    // part name would store "c.png".
    ASSERT_EQ(Modify(owner, {&stray, &second}), 1);
    const uint32_t secondEntry = Items(owner)->GetValue(picture)->GetDWord();
    EXPECT_NE(secondEntry, firstEntry);
    EXPECT_EQ(Files(owner)->GetCount(), 1);
    EXPECT_FALSE(Files(owner)->ContainsID(firstEntry));
    // The old file is removed before the new one is saved, and the new entry has its own ID, so
    // the two paths differ.
    EXPECT_EQ(system.actions.actions,
              (std::vector<std::string>{"remove /nonexistent/Quaden/" + std::to_string(firstEntry),
                                        "save " + pictureName + " -> /nonexistent/Quaden/" + std::to_string(secondEntry)}));

    // "Remove" (any case) takes the value and the file away.
    system.actions.actions.clear();
    // The value of the parameter is the ID of the field to clear. The text argument is still in
    // the request, and its value must survive.
    Argument("rEMOVE", pictureName.c_str());
    ASSERT_EQ(Modify(owner), 1);
    EXPECT_FALSE(Items(owner)->HasValue(picture));
    EXPECT_EQ(Files(owner)->GetCount(), 0);
    EXPECT_EQ(system.actions.actions,
              (std::vector<std::string>{"remove /nonexistent/Quaden/" + std::to_string(secondEntry)}));
    EXPECT_STREQ(Items(owner)->GetValue(text)->GetString(), "t");
}
