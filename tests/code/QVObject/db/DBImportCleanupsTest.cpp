// The record clean-ups of an imported database on a real store: only the
// values meant go, and afterwards every field, composite and creator index
// lists exactly the records with what they now hold. Emptying a database
// hands its field folders of stored files to the removals after the commit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "DBIndexUpkeepTestSupport.h"
#include "QVObject/db/records/DBBulkRecords.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/editors/DBTypedEditor.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "objects/model/HContainerList.h"

namespace {

namespace fs = std::filesystem;

// Builds on the fixture's model, the expected content of each record. A test changes the model to
// match what a clean-up should have done, and ExpectIndexes then compares the indexes with it.
class DBImportCleanupsTest : public DBIndexUpkeepTest {
protected:
    // The pending removals outlive a single test, so they are emptied here; otherwise folders
    // queued by one test would show up in the next.
    void TearDown() override
    {
        GetPendingDatabaseRemovals() = PendingDatabaseRemovals();
        DBIndexUpkeepTest::TearDown();
    }
    // The sorted title field, or the amount field, takes another type: its
    // indexes stay those of the fixture.
    void Retype(uint32_t fid, const char* type) { Field(fid)->SetProperty("Type", type); }
    // A later edit moves each record from the key its indexes hold: an
    // entry left under the removed value would stay behind as a second one.
    void EditAmounts(const std::vector<uint32_t>& ids)
    {
        // Amounts fall from 500, so each record gets its own new key, outside the values the tests
        // insert: three records would get 500, 499 and 498.
        int32_t next = 500;
        for (uint32_t id : ids) {
            const HValue changed = HValue().SetInt(next--);
            Edit(id, nullptr, &changed);
        }
        ExpectIndexes();
    }
    // A field that was never set and one that holds an empty value both count as having none.
    static bool HasValue(HObject* record, uint32_t fid)
    {
        const HValue* value = InterfaceOf<HRecord>(record)->GetValue(fid);
        return value && !value->IsEmpty();
    }
};

TEST_F(DBImportCleanupsTest, OnlyURLValuesWithAnAllowedSchemeStay)
{
    Retype(title, "URL");
    struct Case {
        const char* url;
        bool kept;
    };
    // The scheme is judged without regard to case, leading white space or a tab inside it. Text
    // without a scheme, such as a relative path, stays, while "ftp" and "file" go.
    const Case cases[] = {
        {"javascript:alert(1)", false},
        {"JaVaScRiPt:alert(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"   javascript:alert(1)", false},
        {"\t\njavascript:alert(1)", false},
        {"java\tscript:alert(1)", false},
        {"vbscript:msgbox", false},
        {"http://example.com/", true},
        {"HTTPS://example.com/a?b=c", true},
        {"mailto:ann@example.com", true},
        {"ftp://ftp.example.com/", false},
        {"file:///srv/share/a.txt", false},
        {"relative/page.html", true},
    };
    std::map<uint32_t, const Case*> byRecord;
    for (const Case& one : cases) {
        byRecord[Insert(owner, TextValue(one.url), HValue().SetInt(1))] = &one;
        // An allowed value of another creator follows each case, so entries that must stay lie
        // between those that go. These records are not in byRecord; the model checks them.
        Insert(second, TextValue("https://example.com/"), HValue().SetInt(2));
    }
    RemoveUnsafeURLValues(Inner());
    for (const auto& [id, one] : byRecord) {
        EXPECT_EQ(HasValue(Record(id), title), one->kept) << one->url;
        // The model has to lose the value before ExpectIndexes runs, as it would otherwise expect
        // an entry under the removed URL.
        if (!one->kept)
            model[id].title = HValue();
    }
    ExpectIndexes();
    EXPECT_EQ(IsFieldIndexComplete(Inner(), Field(title)), 1);
}

TEST_F(DBImportCleanupsTest, CountButtonsLoseTheirCountsAndTheirUsersWithEveryIndexInStep)
{
    Retype(amount, "CountButton");
    std::vector<uint32_t> ids;
    for (int i = 0; i < 8; ++i) {
        ids.push_back(Insert(i % 2 ? owner : second, TextValue(("t" + std::to_string(i)).c_str()),
                             HValue().SetInt(i)));
        // Gives each button a user as well as a count, because the two are stored apart: the count
        // as a field value, the users as an object named after the field id.
        GetCountButtonUsers(Record(ids.back()), amount)->Add(HValue().SetInt(static_cast<int32_t>(owner->GetID())));
    }
    ClearCountButtonValues(did);
    for (uint32_t id : ids) {
        EXPECT_FALSE(HasValue(Record(id), amount));
        EXPECT_EQ(Record(id)->GetObject(("CountButtonUsers_" + std::to_string(amount)).c_str()), nullptr);
        EXPECT_TRUE(HasValue(Record(id), title)) << "other fields stay";
        model[id].amount = HValue();
    }
    ExpectIndexes();
    EditAmounts(ids);
}

TEST_F(DBImportCleanupsTest, AppLinkValuesGoWithEveryIndexInStep)
{
    // Both types run on the same database, so the second pass starts with the seven records of the
    // first, whose amounts EditAmounts has set to 500 down to 494.
    for (const char* type : {"AppAddress", "AppFile"}) {
        Retype(amount, type);
        std::vector<uint32_t> ids;
        for (int i = 0; i < 7; ++i)
            ids.push_back(Insert(i % 3 ? owner : member, TextValue("t"), HValue().SetInt(100 + i)));
        ClearAppLinkValues(Inner());
        // Goes over the whole model, not only the ids of this pass, since the clean-up also clears
        // the records left from the pass before.
        for (auto& [id, row] : model) {
            EXPECT_FALSE(HasValue(Record(id), amount)) << type;
            row.amount = HValue();
        }
        ExpectIndexes();
        EditAmounts(ids);
    }
}

TEST_F(DBImportCleanupsTest, SimpleRepliesLeaveEveryCommentWhichOtherwiseStays)
{
    std::vector<uint32_t> comments;
    for (int i = 0; i < 5; ++i) {
        HObject* record = Record(Insert(owner, TextValue("t"), HValue().SetInt(i)));
        auto* list = dynamic_cast<HContainerList*>(GetChildObject(record, "Comments", IFACE_COLLECTION, "List"));
        // Two comments per record, ten in all, show that the clean-up does not stop at the first
        // comment of a record.
        for (int c = 0; c < 2; ++c) {
            HObject* comment = Store()->CreateObject("Object");
            ASSERT_EQ(list->Add(comment), 1);
            comment->SetProperty("Comment", "fine");
            GetChildObject(comment, "SimpleReplyUsers", IFACE_VECTOR, "Items");
            GetChildObject(comment, "SimpleReplyValues", IFACE_RECORD, "Record");
            comments.push_back(comment->GetID());
        }
    }
    ClearSimpleReplies(Inner());
    for (uint32_t id : comments) {
        HObject* comment = ByID(id);
        EXPECT_EQ(comment->GetObject("SimpleReplyUsers"), nullptr);
        EXPECT_EQ(comment->GetObject("SimpleReplyValues"), nullptr);
        EXPECT_STREQ(comment->GetProperty("Comment")->GetString(), "fine");
    }
}

TEST_F(DBImportCleanupsTest, EmptyingTheDatabaseQueuesItsFieldFoldersOfStoredFiles)
{
    system.fileDirectory = scratch / "files";
    HBasicString<> path;
    const std::string files = GetDatabaseRecordFilesPath(path, did);
    // Only "12" and "7" are field folders, as their names are digits throughout; "notes" and "3a"
    // must be left alone.
    for (const char* folder : {"12", "7", "notes", "3a"})
        fs::create_directories(files + "/" + folder);
    std::ofstream(files + "/45") << "a file, not a folder";
    // A numeric name is not enough: "45" is a plain file and "99" a link to a folder, and neither
    // may be queued.
    fs::create_directory_symlink(scratch / "files", files + "/99");
    Insert(owner, TextValue("t"), HValue().SetInt(1));
    RemoveAllRecords(did, true);
    // A set makes the comparison independent of the order in which the directory is read.
    std::set<std::string> queued;
    for (const HBasicString<>& folder : GetPendingDatabaseRemovals().folders)
        queued.insert(folder.GetText());
    EXPECT_EQ(queued, (std::set<std::string>{files + "/12", files + "/7"}));
    EXPECT_TRUE(fs::exists(files + "/12")) << "nothing goes before the commit";
}

TEST_F(DBImportCleanupsTest, ADatabaseWithoutStoredFilesQueuesNothing)
{
    // The directory is set but nothing is created in it, so the call has to cope with a path that
    // does not exist.
    system.fileDirectory = scratch / "files";
    RemoveAllRecords(did, true);
    EXPECT_TRUE(GetPendingDatabaseRemovals().folders.empty());
}

} // namespace
