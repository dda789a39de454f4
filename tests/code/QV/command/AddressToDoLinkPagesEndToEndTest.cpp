// The address book, to-do, link, what's-new and news pages behind a real
// lighttpd with stored users. taro makes persons and a company on
// AddressBook, searches them, imports persons and companies from CSV files
// that Python's csv module wrote, and makes his private card public; he
// makes, finishes and removes to-do items on ToDoList and keeps links on
// LinkList; hanako finds on WhatsNew the message taro sent her, reads it,
// and the list and her notification show it read; taro subscribes news on
// NewsList. Each run is checked by the stores afterwards, read back in a
// child process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "QV/program/ProgramEntry.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"
#include "objects/store/HSQLiteDatabase.h"
#include "program/LoginBrowser.h"

namespace browser_tests {
namespace {

// A test here sends steps through Browse, gets one answer per step with the login as answer 0, and
// then compares what the stores hold with one expected string. Read opens a store in a child,
// Personal picks a user's own store, and Each turns a collection into text. SetUp rebuilds the
// stores before every test, so the tests need no particular order and may count on exact contents.
class AddressToDoLinkPages : public LoginThroughLighttpd {
protected:
    // The base SetUp has to run first, because the preparation below works on the Home() directory
    // and the m_ids accounts of the base fixture.
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        // The stores are opened in a child process, so this process never holds them itself. The
        // lambda can hand back only true or false, and every failed step therefore ends it with
        // false, which ends the set-up through the assertion.
        ASSERT_TRUE(RunInChildProcess([&] {
            HSQLiteDatabase main;
            HDatabaseException error(0);
            // The second argument is 3 here, where the store is changed and committed, while Read
            // passes 1 because it only looks.
            if (!main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 3, &error, 10, nullptr))
                return false;
            HCollection* users = InterfaceOf<HCollection>(main.GetObject("Users"));
            // m_ids maps an account to its user id as decimal text, hence the conversion for
            // GetByID. The names become "taro san" and "hanako san"; the what's-new test later
            // looks for "(taro san)" in the page, so changing the suffix here breaks that
            // expectation.
            for (const auto& [account, id] : m_ids)
                users->GetByID(static_cast<uint32_t>(std::stoul(id)))
                    ->SetProperty("Name", HValue().SetString((account + " san").c_str()));
            // Commit comes before Close, and a failed commit skips the close and fails the set-up
            // at once.
            if (!main.Commit(1) || !main.Close(nullptr))
                return false;
            std::filesystem::remove_all(Home() + "/tx5/data/message");
            // Every test starts from users without personal data.
            std::filesystem::remove_all(Home() + "/tx5/data/personal");
            // remove_all has taken the directory itself away as well, so it is made again, empty.
            // A directory that did not exist before is no error for remove_all.
            std::filesystem::create_directories(Home() + "/tx5/data/personal");
            // Each pair is a file name without its extension and the name of the root object in
            // it. Read has to be called with the same pair, such as "address.odbx" and "Address",
            // or it answers "(no root)".
            for (const auto& [file, root] : {std::pair{"address", "Address"}, std::pair{"cabinet", "Cabinet"},
                                             std::pair{"forum", "Forum"}, std::pair{"message", "Message"}}) {
                const std::string path = Home() + "/tx5/data/" + file + ".odbx";
                // The file of the previous test goes first, so that Create starts from nothing and
                // no earlier cards or messages can reach an expected string.
                std::filesystem::remove(path);
                HSQLiteDatabase store;
                // The steps depend on each other and run left to right: create the file, store a
                // bare "Object" as its root, commit, close. The first failure stops the chain. The
                // root gets no children here, so collections such as Person/Cards exist only once
                // a page has made them.
                if (!store.Create(path.c_str(), 3, nullptr) || store.SetObject(root, store.CreateObject("Object")) != 1 ||
                    !store.Commit(1) || !store.Close(nullptr))
                    return false;
            }
            return true;
        }));
    }

    // What read answers about the root object of the store file (below
    // tx5/data), read in a child.
    static std::string Read(const std::string& file, const char* root, const std::function<std::string(HObject*)>& read)
    {
        // A child process cannot return a string to its parent, so the answer travels through this
        // file. It is removed beforehand, because otherwise a child that failed early would leave
        // the text of the previous Read to be taken for the new one.
        const std::string out = Home() + "/read.txt";
        std::filesystem::remove(out);
        // EXPECT is used since an ASSERT needs a function returning void; after a failure the test
        // goes on and compares whatever text there is.
        EXPECT_TRUE(RunInChildProcess([&] {
            RegisterStoredClasses();
            HSQLiteDatabase store;
            HDatabaseException error(0);
            if (!store.Open((Home() + "/tx5/data/" + file).c_str(), 1, &error, 10, nullptr))
                return false;
            HObject* object = store.GetObject(root);
            // The stream is a temporary that is closed at the end of this statement, so the text
            // is written out before the store is closed and the child ends. A missing root gives
            // "(no root)", which differs from the "(none)" of Each.
            std::ofstream(out) << (object ? read(object) : "(no root)");
            return store.Close(nullptr);
        }));
        return FileBytes(out);
    }
    std::string Personal(const std::string& account, const std::function<std::string(HObject*)>& read)
    {
        // A user's personal store is named after the user id, not the account.
        return Read("personal/" + m_ids[account] + ".odbx", "Personal", read);
    }
    // The properties of every object of the collection, "," between
    // values, the lines sorted and each ended by ";".
    static std::string Each(HObject* parent, std::initializer_list<const char*> path,
                            std::initializer_list<const char*> properties)
    {
        HObject* object = parent;
        // The path is walked one name at a time, and once a name is missing object stays null for
        // the rest of the walk instead of being called through.
        for (const char* name : path)
            object = object ? object->GetObject(name) : nullptr;
        HCollection* list = InterfaceOf<HCollection>(object);
        // "(none)" means that there is no collection at the end of the path, whereas an existing
        // but empty collection gives an empty string. Expected strings rely on this difference.
        if (!list)
            return "(none)";
        std::vector<std::string> lines;
        // The loop has no step expression because GetNext itself moves the iterator on.
        for (HIterator* walk = list->GetIterator(); walk->HasNext();) {
            HObject* item = walk->GetNext();
            std::string line;
            for (const char* property : properties)
                line += std::string(line.empty() ? "" : ",") + item->GetProperty(property)->GetString();
            lines.push_back(line + ";");
        }
        // Sorting makes the text independent of the order in which the collection yields its
        // objects, so expected strings are written in sorted order and not in the order of
        // creation.
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const std::string& line : lines)
            text += line;
        return text;
    }
    static std::string Match(const std::string& text, const std::string& pattern)
    {
        // The pattern needs one capture group, whose text is the result. No match gives an empty
        // string, which is why callers assert that a result is not empty before they use it in a
        // request.
        std::smatch found;
        return std::regex_search(text, found, std::regex(pattern)) ? found[1].str() : "";
    }
    // Reads the number that a page prints after an entry was made; the tests put it into later
    // requests as ID, CID or LID.
    static std::string Id(const BrowserAnswer& answer) { return Match(answer.body, "<span id=\"id\">(\\d+)</span>"); }
};

TEST_F(AddressToDoLinkPages, PersonsAndACompanyAreMadeSearchedImportedAndMadePublic)
{
    // Posted is given the page whose form the request belongs to. The bare POST further down sends
    // the same body without it and is expected to fail.
    const std::string form = "?page=AddressBook";
    // Bodies are form-encoded, so "+" is a space and "%40" an "@". Only the second person is sent
    // with Private=1, which the later checks on hanako's view depend on.
    const auto made = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        Posted("page=AddressBook&Do=AddPerson&BID=0&CompanyID=0&NoCompany=1&LastName=Yamada&FirstName=Ichiro"
               "&LastYomi=%E3%82%84%E3%81%BE%E3%81%A0&FirstYomi=%E3%81%84%E3%81%A1%E3%82%8D%E3%81%86"
               "&Mail=yamada%40example.com",
               form),
        Posted("page=AddressBook&Do=AddPerson&BID=0&CompanyID=0&NoCompany=1&Private=1&LastName=Kimura&FirstName=Jun"
               "&LastYomi=%E3%81%8D%E3%82%80%E3%82%89&FirstYomi=%E3%81%98%E3%82%85%E3%82%93&Mail=kimura%40example.com",
               form),
        Posted("page=AddressBook&Do=AddCompany&BID=0&CompanyName=Hoshi+Trading&CompanyYomi=%E3%81%BB%E3%81%97"
               "&CompanySign=HT",
               form),
        Get("AddressBook&Text=Yamada"),
    });
    // The count is asserted before any indexing, since a shorter vector would make the accesses
    // below undefined.
    ASSERT_EQ(made.size(), 5u);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(made[i].error, "") << i << ": " << made[i].body;
    const std::string yamada = Id(made[1]);
    const std::string kimura = Id(made[2]);
    ASSERT_FALSE(yamada.empty()) << made[1].body;
    ASSERT_FALSE(kimura.empty()) << made[2].body;
    EXPECT_FALSE(Id(made[3]).empty()) << made[3].body;
    EXPECT_TRUE(Shows(made[4], "Yamada Ichiro")) << made[4].body;
    EXPECT_FALSE(Shows(made[4], "Kimura")) << "the search shows only its hits";
    // The lambda opens the store anew at each call, so the same comparison can be repeated after
    // every attempt to change a card.
    const auto cards = [&] {
        return Read("address.odbx", "Address", [](HObject* root) {
            return Each(root, {"Person", "Cards"}, {"LastName", "Mail", "Private"}) + "|" +
                   Each(root, {"Company", "Cards"}, {"Name", "Sign"});
        });
    };
    // Kimura was made second but sorts first. Its third value is 1, while the public card has an
    // empty Private and not 0.
    EXPECT_EQ(cards(), "Kimura,kimura@example.com,1;Yamada,yamada@example.com,;|Hoshi Trading,HT;");

    // hanako neither lists taro's private card nor can make it public.
    const std::string open = "page=AddressBook&Do=Public&ID=" + kimura;
    const auto other = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), Get("AddressBook"), Posted(open, form)});
    ASSERT_EQ(other.size(), 3u);
    EXPECT_TRUE(Shows(other[1], "Yamada Ichiro")) << other[1].body;
    EXPECT_FALSE(Shows(other[1], "Kimura")) << other[1].body;
    EXPECT_NE(other[2].error, "") << other[2].body;
    // Nor taro without the form's ticket.
    const auto forged = Browse({Login("taro", "secret1", "&page=QVIndex"), Step{"POST", "", open}});
    ASSERT_EQ(forged.size(), 2u);
    EXPECT_NE(forged[1].error, "");
    // The string is the same as before the two refused requests, which shows that they were not
    // merely answered with an error but also left the card alone.
    EXPECT_EQ(cards(), "Kimura,kimura@example.com,1;Yamada,yamada@example.com,;|Hoshi Trading,HT;");

    // The body is the one refused twice above; now both the owner and the form are right. Private
    // then goes from "1" to empty, and hanako's search finds the card.
    const auto opened = Browse({Login("taro", "secret1", "&page=QVIndex"), Posted(open, form)});
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].error, "") << opened[1].body;
    EXPECT_EQ(cards(), "Kimura,kimura@example.com,;Yamada,yamada@example.com,;|Hoshi Trading,HT;");
    const auto shared = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), Get("AddressBook&Text=Kimura")});
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_TRUE(Shows(shared[1], "Kimura Jun")) << shared[1].body;
}

TEST_F(AddressToDoLinkPages, PersonsAreImportedFromACsvFile)
{
    // The columns of a person row of a new installation: names, readings,
    // post, phone, mail, memo; then the company's, left empty.
    const std::string csv = RunPythonReference(
        "csv_rows.py", R"([["LastName","FirstName","LastYomi","FirstYomi","Post","Tel","Mail","Memo"],)"
                       R"(["Sato","Hanae","さとう","はなえ","Sales","03-1111","sato@example.com","line one\nline two"],)"
                       R"(["Ito, Jr.","Ken","いとう","けん","","","ito@example.com","said \"hi\""]])");
    // Posted returns a plain step, so the file can be attached to it before it is sent. The key
    // "File" is the name of the upload field.
    Step upload = Posted("page=AddressImport&Do=Upload", "?page=AddressImport");
    upload.files["File"] = {"persons.csv", csv};
    // Upload and import are separate requests, and the second carries no file, so it has to follow
    // the upload within the same login. ItemName=1 goes with a first row that holds column names.
    const auto imported = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        upload,
        Posted("page=AddressImport&Do=ImportCSV&Private=0&fencoding=UTF-8&ItemName=1", "?page=AddressImport"),
        Get("AddressBook&Text=Ito"),
    });
    ASSERT_EQ(imported.size(), 4u);
    EXPECT_EQ(imported[1].error, "") << imported[1].body;
    EXPECT_EQ(imported[2].error, "") << imported[2].body;
    EXPECT_TRUE(Shows(imported[2], "id=\"imported\"")) << imported[2].body;
    EXPECT_TRUE(Shows(imported[3], "Ito, Jr. Ken")) << imported[3].body;
    // Two persons from three rows show that the heading row became no card. The values cover the
    // hard cases of CSV: a comma in "Ito, Jr.", quotes in one memo and a line break in the other.
    // Ito's empty Tel shows as two commas in a row.
    EXPECT_EQ(Read("address.odbx", "Address",
                   [](HObject* root) {
                       return Each(root, {"Person", "Cards"}, {"LastName", "FirstYomi", "Tel", "Mail", "Memo"});
                   }),
              "Ito, Jr.,けん,,ito@example.com,said \"hi\";Sato,はなえ,03-1111,sato@example.com,line one\nline two;");
}

TEST_F(AddressToDoLinkPages, CompaniesAreImportedFromACsvFile)
{
    // The columns of a company row of a new installation: sign, name,
    // section, reading, zip code, address, phone, fax, home page.
    const std::string csv = RunPythonReference(
        "csv_rows.py",
        R"([["Sign","Name","Section","Yomi","Zip","Address","Tel","Fax","URL"],)"
        R"(["K1","Kaede Works","Sales","かえで","100-0001","Chiyoda, Tokyo","03-2222","03-2223","https://kaede.example/"],)"
        R"(["K2","Mori \"Forest\" Ltd.","","もり","","","","",""]])");
    // Companies have their own pair of actions, UploadCompany and ImportCompanyCSV, on the same
    // page; as with persons, the upload has to come first.
    Step upload = Posted("page=AddressImport&Do=UploadCompany", "?page=AddressImport");
    upload.files["File"] = {"companies.csv", csv};
    const auto imported = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        upload,
        Posted("page=AddressImport&Do=ImportCompanyCSV&fencoding=UTF-8&ItemName=1", "?page=AddressImport"),
        Get("AddressBook"),
    });
    ASSERT_EQ(imported.size(), 4u);
    EXPECT_EQ(imported[1].error, "") << imported[1].body;
    EXPECT_EQ(imported[2].error, "") << imported[2].body;
    EXPECT_TRUE(Shows(imported[3], "Kaede Works (K1)")) << imported[3].body;
    // The comma in "Chiyoda, Tokyo" belongs to the address and is no separator of Each. For K2 the
    // address and URL are empty, so its line ends in ",,;" after the reading.
    EXPECT_EQ(Read("address.odbx", "Address",
                   [](HObject* root) {
                       return Each(root, {"Company", "Cards"}, {"Sign", "Name", "Yomi", "Address", "URL"});
                   }),
              "K1,Kaede Works,かえで,Chiyoda, Tokyo,https://kaede.example/;K2,Mori \"Forest\" Ltd.,もり,,;");
    EXPECT_EQ(Read("address.odbx", "Address", [](HObject* root) { return Each(root, {"Person", "Cards"}, {"LastName"}); }),
              "(none)") << "a company row makes no person";
}

TEST_F(AddressToDoLinkPages, ToDoItemsAreMadeFinishedAndRemoved)
{
    const std::string form = "?page=ToDoList";
    const auto made = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        Posted("page=ToDoList&Do=Entry&Name=Write+minutes&Category=Work&NoLimit=1", form),
        Posted("page=ToDoList&Do=Entry&Name=Book+room&Category=Work&NoLimit=1", form),
        Posted("page=ToDoList&Do=Entry&Name=Buy+paper&NoLimit=1", form),
        Get("ToDoList"),
    });
    ASSERT_EQ(made.size(), 5u);
    // The ids keep the order of the posts: 0 is "Write minutes", 1 is "Book room" and 2 is "Buy
    // paper". The requests below pick items by these positions.
    std::vector<std::string> ids;
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(made[i].error, "") << made[i].body;
        ids.push_back(Id(made[i]));
        ASSERT_FALSE(ids.back().empty()) << made[i].body;
    }
    EXPECT_TRUE(Shows(made[4], "Write minutes (Work)")) << made[4].body;
    const auto stored = [&] {
        return Personal("taro", [](HObject* personal) {
            return Each(personal, {"ToDo", "Elements"}, {"Name", "Finish"});
        });
    };
    EXPECT_EQ(stored(), "Book room,;Buy paper,;Write minutes,;");

    // hanako naming taro's items changes none of them.
    const auto other = Browse({Login("hanako", "hana-pw", "&page=QVIndex"),
                               Posted("page=ToDoList&Do=Delete&ID=" + ids[0] + "&ID=" + ids[1], form)});
    // Only the number of answers is checked here, not their error text; what counts is that the
    // store reads the same afterwards.
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(stored(), "Book room,;Buy paper,;Write minutes,;");

    // The order matters: items 0 and 2 are finished in one request by repeating ID, item 1 is
    // deleted, and then item 2 is taken back. Cancelling before finishing would leave "Buy paper"
    // finished.
    const auto done = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        Posted("page=ToDoList&Do=Finish&ID=" + ids[0] + "&ID=" + ids[2], form),
        Posted("page=ToDoList&Do=Delete&ID=" + ids[1], form),
        Posted("page=ToDoList&Do=CancelFinished&ID=" + ids[2], form),
        Get("ToDoList"),
    });
    ASSERT_EQ(done.size(), 5u);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(done[i].error, "") << done[i].body;
    // "Write minutes" keeps Finish 1, "Buy paper" is back to an empty value after the cancel, and
    // "Book room" is gone.
    EXPECT_EQ(stored(), "Buy paper,;Write minutes,1;");
    EXPECT_TRUE(Shows(done[4], "Buy paper")) << done[4].body;
    EXPECT_FALSE(Shows(done[4], "Book room")) << done[4].body;
}

TEST_F(AddressToDoLinkPages, LinksAreKeptInCategories)
{
    const std::string form = "?page=LinkList";
    // The category is made in a run of its own, because its id has to be known before the list of
    // link requests can be built.
    const auto category = Browse({Login("taro", "secret1", "&page=QVIndex"),
                                  Posted("page=LinkList&Do=AddCategory&Name=Work&Memo=daily", form)});
    ASSERT_EQ(category.size(), 2u);
    const std::string cid = Id(category[1]);
    ASSERT_FALSE(cid.empty()) << category[1].body;
    // CID=0 stands for a link outside the categories, and the second link names the category just
    // made.
    const auto links = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        Posted("page=LinkList&Do=AddLink&CID=0&Name=Search&URL=https%3A%2F%2Fsearch.example%2F", form),
        Posted("page=LinkList&Do=AddLink&CID=" + cid + "&Name=Wiki&URL=https%3A%2F%2Fwiki.example%2F", form),
        Posted("page=LinkList&Do=AddLink&CID=0&Name=Bad&URL=javascript%3Aalert(1)", form),
        Get("LinkList"),
    });
    ASSERT_EQ(links.size(), 5u);
    EXPECT_EQ(links[1].error, "") << links[1].body;
    EXPECT_EQ(links[2].error, "") << links[2].body;
    EXPECT_NE(links[3].error, "") << "a script URL is no link";
    EXPECT_TRUE(Shows(links[4], "<a href=\"https://wiki.example/\">Wiki</a>")) << links[4].body;
    // The nested list directly after the category's line shows that the link is placed inside the
    // category and not just somewhere on the page.
    EXPECT_TRUE(Shows(links[4], "<li>[" + cid + "] Work (daily)\n<ul>\n<li>")) << links[4].body;
    const std::string search = Id(links[1]);
    // Every plain link is in "Links", a category's ones too.
    const auto stored = [&] {
        return Personal("taro", [](HObject* personal) {
            return Each(personal, {"Bookmark", "Links"}, {"Name", "URL"}) + "|" +
                   Each(personal, {"Bookmark", "Categories"}, {"Name", "Memo"});
        });
    };
    // The refused "Bad" link is missing here, so the error answer also meant that nothing was
    // stored.
    EXPECT_EQ(stored(), "Search,https://search.example/;Wiki,https://wiki.example/;|Work,daily;");
    // hanako's links page lists none of them, and naming taro's link
    // removes nothing.
    const auto other = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), Get("LinkList"),
                               Posted("page=LinkList&Do=DeleteLink&LID=" + search, form)});
    ASSERT_EQ(other.size(), 3u);
    EXPECT_FALSE(Shows(other[1], "search.example")) << other[1].body;
    EXPECT_EQ(stored(), "Search,https://search.example/;Wiki,https://wiki.example/;|Work,daily;");

    // The request is the same as hanako's, now sent by the owner. It takes away only the one link;
    // the other link and the category stay.
    const auto removed = Browse({Login("taro", "secret1", "&page=QVIndex"),
                                 Posted("page=LinkList&Do=DeleteLink&LID=" + search, form)});
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[1].error, "") << removed[1].body;
    EXPECT_EQ(stored(), "Wiki,https://wiki.example/;|Work,daily;");
}

TEST_F(AddressToDoLinkPages, WhatsNewShowsAMessageUntilItIsReadAndNewsAreSubscribed)
{
    // UID names the receiver, so the message goes to hanako while taro is the one logged in.
    const auto sent = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        Posted("page=MessageWrite&Do=Send&Subject=Picnic+plans&Data=Sunday&UID=" + m_ids["hanako"], "?page=MessageWrite"),
    });
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].error, "") << sent[1].body;
    const auto news = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), Get("WhatsNew")});
    ASSERT_EQ(news.size(), 2u);
    EXPECT_EQ(news[1].error, "") << news[1].body;
    // Captures the rest of the link's query, from after "page=MessageView&amp;" to the closing
    // quote, and only for the link whose text is the subject. It is still escaped as HTML, so the
    // "&amp;" inside it are turned into "&" before it is requested.
    const std::string link = Match(news[1].body, "href=\"qv.cgi\\?page=MessageView&amp;([^\"]+)\">Picnic plans<");
    ASSERT_FALSE(link.empty()) << news[1].body;
    // Reads hanako's notifications afresh at each call; Read is 0 until she has opened the
    // message.
    const auto active = [&] {
        return Personal("hanako", [](HObject* personal) {
            return Each(personal, {"PrivateAlert", "Alerts"}, {"AppName", "Subject", "Read"});
        });
    };
    // The list keeps her message notifications equal to what it shows.
    EXPECT_EQ(active(), "Message,Picnic plans,0;");
    // The number in brackets is the notification's id in hanako's list, used below first by taro
    // and then by hanako herself.
    const std::string alert = Match(news[1].body, "<li>\\[(\\d+)\\] Message: Picnic plans");
    ASSERT_FALSE(alert.empty()) << news[1].body;
    // taro has no such notification to remove.
    const auto taro = Browse({Login("taro", "secret1", "&page=QVIndex"),
                              Posted("page=WhatsNew&Do=Delete&ID=" + alert, "?page=WhatsNew")});
    ASSERT_EQ(taro.size(), 2u);
    EXPECT_FALSE(Shows(taro[1], "Picnic plans")) << taro[1].body;
    EXPECT_EQ(active(), "Message,Picnic plans,0;");

    // Once she has read the message the list shows it read; its
    // notification follows, and stays while the list shows the message.
    const auto read = Browse({Login("hanako", "hana-pw", "&page=QVIndex"),
                              Get("MessageView&" + std::regex_replace(link, std::regex("&amp;"), "&")),
                              Get("WhatsNew"),
                              Posted("page=WhatsNew&Do=Delete&App=Message&ID=" + alert, "?page=WhatsNew")});
    // The steps build on each other: the view marks the message read, the list then shows that,
    // and only after it comes the request to delete the notification.
    ASSERT_EQ(read.size(), 4u);
    EXPECT_TRUE(Shows(read[1], "Picnic plans")) << read[1].body;
    EXPECT_EQ(read[2].error, "") << read[2].body;
    EXPECT_TRUE(Shows(read[2], ">Picnic plans</a> (taro san) read 1")) << read[2].body;
    EXPECT_EQ(read[3].error, "") << read[3].body;
    // Read has gone from 0 to 1, and the entry is still there although the delete request was
    // answered without an error.
    EXPECT_EQ(active(), "Message,Picnic plans,1;");

    // News is sent twice in one request, one value for each subject, and both are expected in the
    // store.
    const auto subscribed = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        Posted("page=NewsList&Do=Subscribe&News=economy&News=sports", "?page=NewsList"),
        Get("NewsList"),
    });
    ASSERT_EQ(subscribed.size(), 3u);
    EXPECT_EQ(subscribed[1].error, "") << subscribed[1].body;
    EXPECT_EQ(subscribed[2].status, 200);
    // The subscriptions are a vector of values and not a collection of objects, so Each cannot
    // read them. Nothing is sorted here, and the expected text follows the order in which the
    // values were posted.
    EXPECT_EQ(Personal("taro",
                       [](HObject* personal) {
                           HObject* biz = personal->GetObject("Biz");
                           HVector* list = InterfaceOf<HVector>(biz ? biz->GetObject("SubscribeNews") : nullptr);
                           std::string text;
                           // Without a "Biz" object or a list the count is 0 and the text stays
                           // empty, so the comparison fails plainly instead of the child crashing
                           // on a null pointer.
                           for (int32_t i = 0, n = list ? list->GetCount() : 0; i < n; ++i)
                               text += std::string(list->GetAt(i)->GetString()) + ";";
                           return text;
                       }),
              "economy;sports;");
}

} // namespace
} // namespace browser_tests
