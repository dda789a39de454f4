// The shared links through whole requests: who may change them, the link
// values with their URL check, the column order of the link table, and the
// CSV import of files written by Python's csv module, whole rows only.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "system/DataSystemFixture.h"
// The script path is joined from adjacent string literals, so QV_SOURCE_ROOT has to be a literal
// too. The macro stands ahead of the next include so that the header's code can see it.
#define QV_PYTHON_CSV_WRITER QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/write_schedule_csv.py"
#include "common/PythonCsvFile.h"
#include "QV/system/settings/HSystemLogic.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"

namespace {

// A form's values, held so that a test can pass them around.
struct Form {
    // Held by pointer, so a Form can be moved but not copied.
    std::unique_ptr<HProperties> values = std::make_unique<HProperties>();
    // Lets a Form stand where a call wants const HProperties&. The reference lives as long as the
    // Form, so a temporary Values(...) written inside a call lasts until that call has returned.
    operator const HProperties&() const { return *values; }
};

Form Values(std::initializer_list<std::pair<const char*, const char*>> values)
{
    Form form;
    for (const auto& [name, value] : values)
        form.values->Add(name)->GetValue().SetString(value);
    return form;
}

// An empty property reads as "-" and a stored empty string as nothing, so a line shows whether a
// value was left out or set to "". The object must not be null.
const char* Text(HObject* object, const char* name)
{
    const HValue* value = object->GetProperty(name);
    return value->GetTag() == HValue::kEmpty ? "-" : value->GetString();
}

// Each Run is a request of its own, and Links() opens the store again afterwards, so the tests
// compare what a request left in the store and not what it held in memory.
class SharedLinks : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        MakeMainStore({}, {"taro"});
    }

    // Gives 0 when the body runs through, otherwise the code of the server error it threw. The
    // defaults describe the one caller who may change links: a logged-in administrator posting a
    // form.
    int Run(const std::function<void()>& body, bool admin = true, bool loggedIn = true, bool formPost = true)
    {
        return RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
            // Reopening and the three flags come before the body, because the HSystemLogic calls
            // in it depend on them.
            system.ReopenMainStoreForWriting();
            system.admin = admin;
            system.formPost = formPost;
            if (loggedIn)
                system.LogIn(userIDs["taro"]);
            body();
        });
    }
    uint32_t AddLink(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        // The id comes out of the request through the notes, as Run answers only a code. Old notes
        // have to go first, or stoul would read the number at their start instead of the new id.
        std::remove((scratch / "notes").c_str());
        EXPECT_EQ(Run([&] { Note(std::to_string(HSystemLogic::AddLink(Values(values)))); }), 0);
        const std::string id = Notes();
        // A refused addition writes no note and gives 0, after the expectation above has already
        // failed.
        return id.empty() ? 0 : static_cast<uint32_t>(std::stoul(id));
    }
    // The links, one line each: Type, Name, URL, Memo.
    std::string Links()
    {
        return ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            HObject* bookmark = store.GetObject("Bookmark");
            // Before the first link there may be no bookmark object or no collection. Both cases
            // end in a null iterator and an empty text.
            auto* links = InterfaceOf<HCollection>(bookmark ? bookmark->GetObject("Links") : nullptr);
            std::string text;
            for (HIterator* it = links ? links->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* link = it->GetNext();
                // Memo is the one name here that begins with M, so it closes the line and the
                // others are followed by a bar. A memo with a line break therefore covers two
                // lines of the text.
                for (const char* name : {"Type", "Name", "URL", "Memo"})
                    text += std::string(Text(link, name)) + (name[0] == 'M' ? "\n" : "|");
            }
            return text;
        });
    }
    // A CSV file written by Python's csv module.
    std::string WriteCsv(const std::vector<std::vector<std::string>>& rows, const char* encoding)
    {
        const std::string path = scratch / "links.csv";
        EXPECT_TRUE(WritePythonCsvRows(rows, path, encoding));
        return path;
    }
};

} // namespace

TEST_F(SharedLinks, OnlyTheAdministratorChangesThemFromAPostedForm)
{
    // A real link is needed, since an unknown id would answer 501 and hide the refusal under test.
    const uint32_t id = AddLink({{"Name", "Portal"}, {"URL", "https://p.example/"}});
    const std::string path = WriteCsv({{"New", "https://n.example/", ""}}, "utf-8");
    const std::function<void()> changes[] = {
        [] { HSystemLogic::AddLink(Values({{"Name", "x"}, {"URL", "/x"}})); },
        [=] { HSystemLogic::ModifyLink(id, Values({{"Name", "x"}, {"URL", "/x"}})); },
        [] { HSystemLogic::AddBookmarkLink(); },
        [&] { HSystemLogic::ImportLinkCSV(path.c_str(), "", false); },
    };
    const std::string before = Links();
    // The codes tell the reasons apart: 10102 without a login, 10104 for a user who is no
    // administrator, 14011 for an administrator without a posted form.
    const struct {
        bool admin, loggedIn, formPost;
        int code;
    } refusals[] = {{false, false, true, 10102}, {false, true, true, 10104}, {true, true, false, 14011}};
    for (const auto& refusal : refusals) {
        for (size_t i = 0; i < std::size(changes); ++i) {
            EXPECT_EQ(Run(changes[i], refusal.admin, refusal.loggedIn, refusal.formPost), refusal.code) << i;
            // Compared after every single call, so a change that writes before it is refused is
            // named by its index.
            EXPECT_EQ(Links(), before) << i;
        }
    }
    // Reading needs a login but no administrator: the same call gives 0 for taro and 10102 for a
    // guest.
    EXPECT_EQ(Run([] { HSystemLogic::GetSortBookmark(2); }, false, true), 0) << "any user reads them";
    EXPECT_EQ(Run([] { HSystemLogic::GetSortBookmark(2); }, false, false), 10102);
}

TEST_F(SharedLinks, LinkValuesAreCheckedBeforeTheyAreStored)
{
    // The blanks around the URL are gone in the stored value.
    const uint32_t id = AddLink({{"Name", "Portal"}, {"URL", "  https://p.example/ "}, {"Memo", "m"}});
    // The type is matched whatever its case and stored as "Separator". Name and URL are dropped,
    // which is why the javascript address causes no refusal here.
    AddLink({{"LinkType", "separator"}, {"Name", "ignored"}, {"URL", "javascript:x"}});
    EXPECT_EQ(Links(), "-|Portal|https://p.example/|m\nSeparator|-|-|-\n");
    // Code 14005 is for the scheme, also in capitals behind a control character. Code 10204 is for
    // text that is not UTF-8: C3 must be followed by a continuation byte, which 28 is not, and FF
    // never occurs in UTF-8.
    const struct {
        const char* name;
        const char* url;
        int code;
    } refusals[] = {
        {"x", "javascript:alert(1)", 14005},
        {"x", "\x01JAVASCRIPT:alert(1)", 14005},
        {"x", "notes://server/db", 14005},
        {"\xc3\x28", "/x", 10204},
        {"x", "/\xff", 10204},
    };
    for (const auto& refusal : refusals) {
        EXPECT_EQ(Run([&] { HSystemLogic::AddLink(Values({{"Name", refusal.name}, {"URL", refusal.url}})); }),
                  refusal.code)
            << refusal.url;
        // Changing a link goes through the same checks as adding one, so each bad value is tried
        // both ways.
        EXPECT_EQ(Run([&] { HSystemLogic::ModifyLink(id, Values({{"Name", refusal.name}, {"URL", refusal.url}})); }),
                  refusal.code)
            << refusal.url;
    }
    // The values are good here, so 501 comes from the unknown id alone.
    EXPECT_EQ(Run([] { HSystemLogic::ModifyLink(77777, Values({{"Name", "x"}, {"URL", "/x"}})); }), 501);
    EXPECT_EQ(Links(), "-|Portal|https://p.example/|m\nSeparator|-|-|-\n");
    // A memo given as "" replaces the old "m" by an empty string. The line then ends right after
    // the bar instead of showing "-".
    EXPECT_EQ(Run([=] { HSystemLogic::ModifyLink(id, Values({{"Name", "P"}, {"URL", "mailto:a@b"}, {"Memo", ""}})); }), 0);
    EXPECT_EQ(Links(), "-|P|mailto:a@b|\nSeparator|-|-|-\n");
}

TEST_F(SharedLinks, TheTableIsFilledColumnByColumn)
{
    std::vector<uint32_t> ids;
    // Separators go in after the third and sixth link, but their ids are not kept. The expected
    // orders thus also show that separators are left out of the table.
    for (int i = 1; i <= 7; ++i) {
        ids.push_back(AddLink({{"Name", "link"}, {"URL", "/l"}}));
        if (i % 3 == 0)
            AddLink({{"LinkType", "Separator"}});
    }
    // Seven links in three columns make columns of 3, 2 and 2: 1 2 3, then 4 5, then 6 7. Read row
    // by row that is 1 4 6, 2 5 7, 3. With two columns the lengths are 4 and 3. One column, or as
    // many columns as links or more, keeps the plain order.
    const struct {
        int columns;
        std::vector<int> order; // link numbers, 1 for the first
    } cases[] = {
        {3, {1, 4, 6, 2, 5, 7, 3}},
        {2, {1, 5, 2, 6, 3, 7, 4}},
        {1, {1, 2, 3, 4, 5, 6, 7}},
        {7, {1, 2, 3, 4, 5, 6, 7}},
        {10, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        std::remove((scratch / "notes").c_str());
        // Runs as a plain user, since reading needs no administrator.
        EXPECT_EQ(Run([&] {
                      auto* vector = InterfaceOf<HVector>(HSystemLogic::GetSortBookmark(c.columns));
                      for (HVectorIterator* it = vector->GetIterator(); it->HasNext();)
                          Note(std::to_string(it->GetNext()->GetInt()));
                  }, false),
                  0);
        std::string expected;
        for (int number : c.order)
            expected += std::to_string(ids[number - 1]) + "\n";
        EXPECT_EQ(Notes(), expected) << c.columns << " columns";
    }
    // Zero columns is refused as a bad value.
    EXPECT_EQ(Run([] { HSystemLogic::GetSortBookmark(0); }), 10204);
}

TEST_F(SharedLinks, CsvRowsUpdateOrAddWholeLinks)
{
    // The first data row meets this link by name and URL, so its memo "old" must be replaced and
    // no second link added.
    AddLink({{"Name", "社内ポータル"}, {"URL", "https://p.example/"}, {"Memo", "old"}});
    // The store is not reset between the encodings, so the second pass works on the links the
    // first one left.
    for (const char* encoding : {"utf-8", "cp932"}) {
        SCOPED_TRACE(encoding);
        // Rows count from 1 with the header included, and a quoted line break does not start a new
        // row. The blank name is therefore row 4, the empty URL 5, the javascript address 6 and
        // the short row 7.
        const std::string path = WriteCsv(
            {
                {"Name", "URL", "Memo"},
                {"社内ポータル", " https://p.example/ ", "新しい, \"メモ\"\n二行目"},
                {"社内ポータル", "https://q.example/", ""},
                {"  ", "https://r.example/", ""},
                {"空のURL", "", ""},
                {"危険", "javascript:alert(1)", ""},
                {"only a name"},
                {"相対", "page.html", "x"},
            },
            encoding);
        std::remove((scratch / "notes").c_str());
        // Bad rows do not fail the request. It ends with 0, hands the failures back as a list and
        // still stores the good rows.
        EXPECT_EQ(Run([&] {
                      for (const HCsvRowFailure& failure :
                           HSystemLogic::ImportLinkCSV(path.c_str(), std::string(encoding) == "cp932" ? "Shift_JIS" : "", true))
                          Note(std::to_string(failure.row) + " " + std::to_string(failure.code));
                  }),
                  0);
        EXPECT_EQ(Notes(), "4 10204\n5 10204\n6 14005\n7 10204\n");
    }
    // The second run finds every link of the first by name and URL.
    EXPECT_EQ(Links(), "-|社内ポータル|https://p.example/|新しい, \"メモ\"\n二行目\n"
                       "-|社内ポータル|https://q.example/|\n"
                       "-|相対|page.html|x\n");
}
