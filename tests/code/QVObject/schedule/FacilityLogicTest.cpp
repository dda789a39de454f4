// Facilities and facility groups against a real "Calendar" store: fields,
// the group link seen from both sides, the image entry and the file actions
// queued for after the commit, removal, the CSV rows (files written by
// Python's csv module) and the administrator-only rule.
#include "QVObject/schedule/FacilityLogic.h"

#include <fstream>

#include "ScheduleAccessFixture.h"
#include "common/PythonCsvFile.h"
#include "objects/model/ObjectLookup.h"

namespace {

// A JPEG whose Exif data gives orientation 6 (big-endian TIFF, one entry).
constexpr char kRotatedJpegBytes[] = "\xFF\xD8\xFF\xE1\x00\x22"
                                     "Exif\0\0"
                                     "MM\x00\x2A\x00\x00\x00\x08"
                                     "\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                                     "\x00\x00\x00\x00"
                                     "\xFF\xD9";
// The length is passed explicitly because the bytes contain zeros: built from the pointer alone,
// the string would end at the first one. The -1 drops the literal's terminator, which leaves 40
// bytes, the size the first test expects.
const std::string kRotatedJpeg(kRotatedJpegBytes, sizeof kRotatedJpegBytes - 1);

// Fixture that works as the administrator and looks at the stored objects directly, so a test
// checks what a call left in the store and not just what it returned.
class Facilities : public ScheduleAccess {
protected:
    // The base set-up runs first because the group list is looked up in the store. Alice then acts
    // as administrator, so calls made directly in a test pass the rights check.
    void SetUp() override
    {
        ScheduleAccess::SetUp();
        facilityGroups = List("FacilityGroups");
        As(alice, true);
    }

    // Writes the bytes to a fresh file in the scratch directory and describes it as an uploaded
    // image. The numbered path (upload1, upload2, ...) keeps two uploads of one test apart even
    // under the same display name. The stream is a temporary, so the file is closed and complete
    // before the size is filled in.
    HFacilityImage Upload(const char* name, const std::string& bytes)
    {
        HFacilityImage image;
        image.fileName = name;
        image.path = scratch / ("upload" + std::to_string(++m_uploads));
        std::ofstream(image.path, std::ios::binary) << bytes;
        image.size = static_cast<int32_t>(bytes.size());
        return image;
    }
    // Null when the id is not in the list, since a dynamic_cast of a null pointer stays null; the
    // removal tests depend on that.
    HTarget* Facility(uint32_t id) { return dynamic_cast<HTarget*>(facilities->GetByID(id)); }
    HTarget* Group(uint32_t id) { return dynamic_cast<HTarget*>(facilityGroups->GetByID(id)); }
    static std::string Text(HObject* object, const char* name) { return object->GetProperty(name)->GetString(); }
    static HCollection* Files(HObject* facility) { return InterfaceOf<HCollection>(facility->GetObject("Files")); }
    // The id of the facility's group, 0 without one.
    static uint32_t GroupOf(HTarget* facility)
    {
        // This is the facility's side of the link; GroupLists reads the group's side. The tests
        // compare both, since a change could update one and leave the other behind.
        HObject* group = facility->GetRelation("Group", RELATION_LIST_LINK, nullptr);
        return group ? group->GetID() : 0;
    }
    // A group without a member collection counts as not listing the facility.
    static bool GroupLists(HTarget* group, uint32_t facilityId)
    {
        auto* members = InterfaceOf<HCollection>(group->GetRelation("Facilities", RELATION_LIST, nullptr));
        return members && members->ContainsID(facilityId);
    }
    // Where the image is expected to end up: the file is named after the entry's id, not after the
    // uploaded name. Entry 57 would give "/nonexistent/Facility/57". The tests only compare this
    // path as text.
    std::string ImagePath(HObject* entry) { return "/nonexistent/Facility/" + std::to_string(entry->GetID()); }

    // Set by SetUp for each test, once the base fixture has its store.
    HContainerList* facilityGroups = nullptr;

private:
    int m_uploads = 0;
};

// Follows one facility with a group and an image through the properties, both ends of the group
// link, the file entry and the queued move.
TEST_F(Facilities, AddStoresFieldsGroupAndImage)
{
    const uint32_t rooms = AddFacilityGroup("会議室");
    const HFacilityImage image = Upload("room.jpg", kRotatedJpeg);
    const uint32_t id = AddFacility("第1会議室", "10名", rooms, &image);
    HTarget* facility = Facility(id);
    ASSERT_NE(facility, nullptr);
    EXPECT_STREQ(facility->ClassName(), "Record");
    EXPECT_EQ(Text(facility, "Name"), "第1会議室");
    EXPECT_EQ(Text(facility, "Memo"), "10名");
    // A new facility takes the time of the request as its version; ImportRows relies on this to
    // tell an untouched version from a rewritten one.
    EXPECT_EQ(facility->GetProperty("Version")->GetTimeStamp(), system.requestTime);
    EXPECT_EQ(GroupOf(facility), rooms);
    EXPECT_TRUE(GroupLists(Group(rooms), id));

    // An assertion, not an expectation, because the head entry is used right below.
    ASSERT_EQ(Files(facility)->GetCount(), 1);
    HObject* entry = Files(facility)->GetHead();
    EXPECT_EQ(Text(entry, "FileName"), "room.jpg");
    EXPECT_EQ(entry->GetProperty("Size")->GetInt(), 40);
    EXPECT_EQ(entry->GetProperty("TimeStamp")->GetTimeStamp(), system.requestTime);
    // The value comes out of the Exif data in the uploaded bytes; nothing in the image description
    // passed to AddFacility carries it.
    EXPECT_EQ(entry->GetProperty("ExifOrientation")->GetInt(), 6);
    // Comparing the whole list also proves that nothing else was queued.
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"move " + image.path + " -> " + ImagePath(entry)});
    EXPECT_TRUE(store.Commit(0));
}

// The content has no Exif data, so the property has to stay empty. A stored 0 would be a value and
// would fail here.
TEST_F(Facilities, ImageWithoutOrientationHasNoOrientationValue)
{
    const HFacilityImage image = Upload("car.png", "\x89PNG\r\n\x1A\n");
    HObject* entry = Files(Facility(AddFacility("Car", "", 0, &image)))->GetHead();
    EXPECT_TRUE(entry->GetProperty("ExifOrientation")->IsEmpty());
}

// Covers the three ways to treat the image: no upload and false keeps it, an upload replaces it,
// and no upload with true deletes it.
TEST_F(Facilities, ModifyKeepsReplacesOrDeletesTheImage)
{
    const HFacilityImage first = Upload("a.jpg", kRotatedJpeg);
    const uint32_t id = AddFacility("Room", "", 0, &first);
    HObject* entry = Files(Facility(id))->GetHead();
    // The path is built now because the replacement below puts another entry in this one's place.
    // Clearing the actions afterwards leaves only those of the next step to compare.
    const std::string firstPath = ImagePath(entry);
    system.actions.actions.clear();

    ASSERT_EQ(ModifyFacility(id, "Room A", "memo", 0, nullptr, false), 1);
    EXPECT_EQ(Text(Facility(id), "Name"), "Room A");
    EXPECT_EQ(Files(Facility(id))->GetCount(), 1);
    // Keeping the image must not touch its file, even though name and memo change.
    EXPECT_TRUE(system.actions.actions.empty());

    const HFacilityImage second = Upload("b.jpg", "jpeg");
    ASSERT_EQ(ModifyFacility(id, "Room A", "memo", 0, &second, false), 1);
    // Still one entry: the new image takes the place of the old one and is not added beside it.
    ASSERT_EQ(Files(Facility(id))->GetCount(), 1);
    HObject* replaced = Files(Facility(id))->GetHead();
    EXPECT_EQ(Text(replaced, "FileName"), "b.jpg");
    // The order counts too: the old file's removal is queued before the new file's move. The new
    // path uses the id of the new entry.
    EXPECT_EQ(system.actions.actions,
              (std::vector<std::string>{"remove " + firstPath, "move " + second.path + " -> " + ImagePath(replaced)}));
    const std::string secondPath = ImagePath(replaced);
    system.actions.actions.clear();

    ASSERT_EQ(ModifyFacility(id, "Room A", "memo", 0, nullptr, true), 1);
    // Deleting the image empties the collection but leaves it in place, so callers can still count
    // it.
    ASSERT_NE(Files(Facility(id)), nullptr);
    EXPECT_EQ(Files(Facility(id))->GetCount(), 0);
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"remove " + secondPath});
    EXPECT_TRUE(store.Commit(0));
}

// Moves a facility from one group to another and then out of any group, checking after each step
// that the group left behind no longer lists it.
TEST_F(Facilities, GroupLinkMovesAndGoes)
{
    const uint32_t first = AddFacilityGroup("First");
    const uint32_t second = AddFacilityGroup("Second");
    const uint32_t id = AddFacility("Room", "", first, nullptr);
    ASSERT_EQ(ModifyFacility(id, "Room", "", second, nullptr, false), 1);
    EXPECT_EQ(GroupOf(Facility(id)), second);
    EXPECT_FALSE(GroupLists(Group(first), id));
    EXPECT_TRUE(GroupLists(Group(second), id));
    // Group 0 means no group, so this takes the link away instead of looking for a group with that
    // id.
    ASSERT_EQ(ModifyFacility(id, "Room", "", 0, nullptr, false), 1);
    EXPECT_EQ(GroupOf(Facility(id)), 0u);
    EXPECT_FALSE(GroupLists(Group(second), id));
    EXPECT_TRUE(store.Commit(0));
}

TEST_F(Facilities, RemovingAGroupLeavesItsFacilities)
{
    const uint32_t rooms = AddFacilityGroup("Rooms");
    const uint32_t id = AddFacility("Room", "", rooms, nullptr);
    // Committing first makes the removal work on a link that is already stored, not on one made in
    // the same transaction.
    EXPECT_TRUE(store.Commit(0));
    RemoveFacilityGroup(rooms);
    EXPECT_EQ(Group(rooms), nullptr);
    ASSERT_NE(Facility(id), nullptr);
    // The facility outlives its group and must not keep a link to it.
    EXPECT_EQ(GroupOf(Facility(id)), 0u);
    AddFacilityGroup("Cars");
    ASSERT_EQ(RemoveAllFacilityGroups(), 1);
    EXPECT_EQ(facilityGroups->GetCount(), 0);
    EXPECT_TRUE(store.Commit(0));
}

// An event refers to its facilities by id, and removing a facility leaves that id in the event.
// Readers of an event's facilities therefore have to cope with ids that no longer resolve.
TEST_F(Facilities, RemovalQueuesImageRemovalAndKeepsEventReservations)
{
    const HFacilityImage image = Upload("a.jpg", "x");
    const uint32_t withImage = AddFacility("A", "", 0, &image);
    // Taken before the removal, as the entry's id cannot be read once the facility is gone.
    const std::string path = ImagePath(Files(Facility(withImage))->GetHead());
    const uint32_t plain = AddFacility("B", "", 0, nullptr);
    HCalendarEvent* event = NewEvent({Id(alice)}, {withImage});
    Add(event, SpanArgs(At(Day(2024, 5, 13), 9), At(Day(2024, 5, 13), 10)));
    // Drops the move queued by the upload, so the comparison below sees the removal alone.
    system.actions.actions.clear();

    EXPECT_EQ(RemoveFacility(withImage), 1);
    EXPECT_EQ(Facility(withImage), nullptr);
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"remove " + path});
    EXPECT_EQ(GetEventFacilityIds(event), HIdList{withImage});

    ASSERT_EQ(RemoveFacilities({plain}), 1);
    EXPECT_EQ(Facility(plain), nullptr);
    // Gives RemoveAllFacilities something to remove, as both earlier facilities are gone by now.
    AddFacility("C", "", 0, nullptr);
    ASSERT_EQ(RemoveAllFacilities(), 1);
    EXPECT_EQ(facilities->GetCount(), 0);
    EXPECT_TRUE(store.Commit(0));
}

// Each call has to fail with its own code and leave the store as it was: 10204 for a name that is
// not valid UTF-8, 501 for an id that does not exist.
TEST_F(Facilities, BadNamesAndUnknownIdsChangeNothing)
{
    const uint32_t id = AddFacility("Room", "", 0, nullptr);
    const uint32_t group = AddFacilityGroup("G");
    // Taken before the cases run, so it shows both a facility added by a refused call and one
    // removed by it.
    const int32_t count = facilities->GetCount();
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
    } cases[] = {
        {"broken UTF-8 name", [] { AddFacility("\xE3\x81", "", 0, nullptr); }, 10204},
        {"unknown group", [] { AddFacility("Room", "", 999999, nullptr); }, 501},
        {"unknown facility", [] { ModifyFacility(999999, "Room", "", 0, nullptr, false); }, 501},
        {"broken name on modify", [&] { ModifyFacility(id, "\xFF", "", 0, nullptr, true); }, 10204},
        {"unknown group on modify", [&] { ModifyFacility(id, "New", "", 999999, nullptr, true); }, 501},
        {"broken group name", [] { AddFacilityGroup("\xC0\xAF"); }, 10204},
        {"unknown group to rename", [] { ModifyFacilityGroup(999999, "x"); }, 501},
        {"unknown facility to remove", [] { RemoveFacility(999999); }, 501},
        {"one unknown among several", [&] { RemoveFacilities({id, 999999}); }, 501},
        {"one unknown group among several", [&] { RemoveFacilityGroups({group, 999999}); }, 501},
    };
    // The lists with several ids put the existing one first, so a removal that deleted as it went
    // would have dropped it before meeting 999999. The checks after the loop would then fail.
    for (const Case& c : cases) {
        EXPECT_EQ(Code(alice, c.call, true), c.code) << c.what;
    }
    EXPECT_EQ(facilities->GetCount(), count);
    // One case passes the valid name "New" with an unknown group, so the old name here shows that
    // no half of a refused change stays.
    EXPECT_EQ(Text(Facility(id), "Name"), "Room");
    EXPECT_NE(Group(group), nullptr);
}

// Runs every call in the table as a guest, as an ordinary user and as the administrator without a
// form key. A new call that changes facilities or groups belongs in the table.
TEST_F(Facilities, OnlyTheAdministratorChangesFacilities)
{
    const uint32_t rooms = AddFacilityGroup("Rooms");
    const uint32_t id = AddFacility("Room", "", rooms, nullptr);
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"AddFacility", [] { AddFacility("X", "", 0, nullptr); }},
        {"ModifyFacility", [&] { ModifyFacility(id, "X", "", 0, nullptr, true); }},
        {"RemoveFacility", [&] { RemoveFacility(id); }},
        {"RemoveFacilities", [&] { RemoveFacilities({id}); }},
        {"RemoveAllFacilities", [] { RemoveAllFacilities(); }},
        {"AddFacilityGroup", [] { AddFacilityGroup("X"); }},
        {"ModifyFacilityGroup", [&] { ModifyFacilityGroup(rooms, "X"); }},
        {"RemoveFacilityGroup", [&] { RemoveFacilityGroup(rooms); }},
        {"RemoveAllFacilityGroups", [] { RemoveAllFacilityGroups(); }},
        {"RemoveFacilityGroups", [&] { RemoveFacilityGroups({rooms}); }},
        {"ImportFacilityRow", [] { ImportFacilityRow({"", "X", "G", ""}); }},
    };
    for (const auto& [name, call] : calls) {
        // A guest gets 10102 and a logged-in user without the right gets 10104, so the two
        // refusals stay distinguishable.
        EXPECT_EQ(Code(nullptr, call), 10102) << name;
        EXPECT_EQ(Code(bob, call), 10104) << name;
        // The administrator's browser sent by another site: no form key.
        system.formPost = false;
        EXPECT_EQ(Code(alice, call, true), 14011) << name;
        // Restored before the next call, so that the guest and ordinary-user checks run with a
        // valid form post.
        system.formPost = true;
    }
    EXPECT_EQ(Text(Facility(id), "Name"), "Room");
    EXPECT_EQ(facilityGroups->GetCount(), 1);
    // The counterpart to the refusals: one of the refused calls goes through for the administrator
    // with a form key, and -1 stands for no error code. Without it, a call that failed for
    // everybody could pass the test.
    EXPECT_EQ(Code(alice, [&] { ModifyFacility(id, "Y", "", 0, nullptr, true); }, true), -1);
}

TEST_F(Facilities, SeveralGroupsGoTogetherAndLeaveTheirFacilities)
{
    const uint32_t a = AddFacilityGroup("A");
    const uint32_t b = AddFacilityGroup("B");
    const uint32_t c = AddFacilityGroup("C");
    const uint32_t id = AddFacility("Room", "", b, nullptr);
    // Two groups go and the result is 1, so the return value signals success and is not a count.
    ASSERT_EQ(RemoveFacilityGroups({a, b}), 1);
    ASSERT_EQ(facilityGroups->GetCount(), 1);
    EXPECT_EQ(facilityGroups->GetHead()->GetID(), c);
    EXPECT_NE(Facility(id), nullptr);
    // An empty list is no error: it returns 1 as well and removes nothing.
    EXPECT_EQ(RemoveFacilityGroups({}), 1);
    EXPECT_EQ(facilityGroups->GetCount(), 1);
}

// A row holds id, name, group name and memo, in that order. A known id updates that facility; any
// other id leads to a new one.
TEST_F(Facilities, ImportRows)
{
    const uint32_t existing = AddFacility("Old", "old memo", 0, nullptr);
    const std::string existingId = std::to_string(existing);
    // The clock moves on by 100 after this, so an import that rewrote the version would show up as
    // version + 100.
    const int32_t version = system.requestTime;
    system.requestTime += 100;

    // Id 12 stands for an existing facility: renamed, linked to a new group.
    EXPECT_EQ(ImportFacilityRow({existingId, "New name", "Cars", ""}), 0);
    HTarget* renamed = Facility(existing);
    EXPECT_EQ(Text(renamed, "Name"), "New name");
    // An empty memo cell overwrites "old memo"; it does not mean "leave as it is".
    EXPECT_EQ(Text(renamed, "Memo"), "");
    EXPECT_EQ(renamed->GetProperty("Version")->GetTimeStamp(), version);
    // No group existed before the row, so the import itself created "Cars" from the name in the
    // cell.
    HObject* cars = FindItemByProperty(facilityGroups, "Cars", "Name", 0);
    ASSERT_NE(cars, nullptr);
    EXPECT_EQ(GroupOf(renamed), cars->GetID());

    // The first four rows add a facility because their id matches none: the cell must be a number
    // as a whole, and the twenty-digit one exceeds even 64 bits. The others are refused for their
    // name, blank (10204) or with a line break (10207).
    struct Case {
        std::string id;
        std::string name;
        int code;
        int32_t added;
    } cases[] = {
        {existingId + "a", "Letters in the id", 0, 1},
        {"999999", "Unknown id", 0, 1},
        {"", "No id", 0, 1},
        {"99999999999999999999", "Huge id", 0, 1},
        {"", "\xE3\x80\x80", 10204, 0},
        {"", " \t", 10204, 0},
        {"", "Two\nlines", 10207, 0},
        {"", "Return\r", 10207, 0},
    };
    for (const Case& c : cases) {
        const int32_t before = facilities->GetCount();
        // A bad row gives its code as the return value, which lets a file import note it and go
        // on. Missing rights, by contrast, reach the caller as an exception.
        EXPECT_EQ(ImportFacilityRow({c.id, c.name, "Cars", "m"}), c.code) << c.name;
        EXPECT_EQ(facilities->GetCount() - before, c.added) << c.name;
    }
    // Nine rows named "Cars", yet there is one group: later rows reuse the group the first one
    // made.
    EXPECT_EQ(facilityGroups->GetCount(), 1);
    // The id with a letter appended must not have been read as the existing id followed by junk.
    EXPECT_EQ(Text(Facility(existing), "Name"), "New name");
    EXPECT_TRUE(store.Commit(0));
}

// Takes a whole file through encoding, quoting and row import, with one bad row between two good
// ones.
TEST_F(Facilities, ImportsAShiftJisFileWrittenByPython)
{
    const std::string path = scratch / "facilities.csv";
    ASSERT_TRUE(WritePythonCsvRows({{"ID", "名前", "グループ", "メモ"},
                                    {"", "第2会議室", "会議室", "プロジェクター, ホワイトボード"},
                                    {"", "　", "会議室", ""},
                                    {"", "社用車", "", "\"品川\" 300"}},
                                   path, "shift_jis"));
    const std::vector<HCsvRowFailure> failures =
        ImportCsvRows(path.c_str(), "Shift_JIS", true, [](const HCsvRow& row) { return ImportFacilityRow(row); });
    ASSERT_EQ(failures.size(), 1u);
    // Rows count from 1 and the header is row 1, so the blank name, second of the data rows, is
    // row 3.
    EXPECT_EQ(failures[0].row, 3);
    EXPECT_EQ(failures[0].code, 10204);
    HObject* room = FindItemByProperty(facilities, "第2会議室", "Name", 0);
    // The car stands after the failed row, so finding it shows that one bad row does not stop the
    // import.
    HObject* car = FindItemByProperty(facilities, "社用車", "Name", 0);
    ASSERT_NE(room, nullptr);
    ASSERT_NE(car, nullptr);
    // The comma and, in the other memo, the quotation marks are part of the text; both need CSV
    // quoting to survive in one cell.
    EXPECT_EQ(Text(room, "Memo"), "プロジェクター, ホワイトボード");
    EXPECT_EQ(Text(car, "Memo"), "\"品川\" 300");
    EXPECT_NE(GroupOf(InterfaceOf<HTarget>(room)), 0u);
    // An empty group cell leaves the facility without a group and creates none with an empty name.
    EXPECT_EQ(GroupOf(InterfaceOf<HTarget>(car)), 0u);
    EXPECT_TRUE(store.Commit(0));
}

} // namespace
