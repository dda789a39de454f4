// The command object "System" as the administration pages call it for the
// start menu, the shared links, the system top page's portlets and the
// icons, one request per step in a scratch installation: the names of these
// rows in any letter case, too few arguments changing nothing, every change
// refused to all but the administrator's posted form, the menu kinds of the
// form, the default layout, and the icon look-up that names only a file of
// the installation's icon folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "TXTools/files/Environment.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"

namespace {

// The readers in this fixture open quaden.odbx through ReadStore and turn stored objects into one
// line of text. The tests compare that text, so a command that answers success without storing
// anything still fails.
class SystemMenuCommands : public CommandFixture {
protected:
    // A property without text reads as "", because building a std::string from a null pointer is
    // undefined. The object itself has to exist; it is used without a check.
    static std::string Text(HObject* object, const char* name)
    {
        const char* text = object->GetProperty(name)->GetString();
        return text ? text : "";
    }
    // The start menu's entries: "Type:Name:Module|URL" each, ";" after.
    std::string Menus()
    {
        // The Config object has to exist, since its child is fetched without a check. Without a
        // StartMenus collection the text is simply empty, the same as for an empty menu.
        return ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            auto* entries = InterfaceOf<HCollection>(store.GetObject("Config")->GetObject("StartMenus"));
            std::string text;
            // Without a collection the iterator starts as null and the loop body never runs. The
            // test of the iterator before HasNext also covers a collection that hands out none.
            for (HIterator* it = entries ? entries->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* entry = it->GetNext();
                text += Text(entry, "Type") + ":" + Text(entry, "Name") + ":" + Text(entry, "Module") +
                        Text(entry, "URL") + ";";
            }
            return text;
        });
    }
    // The links: "Name=URL;" each.
    std::string Links()
    {
        return ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            // Unlike Config, the Bookmark object may be absent. That reads as no links at all and
            // gives "".
            HObject* bookmark = store.GetObject("Bookmark");
            auto* links = InterfaceOf<HCollection>(bookmark ? bookmark->GetObject("Links") : nullptr);
            std::string text;
            for (HIterator* it = links ? links->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* link = it->GetNext();
                text += Text(link, "Name") + "=" + Text(link, "URL") + ";";
            }
            return text;
        });
    }
    // The system top page's layout: "Top:Schedule Left:Calendar,ToDo ...".
    std::string Layout()
    {
        return ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            HObject* top = store.GetObject("Quaden")->GetObject("TopPage");
            HObject* layout = top ? top->GetObject("Layout") : nullptr;
            // A top page without a layout must differ from a layout whose columns are all empty.
            // The first reads "(none)", the second "Top: Left: Middle: Right:".
            if (!layout)
                return std::string("(none)");
            std::string text;
            for (const char* column : {"Top", "Left", "Middle", "Right"}) {
                // The column name is written even when its list is missing or empty, so the text
                // has the same four labels for any stored layout. The blank goes only between
                // columns.
                text += std::string(text.empty() ? "" : " ") + column + ":";
                HCollection* list = InterfaceOf<HCollection>(layout->GetObject(column));
                for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
                    HObject* portlet = it->GetNext();
                    // The comma follows each portlet, the last one included. Kinds() and the tests
                    // that cut ids out of this text rely on "#" before and "," after the number.
                    text += Text(portlet, "Type") + "#" + std::to_string(portlet->GetID()) + ",";
                }
            }
            return text;
        });
    }
    // The layout without the portlets' ids.
    std::string Kinds()
    {
        std::string text = Layout();
        for (size_t hash; (hash = text.find('#')) != std::string::npos;)
            text.erase(hash, text.find(',', hash) - hash);
        return text;
    }
    // Turns the answer of an adding command into the new id. An answer such as "(null)" or "code
    // 501" starts with no digit, so atoi gives 0 and the check fails with the answer shown. The
    // check does not stop the test, so later steps then run with id 0.
    uint32_t Number(const std::string& answer)
    {
        const int number = std::atoi(answer.c_str());
        EXPECT_GT(number, 0) << answer;
        return static_cast<uint32_t>(number);
    }
    static HValue Id(uint32_t id) { return IntegerValue(static_cast<int32_t>(id)); }
};

// The steps of the table share one store and run in order, so a row can see what earlier rows left
// behind. Keep that in mind when moving or adding rows.
TEST_F(SystemMenuCommands, TheseNamesInAnyCaseUnknownNamesAndTooFewArguments)
{
    ExpectEveryRowFound("System");
    // The parameters are the named values of the request's form, the arguments the positional
    // values of the call. Commands such as AddLink read the first kind, commands such as
    // AddPortlet the second, so a row normally fills just one of them.
    const struct {
        const char* method;
        Actor actor;
        Parameters parameters;
        std::vector<HValue> arguments;
        const char* answer;  // "#": a number above 0
    } cases[] = {
        {"geticonname", kGuest, {}, {TextValue("service"), TextValue("todoindex"), IntegerValue(32)},
         "/tx5/todo32.gif"},
        {"ADDLINK", kAdmin, {{"Name", TextValue("Portal")}, {"URL", TextValue("https://p.example/")}}, {}, "#"},
        {"modifylink", kAdmin, {{"ID", IntegerValue(999999)}, {"Name", TextValue("x")}, {"URL", TextValue("/x")}}, {},
         "code 501"},
        {"InitSTARTMENU", kAdmin, {}, {}, "(null)"},
        {"addstartmenu", kAdmin, {{"MenuType", TextValue("SYSTEM")}, {"ModuleName", TextValue("Mail")},
                                  {"Module", TextValue("Mail")}}, {}, "#"},
        {"MODIFYSTARTMENU", kAdmin, {{"ID", IntegerValue(999999)}}, {}, "code 501"},
        {"deletestartmenu", kAdmin, {{"ID", IntegerValue(999999)}}, {}, "code 501"},
        {"updatetoolmenutimestamp", kAdmin, {}, {}, "(null)"},
        {"CLEARTOPPAGELAYOUT", kAdmin, {}, {}, "(null)"},
        {"addportlet", kAdmin, {}, {TextValue("Nowhere"), TextValue("ToDo")}, "0"},
        {"removeportlet", kAdmin, {}, {TextValue("Left"), IntegerValue(999999)}, "0"},
        {"gettoppageinfo", kUser, {}, {}, "(object)"},
        {"GETICONFULLNAME", kGuest, {}, {TextValue("https://cdn.example/i.gif"), TextValue("")},
         "https://cdn.example/i.gif"},
        {"getloginpageinfo", kGuest, {}, {}, "(object)"},
        {"GetLoginPAGE", kGuest, {}, {}, "(object)"},
        {"getbookmark", kUser, {}, {}, "(object)"},
        {"GETSORTBOOKMARK", kUser, {}, {IntegerValue(2)}, "(object)"},
        {"moveportlet", kAdmin, {}, {TextValue("Left"), IntegerValue(999999), TextValue("Right")}, "0"},
        {"resetportletlayout", kAdmin, {}, {TextValue("L"), TextValue("M"), TextValue("R")}, "1"},
        {"INITIALIZEPORTLETLAYOUT", kAdmin, {}, {}, "(null)"},
        {"isvalidurl", kGuest, {}, {TextValue("javascript:alert(1)")}, "(null)"},
        // Unknown names.
        {"GetIconNames", kGuest, {}, {TextValue("Service"), TextValue("ToDoIndex"), IntegerValue(32)}, "(null)"},
        {"Portlet", kAdmin, {}, {TextValue("Left"), TextValue("ToDo")}, "(null)"},
        {"AddPortlet\t", kAdmin, {}, {TextValue("Left"), TextValue("ToDo")}, "(null)"},
        // Too few arguments: the rows' own answers.
        {"GetIconName", kGuest, {}, {TextValue("Service"), TextValue("ToDoIndex")}, "(null)"},
        {"GetIconFullName", kGuest, {}, {TextValue("https://cdn.example/i.gif")}, "0"},
        {"IsValidUrl", kGuest, {}, {}, "1"},
    };
    // The marker "#" stands for ids that the test cannot know beforehand. It is compared as a
    // std::string because comparing two char pointers would compare addresses.
    for (const auto& c : cases) {
        const std::string answer = Answer(c.actor, "System", c.method, c.parameters, c.arguments);
        if (std::string(c.answer) == "#")
            EXPECT_GT(std::atoi(answer.c_str()), 0) << c.method << ": " << answer;
        else
            EXPECT_EQ(answer, c.answer) << c.method;
    }

    // The snapshot has to come after the table above, which itself adds a link, a menu entry and a
    // layout. Only the calls that follow must leave the rows alone.
    const auto before = StoreRows();
    // The last row is an unknown name with enough arguments, not a short call. Both cases answer
    // "(null)", so the answer alone does not show that nothing was written; the comparison of the
    // rows after the loop does.
    const struct {
        const char* method;
        std::vector<HValue> arguments;
    } tooFew[] = {
        {"AddPortlet", {TextValue("Left")}},
        {"MovePortlet", {TextValue("Left"), IntegerValue(1)}},
        {"ResetPortletLayout", {TextValue("L"), TextValue("M")}},
        {"addportlets", {TextValue("Left"), TextValue("ToDo")}},
    };
    for (const auto& c : tooFew)
        EXPECT_EQ(Answer(kAdmin, "System", c.method, {}, c.arguments), "(null)") << c.method;
    EXPECT_EQ(StoreRows(), before);
}

// The link, the menu entry and the portlet are created first so that the change requests carry ids
// that exist. With an invented id a request could fail for the missing row, and the refusal would
// prove nothing about who sent it.
TEST_F(SystemMenuCommands, EveryChangeIsTheAdministratorsPostedForm)
{
    const uint32_t link = Number(Answer(kAdmin, "System", "AddLink",
                                        {{"Name", TextValue("Portal")}, {"URL", TextValue("https://p.example/")}}));
    const uint32_t entry = Number(Answer(kAdmin, "System", "AddStartMenu",
                                         {{"MenuType", TextValue("")}, {"Name", TextValue("Site")},
                                          {"URL", TextValue("https://s.example/")}, {"ImageType", TextValue("")}}));
    // This must stop the test on failure: without a layout the text is "(none)" and there is no
    // Calendar portlet to take an id from.
    ASSERT_EQ(Answer(kAdmin, "System", "InitializePortletLayout"), "(null)");
    const std::string layout = Layout();
    const uint32_t portlet = Number(layout.substr(layout.find("Calendar#") + 9));
    const auto call = [](const char* method, const Parameters& parameters = {},
                         const std::vector<HValue>& arguments = {}) {
        // The capture has to copy. The parameters and arguments are references to temporaries that
        // are gone when the list below is complete, while the calls run later in the loop. The
        // method name may stay a pointer because it is a literal.
        return [=] { Call("System", method, parameters, arguments); };
    };
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"AddLink", call("AddLink", {{"Name", TextValue("x")}, {"URL", TextValue("/x")}})},
        {"ModifyLink", call("ModifyLink", {{"ID", Id(link)}, {"Name", TextValue("x")}, {"URL", TextValue("/x")}})},
        {"InitStartMenu", call("InitStartMenu")},
        {"AddStartMenu", call("AddStartMenu", {{"MenuType", TextValue("System")}, {"ModuleName", TextValue("Mail")},
                                               {"Module", TextValue("Mail")}})},
        {"ModifyStartMenu", call("ModifyStartMenu", {{"ID", Id(entry)}, {"Name", TextValue("x")},
                                                     {"URL", TextValue("/x")}})},
        {"DeleteStartMenu", call("DeleteStartMenu", {{"ID", Id(entry)}})},
        {"UpdateToolMenuTimestamp", call("UpdateToolMenuTimestamp")},
        {"ClearTopPageLayout", call("ClearTopPageLayout")},
        {"AddPortlet", call("AddPortlet", {}, {TextValue("Right"), TextValue("ToDo")})},
        {"RemovePortlet", call("RemovePortlet", {}, {TextValue("Left"), Id(portlet)})},
        {"MovePortlet", call("MovePortlet", {}, {TextValue("Left"), Id(portlet), TextValue("Right")})},
        {"ResetPortletLayout", call("ResetPortletLayout", {{"R", Id(portlet)}}, {TextValue("L"), TextValue("M"),
                                                                                 TextValue("R")})},
        {"InitializePortletLayout", call("InitializePortletLayout")},
    };
    for (const auto& [what, change] : changes) {
        // The checks run inside a shared helper, so without this trace a failure would not tell
        // which command it belongs to.
        SCOPED_TRACE(what);
        ExpectOnlyTheAdministratorsForm(change);
    }
    // The comparison uses the text with the ids, not Kinds(), so a portlet replaced by another one
    // of the same kind under a new id would also be noticed.
    EXPECT_EQ(Layout(), layout);

    // The shared links and the top page's facts are the logged-in users';
    // the login page's facts are shown before any login.
    for (const char* read : {"GetBookmark", "GetTopPageInfo"})
        EXPECT_EQ(Answer(kGuest, "System", read), "code 10102") << read;
    // The column count 2 is a valid one, so the refusal can only come from the missing login. A
    // count of 0 has an error code of its own, 10204.
    EXPECT_EQ(Answer(kGuest, "System", "GetSortBookmark", {}, {IntegerValue(2)}), "code 10102");
    EXPECT_EQ(Answer(kGuest, "System", "GetLoginPageInfo"), "(object)");
}

TEST_F(SystemMenuCommands, StartMenuEntriesOfEveryKind)
{
    ASSERT_EQ(Answer(kAdmin, "System", "InitStartMenu"), "(null)");
    // Kept as the baseline: the entries added later must come after it, and the closing
    // InitStartMenu must lead back to it.
    const std::string initial = Menus();
    EXPECT_EQ(initial, "") << "the built-in menu is no stored entry";
    // A module entry by the menu type in any case, a URL entry for an empty
    // or unknown type, a database entry of a database that is not there.
    const uint32_t module = Number(Answer(kAdmin, "System", "AddStartMenu",
                                          {{"MenuType", TextValue("system")}, {"ModuleName", TextValue("Our mail")},
                                           {"Module", TextValue("Mail")}, {"URL", TextValue("https://x/")}}));
    const uint32_t site = Number(Answer(kAdmin, "System", "AddStartMenu",
                                        {{"MenuType", TextValue("")}, {"Name", TextValue("Site")},
                                         {"URL", TextValue("https://s.example/")}, {"Module", TextValue("Mail")}}));
    // The id is not needed later; Number() is called only for its check that the entry was added.
    Number(Answer(kAdmin, "System", "AddStartMenu",
                  {{"MenuType", TextValue("Other")}, {"Name", TextValue("Help")}, {"URL", TextValue("/help")}}));
    EXPECT_EQ(Answer(kAdmin, "System", "AddStartMenu",
                     {{"MenuType", TextValue("APP")}, {"AppName", TextValue("DB")}, {"DID", IntegerValue(77)}}),
              "code 501");
    EXPECT_EQ(Answer(kAdmin, "System", "AddStartMenu",
                     {{"MenuType", TextValue("")}, {"Name", TextValue("Bad")}, {"URL", TextValue("javascript:x()")}}),
              "code 14005");
    const std::string added = Menus();
    EXPECT_EQ(added.substr(0, initial.size()), initial);
    const std::string tail = added.substr(initial.size());
    // The searched text starts at the colon before the name, so the stored Type is left open here.
    // The closing semicolon makes sure that nothing follows the module or the URL.
    EXPECT_NE(tail.find(":Our mail:Mail;"), std::string::npos) << tail;
    EXPECT_NE(tail.find(":Site:https://s.example/;"), std::string::npos) << tail;
    EXPECT_NE(tail.find(":Help:/help;"), std::string::npos) << tail;
    EXPECT_EQ(tail.find("Bad"), std::string::npos);

    // Changes by kind; a module change of a URL entry is refused.
    EXPECT_EQ(Answer(kAdmin, "System", "ModifyStartMenu",
                     {{"ID", Id(module)}, {"MenuType", TextValue("System")}, {"ModuleName", TextValue("Mail 2")},
                      {"Module", TextValue("Mail")}}),
              "(null)");
    // The form names Delete with the value 0. The entry must survive that, which the search for
    // "Site 2" below confirms.
    EXPECT_EQ(Answer(kAdmin, "System", "ModifyStartMenu",
                     {{"ID", Id(site)}, {"MenuType", TextValue("URL")}, {"Name", TextValue("Site 2")},
                      {"URL", TextValue("https://s2.example/")}, {"Delete", IntegerValue(0)}}),
              "(null)");
    // The id is that of the URL entry, so the refusal comes from the kind and not from a missing
    // row. The menu is read only after this step, so it also shows that the refused change left
    // "Site 2" in place.
    EXPECT_EQ(Answer(kAdmin, "System", "ModifyStartMenu",
                     {{"ID", Id(site)}, {"MenuType", TextValue("system")}, {"ModuleName", TextValue("x")},
                      {"Module", TextValue("Mail")}}),
              "code 501");
    const std::string changed = Menus();
    EXPECT_NE(changed.find(":Mail 2:Mail;"), std::string::npos) << changed;
    EXPECT_NE(changed.find(":Site 2:https://s2.example/;"), std::string::npos) << changed;
    EXPECT_EQ(Answer(kAdmin, "System", "DeleteStartMenu", {{"ID", Id(site)}}), "(null)");
    EXPECT_EQ(Menus().find("Site 2"), std::string::npos);
    // At this point the module entry "Mail 2" and the URL entry "Help" are still stored, so the
    // comparison that follows shows that InitStartMenu removes entries of both kinds.
    EXPECT_EQ(Answer(kAdmin, "System", "InitStartMenu"), "(null)");
    EXPECT_EQ(Menus(), initial);
    EXPECT_EQ(Answer(kAdmin, "System", "UpdateToolMenuTimestamp"), "(null)");
    // Only the type of the stored value is compared, because the time itself differs from run to
    // run.
    EXPECT_EQ(ReadStore("quaden.odbx",
                        [](HSQLiteDatabase& store) {
                            return std::to_string(store.GetObject("Config")->GetProperty("ToolMenuMTime")->GetTag());
                        }),
              std::to_string(HValue::kTimeStamp));
}

TEST_F(SystemMenuCommands, SharedLinksAndTheirTable)
{
    const uint32_t a = Number(Answer(kAdmin, "System", "AddLink",
                                     {{"LinkType", TextValue("")}, {"Name", TextValue("A")},
                                      {"URL", TextValue("https://a.example/")}, {"Memo", TextValue("m")}}));
    Number(Answer(kAdmin, "System", "AddLink", {{"Name", TextValue("B")}, {"URL", TextValue("/b")}}));
    Number(Answer(kAdmin, "System", "AddLink", {{"Name", TextValue("C")}, {"URL", TextValue("mailto:c@example.jp")}}));
    EXPECT_EQ(Answer(kAdmin, "System", "AddLink", {{"Name", TextValue("D")}, {"URL", TextValue("javascript:x()")}}),
              "code 14005");
    EXPECT_EQ(Answer(kAdmin, "System", "ModifyLink",
                     {{"ID", Id(a)}, {"Name", TextValue("A2")}, {"URL", TextValue("https://a2.example/")}}),
              "(null)");
    // The changed link keeps its place at the front instead of moving behind B and C, and the
    // refused link D has left no entry.
    EXPECT_EQ(Links(), "A2=https://a2.example/;B=/b;C=mailto:c@example.jp;");
    // Three links in two columns, filled column by column and read row by
    // row: the first column is the longer one.
    EXPECT_EQ(InRequest(kUser,
                        [] {
                            // Answer() shows an object only as "(object)", so this step makes the
                            // call itself inside a request and walks through the returned vector.
                            HArgs args;
                            args.Add(IntegerValue(2));
                            const HValue* answer = GetQVSystem()->GetObject("Command")->GetObject("System")->Call(
                                "GetSortBookmark", args);
                            // If the answer holds no vector, the text stays empty and the
                            // comparison fails instead of the test crashing.
                            auto* vector = InterfaceOf<HVector>(answer->GetObject());
                            std::string text;
                            for (int32_t i = 0; vector && i < vector->GetCount(); ++i)
                                text += std::string(vector->GetAt(i)->GetString()) + ",";
                            // With A, B and C the ids are a, a+1 and a+2. Column one takes A and
                            // B, column two takes C. Read by rows that is A, C, B, hence a, a+2,
                            // a+1. The expected text relies on the three links having consecutive
                            // ids.
                            return text;
                        }),
              std::to_string(a) + "," + std::to_string(a + 2) + "," + std::to_string(a + 1) + ",");
    EXPECT_EQ(Answer(kUser, "System", "GetSortBookmark", {}, {IntegerValue(0)}), "code 10204");
}

TEST_F(SystemMenuCommands, ThePortalLayoutOfTheSystemTopPage)
{
    // No layout exists until it is initialized, so the default columns checked next must come from
    // the command and not from the installation.
    EXPECT_EQ(Layout(), "(none)");
    ASSERT_EQ(Answer(kAdmin, "System", "InitializePortletLayout"), "(null)");
    EXPECT_EQ(Kinds(), "Top:Schedule, Left:Calendar,ToDo,TimeCard,Link, Middle:WhatsNew,Biz, Right:");
    const uint32_t todo = Number(Answer(kAdmin, "System", "AddPortlet", {}, {TextValue("Right"), TextValue("ToDo")}));
    // An unknown kind and an unknown column are both answered with 0. The comparison after them
    // shows that neither left a portlet behind.
    EXPECT_EQ(Answer(kAdmin, "System", "AddPortlet", {}, {TextValue("Right"), TextValue("NoSuchKind")}), "0");
    EXPECT_EQ(Answer(kAdmin, "System", "AddPortlet", {}, {TextValue("Below"), TextValue("ToDo")}), "0");
    EXPECT_EQ(Kinds(), "Top:Schedule, Left:Calendar,ToDo,TimeCard,Link, Middle:WhatsNew,Biz, Right:ToDo,");
    EXPECT_EQ(Answer(kAdmin, "System", "MovePortlet", {}, {TextValue("Right"), Id(todo), TextValue("Middle")}), "1");
    // The same move again fails because the portlet now lies in Middle: the source column has to
    // be the one that holds it.
    EXPECT_EQ(Answer(kAdmin, "System", "MovePortlet", {}, {TextValue("Right"), Id(todo), TextValue("Left")}), "0");
    // A moved portlet goes to the end of its new column, here behind Biz.
    EXPECT_EQ(Kinds(), "Top:Schedule, Left:Calendar,ToDo,TimeCard,Link, Middle:WhatsNew,Biz,ToDo, Right:");
    EXPECT_NE(Layout().find("ToDo#" + std::to_string(todo)), std::string::npos) << "moved, the same portlet";
    EXPECT_EQ(Answer(kAdmin, "System", "RemovePortlet", {}, {TextValue("Middle"), Id(todo)}), "1");
    // The second removal finds the portlet gone and answers 0, so the answer tells whether
    // something was removed.
    EXPECT_EQ(Answer(kAdmin, "System", "RemovePortlet", {}, {TextValue("Middle"), Id(todo)}), "0");

    // The columns from the request's lists: the listed ones in their order.
    const std::string layout = Layout();
    // Finds the id behind the first portlet of a kind in the layout read just before, so later
    // changes do not affect it. Including "#" in the search keeps a kind from matching the
    // beginning of a longer name.
    const auto idOf = [&](const std::string& kind) { return Id(Number(layout.substr(layout.find(kind + "#") + kind.size() + 1))); };
    EXPECT_EQ(Answer(kAdmin, "System", "ResetPortletLayout",
                     {{"right", idOf("Link")}, {"left", idOf("Biz")}, {"right", idOf("Calendar")}},
                     {TextValue("left"), TextValue("middle"), TextValue("right")}),
              "1");
    EXPECT_EQ(Kinds(), "Top:Schedule, Left:ToDo,TimeCard,Biz, Middle:WhatsNew, Right:Link,Calendar,");
    // Names the request lacks list nothing, which changes nothing.
    const std::string reset = Layout();
    EXPECT_EQ(Answer(kAdmin, "System", "ResetPortletLayout", {}, {TextValue("x"), TextValue("y"), TextValue("z")}),
              "1");
    EXPECT_EQ(Layout(), reset);
    // Clearing removes the layout itself rather than emptying its columns, so the text is "(none)"
    // and not four empty labels.
    EXPECT_EQ(Answer(kAdmin, "System", "ClearTopPageLayout"), "(null)");
    EXPECT_EQ(Layout(), "(none)");
}

TEST_F(SystemMenuCommands, IconsByTableAndIconsOfTheIconFolder)
{
    // Kind and page match in any letter case but only as a whole: "Services" and a page with a
    // trailing blank find nothing. The size is part of the key too, so the shortcut MailSend has
    // an icon at 20 and none at 32.
    const struct {
        const char* kind;
        const char* page;
        int size;
        const char* answer;
    } tables[] = {
        {"service", "todoindex", 32, "/tx5/todo32.gif"},
        {"Service", "ToDoIndex", 20, "/tx5/todo20.gif"},
        {"SERVICE", "BizIndex", 20, "/tx5/aid.gif"},
        {"Service", "ReportIndex", 32, "/tx5/report32.gif"},
        {"Shortcut", "MailSend", 20, "/tx5/mail.gif"},
        {"shortcut", "myfoldermemoadd", 20, "/tx5/memo.gif"},
        {"Shortcut", "MailSend", 32, "(null)"},
        {"Service", "MailSend", 20, "(null)"},
        {"Service", "ToDoIndex", 16, "(null)"},
        {"Services", "ToDoIndex", 20, "(null)"},
        {"Service", "ToDoIndex ", 20, "(null)"},
    };
    for (const auto& t : tables)
        EXPECT_EQ(Answer(kGuest, "System", "GetIconName", {}, {TextValue(t.kind), TextValue(t.page), IntegerValue(t.size)}),
                  t.answer)
            << t.kind << " " << t.page << " " << t.size;

    // The document root of the web server with the installation's icon
    // folder, and a file beside it that no icon request may reach or tell.
    const std::filesystem::path root = scratch / "htdocs";
    // The folders have to exist before the files are written, since an output stream creates no
    // directories.
    std::filesystem::create_directories(root / "tx5");
    std::filesystem::create_directories(root / "private");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the first request looks for it.
    std::ofstream(root / "tx5/todo32.gif") << "GIF89a";
    std::ofstream(root / "private/secret.txt") << "secret";
    // A missing icon gives the fallback name inside the image folder, although none.gif is never
    // created: the fallback is not looked up on disk. An image path other than the installation's
    // icon folder gives an empty answer, even with a fallback. That path is compared with its
    // letter case, so "/TX5" is refused, while a trailing slash is accepted and not doubled in the
    // answer.
    const struct {
        const char* imagePath;
        const char* icon;
        const char* fallback;
        const char* answer;
    } icons[] = {
        {"/tx5", "todo32.gif", "none.gif", "/tx5/todo32.gif"},
        {"/tx5", "/tx5/todo32.gif", "none.gif", "/tx5/todo32.gif"},
        {"/tx5", "missing.gif", "none.gif", "/tx5/none.gif"},
        {"/tx5", "missing.gif", "", ""},
        {"", "https://cdn.example/i.gif", "", "https://cdn.example/i.gif"},
        {"", "todo32.gif", "none.gif", ""},
        // Nothing outside the image folder is probed or named.
        {"/tx5", "../private/secret.txt", "none.gif", "/tx5/none.gif"},
        {"/tx5", "/private/secret.txt", "none.gif", "/tx5/none.gif"},
        {"/tx5/", "todo32.gif", "none.gif", "/tx5/todo32.gif"},
        {"/private", "secret.txt", "none.gif", ""},
        {"/", "private", "none.gif", ""},
        {"/TX5", "todo32.gif", "none.gif", ""},
        {"/tx5/../private", "secret.txt", "none.gif", ""},
        {"//evil.example", "todo32.gif", "none.gif", ""},
        {"/tx5\"onerror=\"x", "todo32.gif", "none.gif", ""},
    };
    for (const auto& i : icons) {
        // The environment is set inside the request that reads it, and anew for each row, so no
        // row depends on what an earlier one left.
        const std::string answer = InRequest(kGuest, [&] {
            PutEnv(("DOCUMENT_ROOT=" + root.string()).c_str());
            PutEnv("PATH_TRANSLATED=");
            return Call("System", "GetIconFullName", {{"IMG_PATH", TextValue(i.imagePath)}},
                        {TextValue(i.icon), TextValue(i.fallback)});
        });
        EXPECT_EQ(answer, i.answer) << i.imagePath << " " << i.icon;
    }
}

// An accepted address answers "1", a refused one "(null)".
TEST_F(SystemMenuCommands, AllowedLinkAddresses)
{
    // Blanks before the scheme are skipped, and the scheme is refused in any letter case. A second
    // argument does not change the verdict. Other schemes are not let through by default, as ftp
    // shows, and a call without an address counts as valid.
    const struct {
        std::vector<HValue> arguments;
        const char* answer;
    } cases[] = {
        {{TextValue("https://example.jp/")}, "1"},
        {{TextValue("  mailto:a@example.jp")}, "1"},
        {{TextValue("/relative/page")}, "1"},
        {{TextValue("javascript:alert(1)")}, "(null)"},
        {{TextValue("JavaScript:alert(1)"), IntegerValue(1)}, "(null)"},
        {{TextValue("ftp://example.jp/")}, "(null)"},
        {{}, "1"},
    };
    // The last row has no arguments, so the failure message must test for that before it reads the
    // first one.
    for (const auto& c : cases)
        EXPECT_EQ(Answer(kGuest, "System", "IsValidUrl", {}, c.arguments), c.answer)
            << (c.arguments.empty() ? "" : c.arguments[0].GetString());
}

} // namespace
