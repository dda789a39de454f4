// The company, support and customization settings and the hosted edition's
// module switches: who may change them (stores unchanged after a refusal),
// the checks made before anything is stored, the queued files after the
// commit, and the application-init document fetched from Python's
// http.server on loopback.
#include "QV/system/settings/HSystemLogic.h"

#include <gtest/gtest.h>

#include <list>
#include <regex>
#include <set>

#include "AdministrationFixture.h"
#include "QV/server/HFileItem.h"
#include "QV/server/HServer.h"
#include "ServerProcess.h"
#include "TXTools/files/Environment.h"
#include "objects/model/HProperties.h"
#include "objects/shell/HServerServices.h"

namespace {

// The submitted values, kept for the rest of the child process.
const HProperties& Values(const std::map<std::string, std::string>& values)
{
    // A list never moves its elements when it grows, so references returned by earlier calls stay
    // valid after later ones.
    static std::list<HProperties> kept;
    HProperties& properties = kept.emplace_back();
    for (const auto& [name, value] : values)
        properties.Add(name.c_str())->GetValue().SetString(value.c_str());
    return properties;
}

// The tests make a change through As, which gives the code thrown or 0, and then read the result
// back from the store and the file area with the helpers below.
class SystemSettings : public AdministrationFixture {
protected:
    // The named properties of the object at the path below the root
    // ("Config/Support/Hidden"), "name=value;" each, "(none)" without it.
    std::string Stored(const std::string& path, std::initializer_list<const char*> names)
    {
        return ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HObject* object = nullptr;
            std::stringstream parts(path);
            // The first part is looked up in the store and each further one in the object found
            // before: "Config/Support/Hidden" goes from the store to Config, then Support, then
            // Hidden. The first missing part ends the walk.
            for (std::string part; std::getline(parts, part, '/');) {
                object = object ? object->GetObject(part.c_str()) : store.GetObject(part.c_str());
                if (!object)
                    return std::string("(none)");
            }
            std::string text;
            // The names appear in the order asked for, and an empty property still gives its
            // "Name=;", which differs from the "(none)" of a missing object.
            for (const char* name : names)
                text += std::string(name) + "=" + object->GetProperty(name)->GetString() + ";";
            return text;
        });
    }
    uint32_t StoredID(const std::string& name)
    {
        // "Quaden" lies directly in the store, the other names below Config. ReadStore hands back
        // text, so the id travels as digits; a missing object gives 0.
        return std::stoul(ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HObject* object = name == "Quaden" ? store.GetObject("Quaden") : store.GetObject("Config")->GetObject(name.c_str());
            return std::to_string(object ? object->GetID() : 0);
        }));
    }
    // An upload of that name and content; it lives until the commit has
    // run the file actions.
    HFileItem* Upload(const char* name, const std::string& content)
    {
        // The list owns the item and the caller gets a plain pointer, valid as long as the
        // fixture.
        HFileItem* upload = kept.emplace_back(std::make_unique<HFileItem>()).get();
        upload->SetName("File");
        upload->GetValue().SetString(name);
        // The content goes to a numbered file of its own, so the submitted name, which may contain
        // folders, never decides where the temporary file lies.
        const std::string path = scratch / ("tx5/tmp/upload-" + std::to_string(++uploads));
        std::ofstream(path, std::ios::binary) << content;
        EXPECT_EQ(upload->SetFile("application/octet-stream", path.c_str()), 1);
        return upload;
    }
    std::string FileText(const std::string& relative)
    {
        // A missing file and an empty one must not look alike: the first gives "(missing)", the
        // second an empty string.
        std::ifstream in(scratch / relative, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "(missing)";
    }
    int uploads = 0;
    std::list<std::unique_ptr<HFileItem>> kept;
};

} // namespace

TEST_F(SystemSettings, OnlyTheAdministratorFromAPostedFormChangesThem)
{
    // The same four calls are run twice, first by those who must be refused and then by the
    // administrator. Their success in the second run shows that the refusals came from who asked
    // and not from the values.
    const std::function<void()> changes[] = {
        [] { HSystemLogic::SetCompanyInformation(Values({{"Name", "Acme"}, {"URL", "https://acme.example/"}}), nullptr, false); },
        [] { HSystemLogic::SetSupportInformation(Values({{"Name", "Help"}})); },
        [] {
            const uint32_t ids[] = {7};
            HSystemLogic::SetSupportUsers(ids, 1);
        },
        [] { HSystemLogic::SetCustomizeJS(nullptr, false, "all"); },
    };
    for (const auto& change : changes)
        ExpectOnlyTheAdministratorsForm(change);
    // The company object is there from the start with an empty name, while Support and CustomizeJS
    // do not exist until a change to them succeeds.
    EXPECT_EQ(Stored("Quaden", {"Name"}), "Name=;");
    EXPECT_EQ(Stored("Config/Support", {"Name"}), "(none)");
    EXPECT_EQ(Stored("Config/CustomizeJS", {"CustomizeJSFileEnable"}), "(none)");
    for (const auto& change : changes)
        EXPECT_EQ(As(kAdmin, change), 0);
    EXPECT_EQ(Stored("Quaden", {"Name", "URL"}), "Name=Acme;URL=https://acme.example/;");
    EXPECT_EQ(Stored("Config/Support", {"Name"}), "Name=Help;");
    EXPECT_EQ(Stored("Config/CustomizeJS", {"CustomizeJSFileEnable"}), "CustomizeJSFileEnable=all;");
}

TEST_F(SystemSettings, CompanyURLAndIcon)
{
    // The order of the cases matters. The refused URL comes while nothing is stored, so it must
    // leave the property empty; the last case follows a stored URL, so its empty text must really
    // overwrite it. The middle one shows that blanks around a URL are cut off.
    const struct {
        const char* url;
        int code;
        const char* stored;
    } cases[] = {
        {"javascript:alert(1)", 14005, "URL=;"},
        {"  http://intra.example/  ", 0, "URL=http://intra.example/;"},
        {"", 0, "URL=;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) {
                      HSystemLogic::SetCompanyInformation(Values({{"Name", "Acme"}, {"URL", c.url}}), nullptr, false);
                  }),
                  c.code)
            << c.url;
        EXPECT_EQ(Stored("Quaden", {"URL"}), c.stored) << c.url;
    }

    // The eight bytes of the PNG signature and some text are enough to pass as an icon; no
    // complete image is needed.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "icon";
    const uint32_t company = StoredID("Quaden");
    const std::string iconPath = "tx5/file/Quaden/" + std::to_string(company);
    // The thumbnail folder is made by hand, so that its absence after the new icon is stored shows
    // that the change removed it.
    std::filesystem::create_directories(scratch / ("tx5/thumbnail/Quaden/" + std::to_string(company)));
    // The new name is valid by itself. That "Acme" is still stored afterwards shows that the
    // upload is checked before any property is written.
    EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) {
                  auto text = Upload("logo.txt", "not an image");
                  HSystemLogic::SetCompanyInformation(Values({{"Name", "Other"}}), text, false);
              }),
              14002);
    EXPECT_EQ(Stored("Quaden", {"Name", "ImageFile"}), "Name=Acme;ImageFile=;") << "a refused icon stores nothing";
    EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) {
                  auto icon = Upload("logo.png", png);
                  HSystemLogic::SetCompanyInformation(Values({{"Name", "Acme"}}), icon, false);
              }),
              0);
    EXPECT_EQ(Stored("Quaden", {"ImageFile"}), "ImageFile=logo.png;");
    EXPECT_EQ(FileText(iconPath), png);
    EXPECT_FALSE(std::filesystem::exists(scratch / ("tx5/thumbnail/Quaden/" + std::to_string(company))));

    EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) {
                  HSystemLogic::SetCompanyInformation(Values({{"Name", "Acme"}}), nullptr, false);
              }),
              0);
    EXPECT_EQ(FileText(iconPath), png) << "no upload and no delete flag keeps the icon";
    EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) {
                  HSystemLogic::SetCompanyInformation(Values({{"Name", "Acme"}}), nullptr, true);
              }),
              0);
    // The delete flag clears the name and the version in the store and also removes the file from
    // the file area.
    EXPECT_EQ(Stored("Quaden", {"ImageFile", "ImageFileVersion"}), "ImageFile=;ImageFileVersion=;");
    EXPECT_EQ(FileText(iconPath), "(missing)");
}

TEST_F(SystemSettings, SupportInformationAndContacts)
{
    // The name ends in a UTF-8 lead byte without its continuation. The valid "Yomi" sent with it
    // must not be stored either, so the texts are checked before the first write.
    EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) {
                  HSystemLogic::SetSupportInformation(Values({{"Name", "bad \xC3"}, {"Yomi", "x"}}));
              }),
              10204);
    EXPECT_EQ(Stored("Config/Support", {"Yomi"}), "(none)");
    EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) {
                  HSystemLogic::SetSupportInformation(Values({{"Name", "\xE7\xAA\x93\xE5\x8F\xA3"}, {"Yomi", "madoguchi"},
                                                              {"ServerOS", "Debian"}, {"Ver", "5.1"}}));
                  const uint32_t ids[] = {3, 1, 2};
                  HSystemLogic::SetSupportUsers(ids, 3);
                  // Passes the ids 1 and 2 only, so the 3 written by the call before must be gone,
                  // although both calls belong to one request.
                  HSystemLogic::SetSupportUsers(ids + 1, 2);
              }),
              0);
    EXPECT_EQ(Stored("Config/Support", {"Name", "Yomi"}), "Name=\xE7\xAA\x93\xE5\x8F\xA3;Yomi=madoguchi;");
    // The technical values go into the child Hidden, where the submitted "Ver" is stored as
    // "Version". "Dir" was not submitted and reads as empty.
    EXPECT_EQ(Stored("Config/Support/Hidden", {"ServerOS", "Version", "Dir"}), "ServerOS=Debian;Version=5.1;Dir=;");
    EXPECT_EQ(ReadStore("quaden.odbx",
                        [](HSQLiteDatabase& store) {
                            HVector* ids = InterfaceOf<HVector>(
                                store.GetObject("Config")->GetObject("Support")->GetObject("UIDs"));
                            std::string text;
                            for (int32_t i = 0; i < ids->GetCount(); ++i)
                                text += std::to_string(ids->GetAt(i)->GetInt()) + " ";
                            return text;
                        }),
              "1 2 ")
        << "the list is replaced, in the order given";
}

TEST_F(SystemSettings, CustomizationFile)
{
    // The enable value is compared with its case: "ALL" is refused here, while "all" and "admin"
    // are accepted further down.
    EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) { HSystemLogic::SetCustomizeJS(nullptr, false, "ALL"); }), 10201);
    // Here the enable value is good and only the file's extension is wrong, which gives a
    // different code.
    EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) {
                  auto upload = Upload("custom.txt", "alert(1)");
                  HSystemLogic::SetCustomizeJS(upload, false, "all");
              }),
              14006);
    EXPECT_EQ(Stored("Config/CustomizeJS", {"CustomizeJSFileEnable"}), "(none)") << "refusals store nothing";

    // The extension is matched without case, and the name is stored exactly as it was sent.
    EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) {
                  auto upload = Upload("custom.JS", "window.x = 1;");
                  HSystemLogic::SetCustomizeJS(upload, false, "admin");
              }),
              0);
    // The key cannot be known beforehand, so only its form is checked: 40 lower-case hexadecimal
    // digits.
    const std::string first = Stored("Config/CustomizeJS", {"CustomizeJSFile", "CustomizeJSFileEnable", "Key"});
    EXPECT_TRUE(std::regex_match(first, std::regex("CustomizeJSFile=custom\\.JS;CustomizeJSFileEnable=admin;Key=[0-9a-f]{40};")))
        << first;
    // The file is named after the id of the CustomizeJS object, but lies in the same Quaden folder
    // as the company icon.
    const std::string path = "tx5/file/Quaden/" + std::to_string(StoredID("CustomizeJS"));
    EXPECT_EQ(FileText(path), "window.x = 1;");

    EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) {
                  auto upload = Upload("next.js", "window.x = 2;");
                  HSystemLogic::SetCustomizeJS(upload, false, "all");
              }),
              0);
    const std::string second = Stored("Config/CustomizeJS", {"Key"});
    // Cuts the first text down to its "Key=...;" part, so that both sides have the same form and
    // can differ only in the key itself.
    EXPECT_NE(second, first.substr(first.find("Key="))) << "every upload renews the key";

    // With the delete flag the enable value is not held to the allowed words: "nobody" is accepted
    // and the stored value ends up empty.
    EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) { HSystemLogic::SetCustomizeJS(nullptr, true, "nobody"); }), 0);
    EXPECT_EQ(Stored("Config/CustomizeJS", {"CustomizeJSFile", "CustomizeJSFileEnable", "Key"}),
              "CustomizeJSFile=;CustomizeJSFileEnable=;Key=;");
    EXPECT_EQ(FileText(path), "(missing)");
}

// The uploaded names are only kept as texts: the customization file and the
// company icon go under their owner's id in the file area, whatever folders
// the name points at.
TEST_F(SystemSettings, UploadsNamedWithFoldersStayAtTheirIdPaths)
{
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "icon";
    // Each kind pairs a content and an extension its setter accepts with the object whose id names
    // the file. The same checks can then run for both setters.
    const struct {
        const char* extension;
        std::string content;
        const char* owner;
        const char* path;
        const char* nameProperty;
        std::function<void(HFileItem*)> save;
    } kinds[] = {
        {".js", "window.x = 1;", "CustomizeJS", "Config/CustomizeJS", "CustomizeJSFile",
         [](HFileItem* upload) { HSystemLogic::SetCustomizeJS(upload, false, "all"); }},
        {".png", png, "Quaden", "Quaden", "ImageFile",
         [](HFileItem* upload) { HSystemLogic::SetCompanyInformation(Values({{"Name", "Acme"}}), upload, false); }},
    };
    for (const auto& kind : kinds) {
        // A step up, an absolute path, a backslash and several steps up; with the extension added,
        // the first becomes "../x.js" or "../x.png".
        for (const std::string stem : {"../x", "/etc/passwd", "a\\b", "../../../x"}) {
            const std::string name = stem + kind.extension;
            EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) { kind.save(Upload(name.c_str(), kind.content)); }), 0) << name;
            // The name is kept whole in the store, folders included; only the place of the file
            // ignores it.
            EXPECT_EQ(Stored(kind.path, {kind.nameProperty}), std::string(kind.nameProperty) + "=" + name + ";");
            // The id stays the same from one upload to the next, so the four uploads of a kind
            // replace each other at one path.
            const std::string path = "tx5/file/Quaden/" + std::to_string(StoredID(kind.owner));
            EXPECT_EQ(FileText(path), kind.content) << name;
        }
    }
    // After eight uploads the file area must hold exactly two files, one for each owner. A file
    // written elsewhere below tx5/file would make the sets differ.
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch / "tx5/file"))
        if (entry.is_regular_file())
            written.insert(entry.path().string());
    EXPECT_EQ(written, (std::set<std::string>{scratch / ("tx5/file/Quaden/" + std::to_string(StoredID("CustomizeJS"))),
                                              scratch / ("tx5/file/Quaden/" + std::to_string(StoredID("Quaden")))}));
    // Places outside the listed folder that the names could lead to. Three steps up from
    // tx5/file/Quaden, for example, end in the scratch directory itself, as x.js or x.png.
    for (const std::string& outside : {scratch / "tx5/x.js", scratch / "x.js", scratch / "tx5/x.png",
                                       scratch / "x.png", std::string("/etc/passwd.js"), std::string("/etc/passwd.png")})
        EXPECT_FALSE(std::filesystem::exists(outside)) << outside;
}

namespace {

// Adds a web server for the init documents to the settings fixture. A test writes a document with
// Serve, lets one request apply it with Apply, and asks On for the result; a module is on when a
// file of its name exists in tx5/module.
class AppInit : public SystemSettings {
protected:
    void SetUp() override
    {
        SystemSettings::SetUp();
        std::filesystem::create_directories(scratch / "tx5/module");
        // The documents have a directory of their own, apart from the data root, and this is the
        // folder the requests look in.
        std::filesystem::create_directories(std::filesystem::path(documents.Path()) / "appinit");
        port = FindFreePort();
        if (!python.Start({FindProgram("python3"), "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1",
                           "--directory", documents.Path()},
                          port, scratch / "http.log"))
            GTEST_SKIP() << python.Failure();
    }
    void Serve(int number, const std::string& document)
    {
        // Opening the stream empties an existing file, so a second call with the same number
        // replaces the document.
        std::ofstream(std::filesystem::path(documents.Path()) / ("appinit/appinit" + std::to_string(number) + ".json")) << document;
    }
    // One hosted-edition request from that domain; the code thrown.
    int Apply(const char* domain, bool cloud = true)
    {
        return RunRequest(HServer::kGet, {}, [&](TestRootSystem&) {
            // The settings are changed inside the request, before ApplyAppInit reads them; the
            // base URL leads to the Python server instead of a real host.
            HServerSettings& settings = dynamic_cast<HServer*>(GetServer())->GetSettings();
            settings.cloud = cloud;
            settings.resourceBaseURL.Assign(("http://127.0.0.1:" + std::to_string(port)).c_str(), -1);
            // The domain arrives as a request header, which a CGI program sees as an environment
            // variable with the prefix HTTP_.
            PutEnv((std::string("HTTP_X_NORVEX_DOMAIN=") + domain).c_str());
            HSystemLogic::ApplyAppInit();
        });
    }
    bool On(const char* module) { return std::filesystem::exists(scratch / ("tx5/module/" + std::string(module))); }

    ScratchDirectory documents;
    ServerProcess python;
    uint16_t port = 0;
};

} // namespace

TEST_F(AppInit, TheDomainPicksTheDocumentAndOnlyBooleansSwitch)
{
    // An empty file is enough to switch a module on. Mail starts as on, so that the number 1 in
    // document 0 can be seen to change nothing and the false in document 1 to switch it off.
    std::ofstream(scratch / "tx5/module/Mail") << "";
    Serve(0, R"({"AppAvail":{"Schedule":true,"Mail":1,"Nothing":true}})");
    Serve(1, R"({"AppAvail":{"todo":true,"Mail":false},"Theme":"blue"})");

    // The domain d42 gets document 0, and d7 below gets document 1.
    EXPECT_EQ(Apply("d42"), 0);
    EXPECT_TRUE(On("Schedule"));
    EXPECT_TRUE(On("Mail")) << "a number is not a switch";
    EXPECT_FALSE(On("ToDo"));
    // A true for a name that is no module creates no file.
    EXPECT_FALSE(On("Nothing"));

    EXPECT_EQ(Apply("d7"), 0);
    EXPECT_TRUE(On("ToDo")) << "module names are matched without case";
    // A false removes the module's file, so a document can switch off what was on before.
    EXPECT_FALSE(On("Mail"));

    EXPECT_EQ(Apply("d7", false), 0) << "outside the hosted edition nothing is fetched";
    std::filesystem::remove(scratch / "tx5/module/ToDo");
    Serve(1, R"({"AppAvail":{"ToDo":true}})");
    EXPECT_EQ(Apply("d-3", false), 0);
    EXPECT_FALSE(On("ToDo"));
}

TEST_F(AppInit, UnusableDocumentsAreRefused)
{
    // The cases are a document the server does not have, an object that is not closed, an array at
    // the top, an array in place of the switches, no "AppAvail" at all, and text after the end.
    // All of them give the same code.
    const struct {
        const char* document;  // null: no document at all
        int code;
    } cases[] = {
        {nullptr, 101},
        {"{\"AppAvail\":{\"Schedule\":true}", 101},
        {"[{\"AppAvail\":{\"Schedule\":true}}]", 101},
        {"{\"AppAvail\":[\"Schedule\"]}", 101},
        {"{\"Other\":{}}", 101},
        {"{\"AppAvail\":{\"Schedule\":true}} trailing", 101},
    };
    for (const auto& c : cases) {
        // Takes away the document of the round before, which would otherwise be served in the case
        // that has none.
        std::filesystem::remove(std::filesystem::path(documents.Path()) / "appinit/appinit0.json");
        if (c.document)
            Serve(0, c.document);
        EXPECT_EQ(Apply("d0"), c.code) << (c.document ? c.document : "(none)");
        // Several of these documents contain a readable "Schedule":true, so this shows that
        // nothing is applied from a document that is refused as a whole.
        EXPECT_FALSE(On("Schedule"));
    }
}

// The working lists live in the administrator's draft of the request's
// draft key: another key sees its own, a user who is not the administrator
// none.
TEST_F(SystemSettings, AdministratorsWorkingLists)
{
    // One posted request with the given draft key. The flag chooses both the user who logs in and
    // the administrator state, so the two always agree.
    const auto request = [&](const char* ssid, bool admin, const std::function<void()>& body) {
        return RunRequest(HServer::kPost, {{"SSID", ssid}}, [&](TestRootSystem& system) {
            system.ReopenMainStoreForWriting();
            system.LogIn(userIDs[admin ? "admin" : "taro"]);
            system.admin = admin;
            body();
        });
    };
    // Writes each item as its tag and its text, which makes the type visible: "007" became an
    // integer and reads "1:7", while "3a" stayed a string and reads "3:3a".
    const auto listed = [](HObject* list) {
        HVector* items = InterfaceOf<HVector>(list);
        std::string text;
        for (int32_t i = 0; i < items->GetCount(); ++i)
            text += std::to_string(items->GetAt(i)->GetTag()) + ":" + items->GetAt(i)->GetString() + " ";
        return text;
    };
    ASSERT_EQ(request("2-key", true, [&] {
                  HSystemLogic::SetAdminCSVItems({"12", "Name", "007", "", "3a"});
                  // The same call again must not double the list; the text expected below has five
                  // items, not ten.
                  HSystemLogic::SetAdminCSVItems({"12", "Name", "007", "", "3a"});
                  const uint32_t ids[] = {5, 9};
                  // Each call returns the number of items the list then has: 2 for both ids, 0
                  // after the empty call, 1 for the last id. Together they make the "201" of the
                  // first note.
                  std::string counts = std::to_string(HSystemLogic::SetAdminIDItems(ids, 2));
                  counts += std::to_string(HSystemLogic::SetAdminIDItems(ids, 0));
                  counts += std::to_string(HSystemLogic::SetAdminIDItems(ids + 1, 1));
                  Note(counts);
              }),
              0);
    // A second request with the same key finds the lists, so they were committed and outlast the
    // request that made them.
    ASSERT_EQ(request("2-key", true, [&] {
                  Note(listed(HSystemLogic::GetAdminCSVItems()));
                  Note(listed(HSystemLogic::GetAdminIDItems()));
              }),
              0);
    ASSERT_EQ(request("3-other", true, [&] { Note(listed(HSystemLogic::GetAdminIDItems())); }), 0);
    // One line for each note. The last is empty because the other key's draft has no ids; the id
    // list before it holds only the 9 of the last call.
    EXPECT_EQ(Notes(), "201\n1:12 3:Name 1:7 3: 3:3a \n1:9 \n\n");
    EXPECT_EQ(request("2-key", false, [] { HSystemLogic::GetAdminIDItems(); }), 501);
    EXPECT_EQ(request("", true, [] { HSystemLogic::SetAdminCSVItems({"1"}); }), 501) << "no draft key";
}
