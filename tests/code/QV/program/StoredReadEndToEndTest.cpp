// Who reads a stored file or a stored object by its id, through a real
// lighttpd: a guest, a second user, the owner and the administrator, for
// every file area and store whose application is in the program and for
// one without a rule (the cabinet's files by its folders' and files'
// rights, also in the trash and the hidden area); and stored files a
// browser would run, which only ever go out as sandboxed attachments.
#include <functional>

#include "ChildProcesses.h"
#include "LoginBrowser.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/message/MessageClasses.h"
#include "QVObject/schedule/ScheduleClasses.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/access/HAccess.h"
#include "objects/model/HMap.h"
#include "objects/model/HRelation.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/HVector.h"

using namespace browser_tests;

namespace {

enum Actor { kGuest, kSecondUser, kOwner, kAdministrator };
constexpr const char* kActorNames[] = {"guest", "second user", "owner", "administrator"};

class StoredReadThroughLighttpd : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        HBasicString<> adminDigest;
        ASSERT_TRUE(MakePasswordDigest(adminDigest, "admin-pw"));
        std::ofstream(Home() + "/tx5/data/admin") << adminDigest.GetText() << ":0\r\n" << m_ids["hanako"] << "\r\n";
        ASSERT_TRUE(RunInChildProcess([&] { return WriteApplicationStores(); }));
        std::ifstream ids(Home() + "/ids");
        ids >> m_memo >> m_message >> m_privateEvent >> m_publicEvent >> m_closedEvent;
        std::ifstream(Home() + "/cabinet-ids") >> m_cabinetFile >> m_trashedFile >> m_hiddenFile;
        ASSERT_TRUE(m_cabinetFile != 0 && m_trashedFile != 0 && m_hiddenFile != 0);
        ASSERT_TRUE(m_memo != 0 && m_message != 0 && m_privateEvent != 0 && m_publicEvent != 0 && m_closedEvent != 0);
        WritePage("Fetch", "'set $o = $System.GetObject $id $store $owner\nobject [$o.Mark]/[$o.Account]\n");
        WritePage("Download", "'$x = $System.FileDownload $type $subtype $a $b $c \"f.txt\" $disp 0\n");
        WritePage("Probe", "'$e = $System.ExistFile $a $b $c\n'$s = $System.GetFileSize $a $b $c\n"
                           "'$k = $System.GetFileSizeKB $a $b $c\nprobe [$e]/[$s]/[$k]\n");
    }
    void TearDown() override
    {
        for (const char* name : {"admin", "personal", "message.odbx", "calendar.odbx", "cabinet.odbx"})
            std::filesystem::remove_all(Home() + "/tx5/data/" + name);
        std::filesystem::remove_all(Home() + "/tx5/file");
        std::filesystem::remove(Home() + "/ids");
        std::filesystem::remove(Home() + "/cabinet-ids");
    }

    // A store file below the data folder whose root object "root" holds
    // the objects that fill makes.
    bool WriteStoreFile(const std::string& name, const char* root,
                        const std::function<bool(HSQLiteDatabase&, HPersist*)>& fill)
    {
        const std::string path = Home() + "/tx5/data/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::remove(path);
        HSQLiteDatabase store;
        if (!store.Create(path.c_str(), 3, nullptr))
            return false;
        HPersist* top = store.CreateObject("Object");
        return store.SetObject(root, top) == 1 && fill(store, top) && store.Commit(1) && store.Close(nullptr);
    }

    static HPersist* Marked(HSQLiteDatabase& store, const char* className, const char* mark)
    {
        HPersist* object = store.CreateObject(className);
        object->SetProperty("Mark", mark);
        return object;
    }

    // taro's memo in his personal store; his message to nobody else; his
    // private and his open event; an open event of jiro, whose schedule
    // lets only taro read it. The ids go to a file, as this runs in a child
    // that registers the applications' classes.
    bool WriteApplicationStores()
    {
        RegisterMessageClasses();
        RegisterScheduleClasses();
        const uint32_t taro = static_cast<uint32_t>(std::stoul(m_ids["taro"]));
        uint32_t memo = 0;
        uint32_t message = 0;
        uint32_t privateEvent = 0;
        uint32_t publicEvent = 0;
        uint32_t closedEvent = 0;
        const uint32_t jiro = static_cast<uint32_t>(std::stoul(m_ids["jiro"]));
        const bool written =
            WriteStoreFile("personal/" + m_ids["taro"] + ".odbx", "Personal",
                           [&](HSQLiteDatabase& store, HPersist* root) {
                               HPersist* object = Marked(store, "Object", "memo");
                               const bool kept = root->SetObject("Memo", object) == 1;
                               memo = object->GetID();  // given when the object joins the store
                               return kept;
                           }) &&
            WriteStoreFile("message.odbx", "Message",
                           [&](HSQLiteDatabase& store, HPersist* root) {
                               HPersist* tree = store.CreateObject("TreeSet");
                               HPersist* object = Marked(store, "Message", "message");
                               object->SetProperty("UID", static_cast<int32_t>(taro));
                               const bool kept = root->SetObject("PrivateMessages", tree) == 1 &&
                                                 InterfaceOf<HCollection>(tree)->Add(object) &&
                                                 object->SetObject("UIDs", store.CreateObject("Items")) == 1;
                               message = object->GetID();
                               return kept;
                           }) &&
            WriteStoreFile("calendar.odbx", "Calendar", [&](HSQLiteDatabase& store, HPersist* root) {
                const auto event = [&](const char* name, uint32_t member, bool isPrivate, uint32_t& id) {
                    HPersist* object = Marked(store, "CalendarEvent", name);
                    object->SetProperty("UID", static_cast<int32_t>(member));
                    object->SetProperty("Private", isPrivate ? 1 : 0);
                    HPersist* users = store.CreateObject("Items");
                    InterfaceOf<HVector>(users)->Add(HValue().SetInt(static_cast<int32_t>(member)));
                    const bool kept = object->SetObject("Users", users) == 1 && root->SetObject(name, object) == 1;
                    id = object->GetID();
                    return kept;
                };
                // jiro's schedule: his own, and taro may read it.
                HPersist* entries = store.CreateObject("DWordMap");
                HPersist* entry = store.CreateObject("Object");
                auto* access = dynamic_cast<HAccess*>(store.CreateObject("Access"));
                access->SetValue(jiro, HValue().SetInt(HAccess::kFull));
                access->SetValue(taro, HValue().SetInt(HAccess::kRead));
                return event("private event", taro, true, privateEvent) &&
                       event("open event", taro, false, publicEvent) &&
                       event("jiro's event", jiro, false, closedEvent) && root->SetObject("Users", entries) == 1 &&
                       InterfaceOf<HMap>(entries)->Add(HValue().SetInt(static_cast<int32_t>(jiro)), entry) &&
                       entry->SetObject("Access", access) == 1;
            });
        std::ofstream(Home() + "/ids") << memo << " " << message << " " << privateEvent << " " << publicEvent << " "
                                       << closedEvent;
        return written && WriteCabinetStore(taro);
    }

    // The cabinet as its operations leave it: a folder that taro may read
    // with a file in it and one in the trash (still linked to the folder),
    // and a message's hidden file that its application shares with taro
    // alone. The file ids go to a file.
    bool WriteCabinetStore(uint32_t taro)
    {
        RegisterBTreeApplicationClasses();
        RegisterCabinetClasses();
        uint32_t ids[3] = {};
        const bool written = WriteStoreFile("cabinet.odbx", "Cabinet", [&](HSQLiteDatabase& store, HPersist* root) {
            auto* cabinet = InterfaceOf<HTarget>(root);
            auto* folders = InterfaceOf<HCollection>(GetChildObject(root, "Folders", IFACE_COLLECTION, "TreeSet"));
            auto* files = InterfaceOf<HCollection>(GetChildObject(root, "Files", IFACE_COLLECTION, "TreeSet"));
            const auto folder = [&](const char* name, HObject* parent, const char* relation) {
                HPersist* made = store.CreateObject(HSharedFolder::kClassName);
                made->SetProperty("Name", name);
                folders->Add(made);
                if (relation) {
                    cabinet->AddRelation(relation, made, "Cabinet", RELATION_PEER);
                } else {
                    GetRelationObject(parent, "Folders", RELATION_LIST, "Parent", "Relation");
                    InterfaceOf<HTarget>(made)->AddRelation("Parent", parent, "Folders", RELATION_LIST_LINK);
                }
                return made;
            };
            const auto rights = [&](HObject* object, std::initializer_list<std::pair<uint32_t, int>> entries) {
                auto* access = dynamic_cast<HAccess*>(GetChildObject(object, "Access", IFACE_TARGET, "Access"));
                access->RemoveAllValues();
                for (const auto& [who, level] : entries)
                    access->SetValue(who, HValue().SetInt(level));
            };
            const auto file = [&](HObject* in) {
                HPersist* made = store.CreateObject("Object");
                files->Add(made);
                made->SetProperty("FileName", "f.txt");
                GetRelationObject(in, "Files", RELATION_LIST, "Folder", HFileList::kClassName);
                InterfaceOf<HTarget>(made)->AddRelation("Folder", in, "Files", RELATION_LIST_LINK);
                return made;
            };
            HPersist* shared = folder("", nullptr, "Root");
            HPersist* team = folder("Team", shared, nullptr);
            rights(team, {{taro, HAccess::kRead}});
            HPersist* hiddenRoot = folder("", nullptr, "HiddenRoot");
            rights(hiddenRoot, {});
            HPersist* messages = folder("Message", hiddenRoot, nullptr);
            HPersist* inTeam = file(team);
            HPersist* trashed = file(team);
            // Out of the folder's list into the trash, its link kept.
            HObject* teamFiles = InterfaceOf<HTarget>(team)->GetRelation("Files", RELATION_LIST, nullptr);
            HObject* trash = GetRelationObject(root, "Trush", RELATION_LIST, "Folder", "Relation");
            {
                HLinkingPause quiet(InterfaceOf<HRelation>(teamFiles));
                InterfaceOf<HCollection>(teamFiles)->RemoveByID(trashed->GetID());
            }
            {
                HLinkingPause quiet(InterfaceOf<HRelation>(trash));
                InterfaceOf<HCollection>(trash)->Add(trashed);
            }
            HPersist* attached = file(messages);
            rights(attached, {{taro, HAccess::kRead}});
            ids[0] = inTeam->GetID();
            ids[1] = trashed->GetID();
            ids[2] = attached->GetID();
            return ids[0] && ids[1] && ids[2];
        });
        std::ofstream(Home() + "/cabinet-ids") << ids[0] << " " << ids[1] << " " << ids[2];
        return written;
    }

    // The steps after which the actor acts: a guest none, the second user
    // hanako, the owner taro, the administrator hanako after the
    // administrator login.
    static std::vector<Step> ActAs(Actor actor)
    {
        switch (actor) {
        case kGuest:
            return {};
        case kSecondUser:
            return {Login("hanako", "hana-pw", "&page=QVIndex")};
        case kOwner:
            return {Login("taro", "secret1", "&page=QVIndex")};
        case kAdministrator:
            return {Login("hanako", "hana-pw", "&page=QVIndex"), AdminLogin("admin-pw", "QVIndex")};
        }
        return {};
    }

    // The answers to the steps, as the actor, without the login's.
    static std::vector<BrowserAnswer> BrowseAs(Actor actor, const std::vector<Step>& steps)
    {
        std::vector<Step> all = ActAs(actor);
        const size_t skipped = all.size();
        all.insert(all.end(), steps.begin(), steps.end());
        std::vector<BrowserAnswer> answers = Browse(all);
        if (answers.size() != all.size())
            return {};
        return std::vector<BrowserAnswer>(answers.begin() + static_cast<long>(skipped), answers.end());
    }

    // Runs the step of every case as each of the four actors, one browser
    // each; check gets the case, the actor, the answer and their names.
    template <class Case, size_t count, class Check>
    static void AsEveryActor(const Case (&cases)[count], Check check)
    {
        std::vector<Step> steps;
        for (const Case& c : cases)
            steps.push_back(c.step);
        for (const Actor actor : {kGuest, kSecondUser, kOwner, kAdministrator}) {
            const auto answers = BrowseAs(actor, steps);
            ASSERT_EQ(answers.size(), count) << kActorNames[actor];
            for (size_t i = 0; i < count; ++i)
                check(cases[i], actor, answers[i], std::string(cases[i].name) + " as " + kActorNames[actor]);
        }
    }

    static Step Fetch(uint32_t id, const std::string& store, const std::string& owner)
    {
        return {"POST", "", "page=Fetch&id=" + std::to_string(id) + "&store=" + store + "&owner=" + owner};
    }

    static Step Download(const std::string& type, const std::string& subtype, const std::string& a,
                         const std::string& b, const std::string& c, const std::string& disposition)
    {
        return {"POST", "", "page=Download&type=" + type + "&subtype=" + FormText(subtype) + "&a=" + a + "&b=" + b +
                                "&c=" + c + "&disp=" + disposition};
    }
    // The text as a form value: '+' would read as a blank.
    static std::string FormText(std::string text)
    {
        for (size_t at = text.find('+'); at != std::string::npos; at = text.find('+', at))
            text.replace(at, 1, "%2B");
        return text;
    }

    void StoreFile(const std::string& relative, const std::string& text)
    {
        const std::string path = Home() + "/tx5/file/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    uint32_t m_memo = 0;
    uint32_t m_message = 0;
    uint32_t m_privateEvent = 0;
    uint32_t m_publicEvent = 0;
    uint32_t m_closedEvent = 0;
    uint32_t m_cabinetFile = 0;
    uint32_t m_trashedFile = 0;
    uint32_t m_hiddenFile = 0;
};

} // namespace

// Each case is read by all four actors; "shown" says which of them get the
// object (a set bit per Actor), the others get nothing, as if there were
// no such object.
TEST_F(StoredReadThroughLighttpd, GetObjectAnswersWhomTheStoresRuleLetsRead)
{
    constexpr unsigned kOwnerOnly = 1u << kOwner;
    constexpr unsigned kAdministratorOnly = 1u << kAdministrator;
    constexpr unsigned kOwnerAndAdministrator = kOwnerOnly | kAdministratorOnly;
    constexpr unsigned kUsers = kOwnerAndAdministrator | 1u << kSecondUser;
    const std::string taro = m_ids["taro"];
    const struct {
        const char* name;
        Step step;
        const char* answer;  // what the page shows of the object when it is answered
        unsigned shown;
    } cases[] = {
        {"a memo of taro's personal store", Fetch(m_memo, "Personal", taro), "[memo]/[]", kOwnerOnly},
        {"taro's message", Fetch(m_message, "Message", "0"), "[message]/[]", kOwnerAndAdministrator},
        {"taro's private event", Fetch(m_privateEvent, "Calendar", "0"), "[private event]/[]", kOwnerOnly},
        {"taro's open event", Fetch(m_publicEvent, "Calendar", "0"), "[open event]/[]", kUsers},
        {"jiro's event, which his schedule lets taro read", Fetch(m_closedEvent, "Calendar", "0"),
         "[jiro's event]/[]", kOwnerOnly},
        {"taro's user in the main store, which has no rule", Fetch(std::stoul(taro), "Quaden", "0"), "[]/[taro]",
         kAdministratorOnly},
    };
    AsEveryActor(cases, [](const auto& c, Actor actor, const BrowserAnswer& answer, const std::string& where) {
        const std::string expected = std::string("object ") + ((c.shown >> actor) & 1u ? c.answer : "[]/[]");
        EXPECT_TRUE(Shows(answer, expected)) << where << ": " << answer.error << " " << answer.body.substr(0, 200);
    });
}

// The same four actors download one file of each area: the area's rule
// decides, a guest is sent away with 10102 and a refused user gets 10103.
TEST_F(StoredReadThroughLighttpd, DownloadsGoToWhomTheFileAreasRuleLetsRead)
{
    const std::string taro = m_ids["taro"];
    const std::string message = std::to_string(m_message);
    StoreFile("Personal/" + taro + "/5", "taro's draft");
    StoreFile("Message/" + message + "/1", "the message's file");
    StoreFile("Calendar/9", "an event's file");
    const std::string cabinetFile = std::to_string(m_cabinetFile);
    const std::string trashedFile = std::to_string(m_trashedFile);
    const std::string hiddenFile = std::to_string(m_hiddenFile);
    StoreFile("Cabinet/" + cabinetFile, "a cabinet file");
    StoreFile("Cabinet/" + trashedFile, "a removed cabinet file");
    StoreFile("Cabinet/" + hiddenFile, "a message's cabinet file");
    StoreFile("Cabinet/99999", "an older version's bytes");
    constexpr const char* kSent = "";
    const struct {
        const char* name;
        Step step;
        const char* body;
        const char* errors[4];  // by Actor; kSent: the file is sent
    } cases[] = {
        {"taro's personal file", Download("text", "plain", "Personal", taro, "5", "inline"), "taro's draft",
         {"10102", "10103", kSent, kSent}},
        {"the same, its folder spelt with a leading zero", Download("text", "plain", "Personal", "0" + taro, "5", ""),
         "", {"10102", "10103", "10103", "10302"}},
        {"the same, named through a path in one part",
         Download("text", "plain", "Personal/" + taro + "/5", "", "", ""), "taro's draft",
         {"10102", "10103", kSent, kSent}},
        {"the same, behind a backslash, which is part of a name here",
         Download("text", "plain", "Personal%5C" + taro, "5", "", ""), "", {"10102", "10103", "10103", "10302"}},
        {"a file of taro's message", Download("text", "plain", "Message", message, "1", ""), "the message's file",
         {"10102", "10103", kSent, kSent}},
        {"a file of an area without a rule", Download("text", "plain", "Calendar", "9", "", ""), "an event's file",
         {"10102", "10103", "10103", kSent}},
        // The cabinet's rights bind the administrator too.
        {"a cabinet file of a folder taro may read", Download("text", "plain", "Cabinet", cabinetFile, "", ""),
         "a cabinet file", {"10102", "10103", kSent, "10103"}},
        {"the same, a file in the trash, which needs full control",
         Download("text", "plain", "Cabinet", trashedFile, "", ""), "", {"10102", "10103", "10103", "10103"}},
        {"a hidden file its message shares with taro", Download("text", "plain", "Cabinet", hiddenFile, "", ""),
         "a message's cabinet file", {"10102", "10103", kSent, "10103"}},
        {"cabinet bytes that are no file's, as an older version's",
         Download("text", "plain", "Cabinet", "99999", "", ""), "an older version's bytes",
         {"10102", "10103", "10103", kSent}},
    };
    AsEveryActor(cases, [](const auto& c, Actor actor, const BrowserAnswer& answer, const std::string& where) {
        const std::string error = c.errors[actor];
        if (error.empty()) {
            EXPECT_EQ(answer.status, 200) << where;
            EXPECT_EQ(answer.body, c.body) << where;
        } else {
            EXPECT_EQ(answer.error, error) << where << ": " << answer.body.substr(0, 200);
            EXPECT_FALSE(*c.body && Shows(answer, c.body)) << where;
        }
    });
}

// Whether a stored file exists and its size are told only to whom its
// area's rule lets download it; to anybody else the file is not there.
TEST_F(StoredReadThroughLighttpd, ExistenceAndSizeGoToWhomTheFileAreasRuleLetsRead)
{
    const std::string taro = m_ids["taro"];
    const std::string message = std::to_string(m_message);
    StoreFile("Personal/" + taro + "/5", std::string(1500, 'p'));
    StoreFile("Message/" + message + "/1", "twelve bytes");
    StoreFile("Calendar/9", std::string(3000, 'c'));
    const auto probe = [](const std::string& a, const std::string& b, const std::string& c) {
        return Step{"POST", "", "page=Probe&a=" + a + "&b=" + b + "&c=" + c};
    };
    constexpr const char* kNone = "probe [0]/[-1]/[-1]";
    const struct {
        const char* name;
        Step step;
        const char* answers[4];  // by Actor
    } cases[] = {
        {"taro's personal file", probe("Personal", taro, "5"),
         {kNone, kNone, "probe [1]/[1500]/[2]", "probe [1]/[1500]/[2]"}},
        {"a missing file of taro's", probe("Personal", taro, "6"), {kNone, kNone, kNone, kNone}},
        {"a file of taro's message", probe("Message", message, "1"),
         {kNone, kNone, "probe [1]/[12]/[1]", "probe [1]/[12]/[1]"}},
        {"a file of an area without a rule", probe("Calendar", "9", ""),
         {kNone, kNone, kNone, "probe [1]/[3000]/[3]"}},
    };
    AsEveryActor(cases, [](const auto& c, Actor actor, const BrowserAnswer& answer, const std::string& where) {
        EXPECT_TRUE(Shows(answer, c.answers[actor])) << where << ": " << answer.error << " "
                                                      << answer.body.substr(0, 200);
    });
}

// Stored files of the types a browser runs as pages go out as attachments
// in a sandbox whatever disposition the page asks for; only display-only
// media keep an inline disposition, every other type is saved.
// Python's email reader parses the header fields.
TEST_F(StoredReadThroughLighttpd, FilesABrowserWouldRunAreSandboxedAttachments)
{
    const std::string taro = m_ids["taro"];
    StoreFile("Personal/" + taro + "/7", "<script>alert(document.cookie)</script>");
    const struct {
        const char* type;
        const char* subtype;
        const char* disposition;
        bool sandboxed;
        const char* sent;  // the disposition of the answer
    } cases[] = {
        {"text", "html", "inline", true, "attachment"},
        {"TEXT", "HTML", "inline", true, "attachment"},
        {"application", "xhtml+xml", "inline", true, "attachment"},
        {"image", "svg+xml", "inline", true, "attachment"},
        {"text", "xml", "", true, "attachment"},
        {"application", "xml", "inline", true, "attachment"},
        {"application", "rss+xml", "inline", true, "attachment"},
        {"text", "html;charset=UTF-8", "inline", true, "attachment"},
        {"text", "html,text", "inline", true, "attachment"},
        {"image", "png", "inline", false, "inline"},
        {"text", "plain", "inline", false, "inline"},
        {"application", "pdf", "", false, "attachment"},
        {"application", "pdf", "inline", false, "inline"},
        {"IMAGE", "JPEG", "inline", false, "inline"},
        {"text", "css", "inline", false, "attachment"},
        {"application", "javascript", "inline", false, "attachment"},
        {"application", "octet-stream", "inline", false, "attachment"},
        {"application", "vnd.ms-excel", "inline", false, "attachment"},
        {"text", "csv", "inline", false, "attachment"},
    };
    std::vector<Step> steps;
    for (const auto& c : cases)
        steps.push_back(Download(c.type, c.subtype, "Personal", taro, "7", c.disposition));
    const auto answers = BrowseAs(kOwner, steps);
    ASSERT_EQ(answers.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        const auto& c = cases[i];
        const std::string type = std::string(c.type) + "/" + c.subtype;
        const auto& headers = answers[i].headers;
        ASSERT_EQ(answers[i].status, 200) << type;
        const auto header = [&](const char* name) {
            const auto found = headers.find(name);
            return found == headers.end() ? std::string("(none)") : found->second;
        };
        EXPECT_EQ(header("X-Content-Type-Options"), "nosniff") << type;
        EXPECT_EQ(header("Content-Security-Policy"), c.sandboxed ? "sandbox" : "(none)") << type;
        const std::string expected = c.sent;
        EXPECT_EQ(header("Content-Disposition").substr(0, expected.size() + 1), expected + ";") << type;
        EXPECT_EQ(answers[i].filename, "f.txt") << type;
    }
}
