// Draft files attached to new and changed events: each file is listed on the
// event and queued to move from the user's draft folder, only the logged-in
// user's own drafts are taken, and a refused id or size leaves the store and
// the file queue as they were.
#include "QVObject/schedule/EventAttachments.h"

#include "EventChangeFixture.h"
#include "objects/model/ObjectLookup.h"

namespace {

// These cases plant draft file entries straight into the store, add or change events that name
// those drafts, and then compare two results: the files listed on the stored event and the moves
// queued in system.actions.actions. The attachment's own id links the two, since Attachments puts
// it at the end of each line and Move cuts it out again to build the expected action. The refusal
// cases read the same places to see that nothing was listed or queued.
class EventAttachments : public EventChange {
protected:
    // A draft file entry below the personal object (the logged-in user's
    // unless another is given); its id.
    uint32_t Draft(const char* name, int32_t size, HObject* personal = nullptr)
    {
        HObject* draft = GetChildObject(personal ? personal : Personal(), "Draft", IFACE_TARGET, "Object");
        HObject* list = GetChildObject(draft, "Files", IFACE_COLLECTION, "List");
        HPersist* entry = CreateObjectByClassName("Object", list);
        EXPECT_EQ(InterfaceOf<HCollection>(list)->AddTail(entry), 1);
        entry->SetProperty("FileName", name);
        entry->SetProperty("Size", HValue().SetInt(size));
        entry->SetProperty("TimeStamp", HValue().SetTimeStamp(1700000000));
        return entry->GetID();
    }
    HObject* Personal() { return GetChildObject(store.GetRoot(), "Personal", IFACE_TARGET, "Object"); }
    void SizeLimitKilobytes(int32_t limit)
    {
        // The limit is in kilobytes while a draft's Size is in bytes: with a limit of 2, a draft
        // of 2049 bytes is refused.
        HObject* config = GetChildObject(store.GetRoot()->GetObject("System"), "Config", IFACE_TARGET, "Object");
        GetChildObject(config, "Cabinet", IFACE_TARGET, "Object")->SetProperty("AttachedFileLimit", limit);
    }
    // "name size -> move" per attachment, in list order.
    std::vector<std::string> Attachments(uint32_t eventId)
    {
        std::vector<std::string> lines;
        // An event without an AttachFiles object yields an empty vector, so callers check the size
        // before they index.
        HCollection* files = InterfaceOf<HCollection>(Stored(eventId)->GetObject("AttachFiles"));
        for (HIterator* it = files ? files->GetIterator() : nullptr; it && it->HasNext();) {
            HObject* file = it->GetNext();
            // Draft writes this same time stamp, so each listing also checks that the draft's time
            // was carried over to the attachment.
            EXPECT_EQ(file->GetProperty("TimeStamp")->GetTimeStamp(), 1700000000);
            lines.push_back(std::string(file->GetProperty("FileName")->GetString()) + " " +
                            std::to_string(file->GetProperty("Size")->GetInt()) + " -> " +
                            std::to_string(file->GetID()));
        }
        return lines;
    }
    std::string Move(uint32_t draftId, const std::string& attachment)
    {
        // Searching from the end keeps file names with spaces intact: "a b.txt 1 -> 57" gives
        // "57". The source folder is built with Alice's id, so an expected move is one out of her
        // drafts.
        const std::string id = attachment.substr(attachment.rfind(' ') + 1);
        return "move /nonexistent/Personal/" + std::to_string(Id(alice)) + "/" + std::to_string(draftId) +
               " -> /nonexistent/Calendar/" + id;
    }
    HNewEvent WithFiles(const HIdList& files)
    {
        HNewEvent entry = Entry({Id(alice)});
        entry.files = files;
        return entry;
    }
};

TEST_F(EventAttachments, NewEventsTakeTheDraftFiles)
{
    const uint32_t report = Draft("report.pdf", 1200);
    const uint32_t photo = Draft("写真.jpg", 30);
    const uint32_t normal = AddEvent(At(Day(2024, 2, 5), 9), At(Day(2024, 2, 5), 10), WithFiles({report, photo}), true);
    // The photo is attached a second time here, so one draft must give each event its own
    // attachment and queue one move for each.
    const uint32_t banner = AddBannerEvent(Day(2024, 2, 7), Day(2024, 2, 8), WithFiles({photo}));
    const std::vector<std::string> normalFiles = Attachments(normal);
    const std::vector<std::string> bannerFiles = Attachments(banner);
    ASSERT_EQ(normalFiles.size(), 2U);
    ASSERT_EQ(bannerFiles.size(), 1U);
    // The attachment id is not known beforehand, so only the start of the line is compared; rfind
    // with position 0 matches nowhere but at the beginning.
    EXPECT_EQ(normalFiles[0].rfind("report.pdf 1200 -> ", 0), 0U);
    EXPECT_EQ(normalFiles[1].rfind("写真.jpg 30 -> ", 0), 0U);
    EXPECT_EQ(system.actions.actions, (std::vector<std::string>{Move(report, normalFiles[0]),
                                                                Move(photo, normalFiles[1]),
                                                                Move(photo, bannerFiles[0])}));
}

TEST_F(EventAttachments, AChangeAddsTheDraftFilesToThoseItKeeps)
{
    const uint32_t first = Draft("a.txt", 1);
    const uint32_t id = AddEvent(At(Day(2024, 2, 5), 9), At(Day(2024, 2, 5), 10), WithFiles({first}), true);
    const uint32_t second = Draft("b.txt", 2);
    // The entry passed here names no files; the new draft comes in through the first list of
    // HFileChanges. The event also moves to another day, and a.txt must stay on it, ahead of
    // b.txt.
    EXPECT_EQ(ModifyEvent(Key(Day(2024, 2, 5)), id, At(Day(2024, 2, 6), 9), At(Day(2024, 2, 6), 10),
                          Entry({Id(alice)}), HFileChanges{{second}, {}}),
              1);
    const std::vector<std::string> files = Attachments(id);
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(files[0].rfind("a.txt 1 -> ", 0), 0U);
    EXPECT_EQ(files[1].rfind("b.txt 2 -> ", 0), 0U);
    EXPECT_EQ(system.actions.actions.back(), Move(second, files[1]));

    const uint32_t banner = AddBannerEvent(Day(2024, 2, 7), Day(2024, 2, 8), Entry({Id(alice)}));
    // The draft used for the first event is attached again, this time through a change of a banner
    // event that had no files.
    EXPECT_EQ(ModifyBannerEvent(Key(Day(2024, 2, 7)), banner, Day(2024, 2, 7), Day(2024, 2, 9), Entry({Id(alice)}),
                                HFileChanges{{first}, {}}),
              1);
    EXPECT_EQ(Attachments(banner).size(), 1U);
}

TEST_F(EventAttachments, DraftsThatAreNotTheUsersOrTooLargeAreRefusedBeforeAnyChange)
{
    const uint32_t small = Draft("small.bin", 1024);
    const uint32_t big = Draft("big.bin", 2049);
    HObject* bobsPersonal = GetChildObject(store.GetRoot(), "BobsPersonal", IFACE_TARGET, "Object");
    const uint32_t bobs = Draft("bobs.txt", 10, bobsPersonal);
    const uint32_t id = OneHour(Day(2024, 2, 5), {Id(alice)});
    SizeLimitKilobytes(2);
    const int32_t events = Map()->GetProperty("Count")->GetInt();
    // Each list begins with the acceptable small draft, so handling the files one by one would
    // leave a queued move or an altered event behind before the second id is refused.
    struct {
        const char* name;
        HIdList ids;
        int code;
    } cases[] = {
        {"another user's draft", {small, bobs}, 501},
        {"no draft at all", {small, 987654}, 501},
        {"one above the limit", {small, big}, 14906},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Code(alice, [&] { AddEvent(At(Day(2024, 2, 6), 9), At(Day(2024, 2, 6), 10), WithFiles(c.ids), true); }),
                  c.code)
            << c.name;
        EXPECT_EQ(Code(alice,
                       [&] {
                           ModifyEvent(Key(Day(2024, 2, 5)), id, At(Day(2024, 2, 7), 9), At(Day(2024, 2, 7), 10),
                                       Entry({Id(alice)}), HFileChanges{c.ids, {}});
                       }),
                  c.code)
            << c.name;
        EXPECT_TRUE(system.actions.actions.empty()) << c.name;
    }
    // An equal count shows that no refused add left an event. The next checks show that the
    // refused changes neither moved the event from 5 February to the 7th nor gave it attachments.
    EXPECT_EQ(Map()->GetProperty("Count")->GetInt(), events);
    EXPECT_TRUE(Occurs(id, Day(2024, 2, 5)));
    EXPECT_EQ(Stored(id)->GetObject("AttachFiles"), nullptr);
    EXPECT_TRUE(g_changes.modified.empty());
}

TEST_F(EventAttachments, AChangeRemovesOnlyFilesOfTheEvent)
{
    const uint32_t mine = OneHour(Day(2024, 2, 5), {Id(alice)});
    const uint32_t other = AddEvent(At(Day(2024, 2, 6), 9), At(Day(2024, 2, 6), 10),
                                    WithFiles({Draft("other.txt", 1)}), true);
    const std::string othersFile = Attachments(other).at(0);
    const uint32_t othersId = static_cast<uint32_t>(std::stoul(othersFile.substr(othersFile.rfind(' ') + 1)));
    // Adding the other event queued a move for its own file; without this clear, the check for an
    // empty queue below would fail.
    system.actions.actions.clear();
    // The second list of HFileChanges names attachments to remove. The id given here belongs to
    // the other event, so its file must stay listed and no file action may be queued.
    ModifyEvent(Key(Day(2024, 2, 5)), mine, At(Day(2024, 2, 5), 9), At(Day(2024, 2, 5), 10), Entry({Id(alice)}),
                HFileChanges{{}, {othersId}});
    EXPECT_TRUE(system.actions.actions.empty());
    EXPECT_EQ(Attachments(other).size(), 1U);
}

} // namespace
