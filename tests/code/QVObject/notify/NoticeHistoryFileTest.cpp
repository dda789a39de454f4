// The notice-history entry of a cabinet file over real main and cabinet
// stores: a new file, a file changed by someone else, the user's own save,
// a reading since, the trash, a folder he does not follow and a file he may
// not read.
#include <gtest/gtest.h>

#include <string>

#include "../cabinet/CabinetTestSupport.h"
#include "QVObject/notify/HNoticeHistory.h"
#include "QVObject/notify/HistoryLogic.h"
#include "ThrownCode.h"

namespace {

class NoticeHistoryFileTest : public CabinetTest {
protected:
    void SetUp() override
    {
        CabinetTest::SetUp();
        RegisterNoticeHistoryClasses();
        folder = NewFolder("共有");
        As(second);
        HCabinetLogic::SubscribeFolder(folder->GetID(), true, false);
        As(owner);
    }

    HTarget* Stored(const char* subject, const char* fileName)
    {
        HTarget* file = NewFile(folder, subject, fileName);
        file->SetProperty("Creator", "Owner");
        file->SetProperty("UID", owner->GetID());
        file->SetProperty("CTime", HValue().SetTimeStamp(system.requestTime - 7200));
        return file;
    }
    static void Modified(HTarget* file, HTarget* by, int32_t time)
    {
        file->SetProperty("MTime", HValue().SetTimeStamp(time));
        file->SetProperty("MID", by->GetID());
        file->SetProperty("Modifier", by->GetProperty("Name")->GetString());
    }
    HObject* Record(HTarget* file) { return HHistoryLogic::AddNoticeHistory("File", file->GetID(), 4, 5, HValue()); }
    static std::string Text(HObject* entry, const char* name) { return entry->GetProperty(name)->GetString(); }

    HSharedFolder* folder = nullptr;
};

TEST_F(NoticeHistoryFileTest, ANewFileAndAFileChangedBySomeoneElse)
{
    HTarget* fresh = Stored("", "見積.xlsx");
    HTarget* changed = Stored("議事録", "a.txt");
    Modified(changed, admin, system.requestTime - 60);
    As(second);
    HObject* entry = Record(fresh);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetProperty("HistoryOperation")->GetInt(), 0);
    EXPECT_EQ(Text(entry, "HistorySubject"), "見積.xlsx") << "the file name without a subject";
    EXPECT_EQ(Text(entry, "HistoryModifier"), "Owner");
    EXPECT_EQ(entry->GetProperty("HistoryMID")->GetDWord(), 0u);
    EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), system.requestTime - 7200);
    EXPECT_EQ(entry->GetProperty("HistoryAID1")->GetDWord(), 4u);
    EXPECT_EQ(entry->GetProperty("HistoryAID2")->GetDWord(), 5u);

    entry = Record(changed);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetProperty("HistoryOperation")->GetInt(), 1);
    EXPECT_EQ(Text(entry, "HistorySubject"), "議事録");
    EXPECT_EQ(Text(entry, "HistoryModifier"), "Admin");
    EXPECT_EQ(entry->GetProperty("HistoryMID")->GetDWord(), admin->GetID());
    EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), system.requestTime - 60);
}

TEST_F(NoticeHistoryFileTest, NothingIsRecordedWithoutSomethingNewToSee)
{
    HTarget* file = Stored("報告書", "a.txt");
    As(second);
    HCabinetLogic::UpdateAccessTime(file->GetID());
    EXPECT_EQ(Record(file), nullptr) << "read since it was made";
    Modified(file, second, system.requestTime);
    EXPECT_EQ(Record(file), nullptr) << "his own save";
    Modified(file, admin, system.requestTime);
    EXPECT_EQ(Record(file), nullptr) << "read in the second of the change";
    Modified(file, admin, system.requestTime + 1);
    EXPECT_NE(Record(file), nullptr);

    As(member);
    EXPECT_EQ(Record(file), nullptr) << "he does not follow the folder";
    As(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { Record(file); }), 10102);
}

TEST_F(NoticeHistoryFileTest, AFileInTheTrashOrNotReadableIsNotRecorded)
{
    HTarget* trashed = Stored("古い", "a.txt");
    GetRelationObject(HCabinetLogic::GetRoot(), "Trush", RELATION_LIST, "Folder", "Relation");
    ASSERT_EQ(HCabinetLogic::GetRoot()->ChangeListMember("Trush", RELATION_LIST, nullptr, trashed, true), 1);
    As(second);
    EXPECT_EQ(Record(trashed), nullptr);

    // A follower whose reading right was taken away learns nothing of it.
    HTarget* closed = Stored("人事", "a.txt");
    EXPECT_NE(Record(closed), nullptr);
    Grant(folder, {{owner, 100}});
    EXPECT_EQ(Record(closed), nullptr);
}

} // namespace
