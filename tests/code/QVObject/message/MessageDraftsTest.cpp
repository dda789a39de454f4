// The message form's draft and memo: a draft is rewritten as a whole by each
// save, keeps the receivers of a private draft when a bulletin draft follows,
// refuses a bad term without losing the former draft; a memo lands in the
// folder named (by id as the form sends it, or by special name), else in
// "Unsent", with the message fields; a guest gets neither.
#include "QVObject/message/MessageDrafts.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "TXTools/values/HValue.h"
#include "ThrownText.h"
#include "myfolder/MyFolderFixture.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Request arguments in the order given, as the form sends them: text.
class FormArgs : public HProperties {
public:
    // Calls Add once for each pair without looking for an equal name first, so a repeated argument
    // stays repeated: {"UID", "5"} and {"UID", "3"} become two entries, which is how a form names
    // several receivers. Numbers and flags are passed as text too.
    FormArgs(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, text] : values)
            Add(name)->GetValue().SetString(text);
    }
};

// Gives "(none)" for a property without a value, so a test can tell a removed flag from one stored
// as 0: a bulletin's "UseConfirm" reads "(none)" here, while a private draft saved without it has
// the number 0.
std::string Text(HObject* object, const char* name)
{
    return object->GetProperty(name)->IsEmpty() ? "(none)" : object->GetProperty(name)->GetString();
}

std::vector<uint32_t> Ids(HObject* owner, const char* name)
{
    std::vector<uint32_t> ids;
    // An owner without the list and one with an empty list both give an empty vector, since a null
    // list ends the loop before its count is asked. An expected {} therefore says that no ids are
    // held, not that the list object is gone.
    auto* list = InterfaceOf<HVector>(owner->GetObject(name));
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        ids.push_back(list->GetAt(i)->GetDWord());
    return ids;
}

// A finish date that lies in the past: the term's check refuses it.
const std::initializer_list<std::pair<const char*, const char*>> kPastFinish = {
    {"BC", "1"}, {"SetFinish", "1"}, {"FinishDate.Year", "2020"}, {"FinishDate.Month", "1"}, {"FinishDate.Day", "1"}};

// Adds to the personal-folder fixture the two readers the draft tests share. Both go through the
// stored objects, so they show what a save has written and not what the form sent.
class MessageDraftsTest : public MyFolderTest {
protected:
    // Walks down from the store at every call instead of keeping a pointer. Tests call it again
    // after a Reload or a further save, and should not go on using an object fetched before. The
    // path is followed without null checks, so a draft must have been saved first.
    HObject* Draft() { return store.GetObject("Personal")->GetObject("Message")->GetObject("SaveData"); }

    // Collects the option texts in the iterator's order. A missing questionnaire leaves the walk
    // null and gives an empty vector, so a caller need not check for "Enquete" itself.
    std::vector<std::string> Options(HObject* object)
    {
        std::vector<std::string> texts;
        HObject* enquete = object->GetObject("Enquete");
        auto* options = enquete ? InterfaceOf<HCollection>(enquete->GetObject("Options")) : nullptr;
        for (HIterator* walk = options ? options->GetIterator() : nullptr; walk && walk->HasNext();)
            texts.push_back(Text(walk->GetNext(), "OptionText"));
        return texts;
    }
};

} // namespace

// The first save fills nearly every field and the second sends just a subject and one option.
// Whatever the second leaves out must fall back: texts to no value, flags to 0, id lists to empty.
TEST_F(MessageDraftsTest, SavingAgainKeepsOnlyTheSecondValues)
{
    EXPECT_EQ(SaveMessageDraft(FormArgs({{"BC", "0"},
                                         {"Subject", "first"},
                                         {"Data", "text"},
                                         {"Group", "Sales"},
                                         {"UseConfirm", "1"},
                                         {"EditableByReceivers", "1"},
                                         {"UID", "5"},
                                         {"UID", "3"},
                                         {"File", "7"},
                                         {"OptionText-0", "yes"},
                                         {"SimpleReplyConfig", "1"},
                                         {"SimpleReplyEnable", "1"},
                                         {"SimpleReplyNameSelect", "good"}})),
              1);
    // Reading after a Reload checks what reached the store, not the objects the save had in hand.
    Reload();
    HObject* draft = Draft();
    EXPECT_EQ(Text(draft, "Subject"), "first");
    EXPECT_EQ(Text(draft, "Group"), "Sales");
    EXPECT_EQ(draft->GetProperty("UseConfirm")->GetInt(), 1);
    EXPECT_EQ(draft->GetProperty("EditableByReceivers")->GetInt(), 1);
    // The order of the form is kept: 5 before 3, not sorted.
    EXPECT_EQ(Ids(draft, "UIDs"), (std::vector<uint32_t>{5, 3}));
    EXPECT_EQ(Ids(draft, "FileIDs"), (std::vector<uint32_t>{7}));
    EXPECT_EQ(Options(draft), (std::vector<std::string>{"yes"}));
    // The stored flag is the reverse of the form's: "SimpleReplyEnable" 1 gives
    // "DisableSimpleReply" 0, and the second save, which sends neither simple reply switch, gives
    // 1 further down.
    EXPECT_EQ(draft->GetProperty("DisableSimpleReply")->GetInt(), 0);
    EXPECT_EQ(Text(draft, "SimpleReplyName"), "good");

    SaveMessageDraft(FormArgs({{"Subject", "second"}, {"OptionText-0", "no"}}));
    Reload();
    draft = Draft();
    EXPECT_EQ(Text(draft, "Subject"), "second");
    for (const char* gone : {"BC", "Data", "Group"})
        EXPECT_EQ(Text(draft, gone), "(none)") << gone;
    // The second form has no "BC" and is handled as a private draft, so the flag is stored as 0
    // and not removed as it is for a bulletin.
    EXPECT_EQ(draft->GetProperty("UseConfirm")->GetInt(), 0);
    EXPECT_EQ(Ids(draft, "UIDs"), std::vector<uint32_t>{});
    EXPECT_EQ(Ids(draft, "FileIDs"), std::vector<uint32_t>{});
    EXPECT_EQ(Options(draft), (std::vector<std::string>{"no"})) << "the old questionnaire goes";
    EXPECT_EQ(draft->GetProperty("DisableSimpleReply")->GetInt(), 1);
}

// Receivers are the exception to the rule that a save rewrites everything. The bulletin form sends
// no "UID", yet the 5 of the private draft before it must survive, while "UseConfirm" from that
// same draft must go.
TEST_F(MessageDraftsTest, ABulletinDraftKeepsTheReceiversOfAnEarlierPrivateOne)
{
    SaveMessageDraft(FormArgs({{"UID", "5"}, {"UseConfirm", "1"}}));
    SaveMessageDraft(FormArgs({{"BC", "1"},
                               {"GID", "4"},
                               {"CID", "9"},
                               {"SetFinish", "1"},
                               {"FinishDate.Year", "2030"},
                               {"FinishDate.Month", "4"},
                               {"FinishDate.Day", "1"}}));
    Reload();
    HObject* draft = Draft();
    EXPECT_EQ(Ids(draft, "UIDs"), (std::vector<uint32_t>{5}));
    EXPECT_EQ(Text(draft, "UseConfirm"), "(none)");
    EXPECT_EQ(Text(draft, "GID"), "4");
    EXPECT_EQ(Text(draft, "CID"), "9");
    EXPECT_EQ(draft->GetProperty("DisableFollow")->GetInt(), 1) << "no CanFollow";
    EXPECT_EQ(draft->GetProperty("EnableTerm")->GetInt(), 1);
    EXPECT_FALSE(draft->GetProperty("FinishDateTime")->IsEmpty());
    // A third save turns both switches round: "CanFollow" 1 gives "DisableFollow" 0, and without
    // "SetFinish" the term is off again, although the draft before it had one. There is no Reload
    // here, so the values are read as the save left them.
    SaveMessageDraft(FormArgs({{"BC", "1"}, {"CanFollow", "1"}}));
    EXPECT_EQ(Draft()->GetProperty("DisableFollow")->GetInt(), 0);
    EXPECT_EQ(Draft()->GetProperty("EnableTerm")->GetInt(), 0);
}

// The Reload between the accepted save and the refused one lets HasChanges speak for the refused
// call alone. The subject is then read back, because a save that cleared the old draft before
// checking the term would lose it.
TEST_F(MessageDraftsTest, ABadTermLeavesTheFormerDraft)
{
    SaveMessageDraft(FormArgs({{"Subject", "kept"}}));
    Reload();
    EXPECT_EQ(ThrownText([] { SaveMessageDraft(FormArgs(kPastFinish)); }), "server 14829");
    EXPECT_FALSE(HasChanges());
    EXPECT_EQ(Text(Draft(), "Subject"), "kept");
}

TEST_F(MessageDraftsTest, AGuestHasNeitherDraftNorMemo)
{
    Reload();
    // User id 0 is what makes the caller a guest. Both entry points must refuse with the same
    // error and leave nothing changed in the store.
    system.userID = 0;
    EXPECT_EQ(ThrownText([] { SaveMessageDraft(FormArgs({{"Subject", "x"}})); }), "server 10102");
    EXPECT_EQ(ThrownText([] { SaveMessageMemo(FormArgs({{"Subject", "x"}})); }), "server 10102");
    EXPECT_FALSE(HasChanges());
}

TEST_F(MessageDraftsTest, AMemoLandsInTheNamedFolderElseInUnsent)
{
    const uint32_t projects = AddMyFolder("Projects", "", 0);
    // Kept in a named string because the table below holds its c_str() pointer, which must stay
    // valid until the loop is done.
    const std::string projectsText = std::to_string(projects);
    struct Case {
        const char* folder;  // null: no "MemoFID"
        uint32_t expected;
    };
    // An absent argument, an empty one and an unknown name all fall back to "Unsent". "sent" is
    // found as a special name, and the digits of the new folder's id are found as an id.
    const Case cases[] = {
        {nullptr, GetMyFolderUnsent()->GetID()},
        {"", GetMyFolderUnsent()->GetID()},
        {"no such name", GetMyFolderUnsent()->GetID()},
        {"sent", GetMyFolderSent()->GetID()},
        {projectsText.c_str(), projects},
    };
    for (const Case& c : cases) {
        FormArgs args({{"Subject", "memo"}});
        // Adds the argument only when the case has one, so that a missing "MemoFID" and an empty
        // one are tested separately.
        if (c.folder)
            args.Add("MemoFID")->GetValue().SetString(c.folder);
        const uint32_t id = SaveMessageMemo(args);
        Reload();
        HFolder* folder = GetElementFolder(GetMyFolderElement(id));
        // Stops the test here if the memo is in no folder, since the next line dereferences the
        // pointer.
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->GetID(), c.expected) << (c.folder ? c.folder : "(absent)");
    }
    // A number is taken as an id and gets no fallback: 424242 names no folder, so the save fails,
    // whereas the text "no such name" above ends up in "Unsent".
    EXPECT_EQ(ThrownText([] { SaveMessageMemo(FormArgs({{"Subject", "memo"}, {"MemoFID", "424242"}})); }),
              "server 501");
}

TEST_F(MessageDraftsTest, APrivateMemoKeepsTheMessageFields)
{
    services.fileSizes[9001] = 3;
    // "BC" 0 makes the memo private, which decides what is kept: "GID" is sent but dropped, both
    // "UID" entries stay in order, and "EditableByReceivers", which is not sent, is stored as 0.
    const uint32_t id = SaveMessageMemo(FormArgs({{"BC", "0"},
                                                  {"Subject", "plan"},
                                                  {"Data", "text"},
                                                  {"HtmlData", ""},
                                                  {"Group", "Sales"},
                                                  {"SimpleReplyName", "good"},
                                                  {"GID", "4"},
                                                  {"UseConfirm", "1"},
                                                  {"UID", "5"},
                                                  {"UID", "6"}}));
    Reload();
    HTarget* memo = GetMyFolderElement(id);
    EXPECT_TRUE(IsMemoElement(memo));
    EXPECT_EQ(Text(memo, "DataType"), "Message");
    EXPECT_EQ(Text(memo, "Subject"), "plan");
    EXPECT_EQ(Text(memo, "Data"), "text");
    EXPECT_EQ(Text(memo, "HtmlData"), "(none)") << "an empty argument removes it";
    EXPECT_EQ(Text(memo, "Group"), "Sales");
    EXPECT_EQ(Text(memo, "SimpleReplyName"), "good");
    EXPECT_EQ(Text(memo, "GID"), "(none)") << "a private memo has no box";
    EXPECT_EQ(memo->GetProperty("UseConfirm")->GetInt(), 1);
    EXPECT_EQ(memo->GetProperty("EditableByReceivers")->GetInt(), 0);
    EXPECT_EQ(Ids(memo, "UIDs"), (std::vector<uint32_t>{5, 6}));
}

TEST_F(MessageDraftsTest, ABulletinMemoKeepsItsBoxAndTerm)
{
    // The counterpart of the private memo: the form sends "UseConfirm" and a "UID" as well, and
    // with "BC" 1 both must be left out, while "GID", "CID" and the term are kept.
    const uint32_t id = SaveMessageMemo(FormArgs({{"BC", "1"},
                                                  {"Subject", "news"},
                                                  {"GID", "4"},
                                                  {"CID", "9"},
                                                  {"CanFollow", "1"},
                                                  {"UseConfirm", "1"},
                                                  {"UID", "5"},
                                                  {"SetFinish", "1"},
                                                  {"FinishDate.Year", "2030"},
                                                  {"FinishDate.Month", "4"},
                                                  {"FinishDate.Day", "1"}}));
    Reload();
    HTarget* memo = GetMyFolderElement(id);
    EXPECT_EQ(Text(memo, "GID"), "4");
    EXPECT_EQ(Text(memo, "CID"), "9");
    EXPECT_EQ(memo->GetProperty("DisableFollow")->GetInt(), 0);
    EXPECT_EQ(Text(memo, "UseConfirm"), "(none)");
    EXPECT_EQ(Ids(memo, "UIDs"), std::vector<uint32_t>{}) << "a bulletin names no receivers";
    EXPECT_EQ(memo->GetProperty("EnableTerm")->GetInt(), 1);
}

TEST_F(MessageDraftsTest, ABadTermMakesNoMemo)
{
    // Counted before the refused call and compared after it, so a memo that was put in the folder
    // before the term was checked would show up as one element too many.
    const int32_t before = CountElements(GetMyFolderUnsent());
    Reload();
    EXPECT_EQ(ThrownText([] { SaveMessageMemo(FormArgs(kPastFinish)); }), "server 14829");
    EXPECT_FALSE(HasChanges());
    EXPECT_EQ(CountElements(GetMyFolderUnsent()), before);
}

TEST_F(MessageDraftsTest, AMemoTakesTheUsersDraftFilesOrIsNotMadeAtAll)
{
    const std::string small = std::to_string(AddDraft("plan.txt", 5));
    // One more than the limit of 5 set further down, so this file is too large by itself, whatever
    // else the user has stored.
    const std::string large = std::to_string(AddDraft("large.bin", 6));
    const uint32_t id = SaveMessageMemo(FormArgs({{"Subject", "with file"}, {"File", small.c_str()}}));
    EXPECT_EQ(Ids(GetMyFolderElement(id), "FileIDs"), (std::vector<uint32_t>{9000}));
    // Set after the first memo has been made, so the limit bears on the second one alone.
    services.fileLimit = 5;
    const int32_t before = CountElements(GetMyFolderUnsent());
    Reload();
    // The file is refused while the memo is being saved, so the checks after this cover the memo
    // as well: no pending change and the same number of elements in "Unsent" as before.
    EXPECT_EQ(ThrownText([&] { SaveMessageMemo(FormArgs({{"Subject", "too large"}, {"File", large.c_str()}})); }),
              "server 14906");
    EXPECT_FALSE(HasChanges());
    EXPECT_EQ(CountElements(GetMyFolderUnsent()), before);
}
