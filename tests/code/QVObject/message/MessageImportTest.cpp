// The per-user lists of the private message store and their import into the
// personal folders: real message and personal stores (MessageStoreTest),
// real receiver changes, and the message services bound as the program
// binds them. A random run checks the folders against a small model; 16
// processes sending, following, deleting and importing at once check that
// nothing is lost or left over.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "BoundMessageServices.h"
#include "BulletinFixture.h"
#include "ChildProcesses.h"
#include "MessageStoreFixture.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/message/DistributedFollows.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/FollowRemoval.h"
#include "QVObject/message/MessageDeletion.h"
#include "QVObject/message/MessageFollows.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageImport.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageReceiverChange.h"
#include "QVObject/message/SampleMessages.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// One element as a test compares it.
struct ElementView {
    // The id of the message the element stands for, not the element's own id.
    uint32_t eid = 0;
    bool sent = false;
    std::string subject;
    bool out = false;
    bool trashed = false;
    // Both comparisons go through this tie, so they agree on what is equal. A new field has to be
    // added here, or a difference in it goes unnoticed.
    auto Key() const { return std::tie(eid, sent, subject, out, trashed); }
    bool operator<(const ElementView& other) const { return Key() < other.Key(); }
    bool operator==(const ElementView& other) const { return Key() == other.Key(); }
};

// Lets a failed comparison print readable elements, for example "{12 received s3 out in the
// Trash}".
std::ostream& operator<<(std::ostream& out, const ElementView& view)
{
    return out << "{" << view.eid << (view.sent ? " sent " : " received ") << view.subject
               << (view.out ? " out" : "") << (view.trashed ? " in the Trash" : "") << "}";
}

// A null owner or a missing list gives an empty vector; the order of the list is kept, since
// several tests check which id comes first.
std::vector<uint32_t> ListIds(HObject* owner, const char* name)
{
    auto* list = owner ? InterfaceOf<HVector>(owner->GetObject(name)) : nullptr;
    std::vector<uint32_t> ids;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        ids.push_back(list->GetAt(i)->GetDWord());
    return ids;
}

// Plays both sides of the import. Send, Change, SetReceivers and Delete write what the store keeps
// for each user; Import then takes it into the personal folders of one user, and Elements shows
// the result. Most helpers log somebody in and leave them logged in, so calls that work on the
// login user's folders depend on the helper used last.
class MessageImportTest : public MessageStoreTest {
protected:

    // Next request second.
    void Tick() { ++system->requestTime; }
    // Commits and starts a new process; the clock goes on.
    void Restart()
    {
        // NextRequest sets a request time of its own, so the clock is carried over by hand.
        // Otherwise later changes could be dated before earlier ones.
        const int32_t now = system->requestTime;
        NextRequest();
        system->requestTime = now;
        unstored.clear();
    }

    // A message of the "Message" store from creator to the receivers, filed
    // in their "RIDs" as creation does, with the creator's sent element.
    uint32_t Send(const char* creator, const std::vector<const char*>& receivers, const std::string& subject)
    {
        // Every message gets a second of its own, so creation and change times tell messages apart
        // and show their order.
        Tick();
        // The creator must be logged in before the message is made and before the folder calls
        // below, which work on the folders of the login user.
        LogIn(creator);
        std::vector<uint32_t> ids;
        for (const char* name : receivers)
            ids.push_back(UserID(name));
        HObject* message = NewStoreMessage(ids);
        message->SetProperty("Subject", subject.c_str());
        message->SetProperty("Creator", creator);
        message->SetProperty("MTime", HValue().SetTimeStamp(system->requestTime));
        // These entries are what a later import of the receiver picks up; until then the receiver
        // has no element. The creator's element is made right here, without an import.
        for (uint32_t id : ids)
            PushIdToUserList(id, message->GetID(), "RIDs");
        HTarget* sent = CreateMyFolderElement(GetMyFolderElementMap(), "Message", system->requestTime,
                                              system->requestTime);
        sent->SetProperty("EID", message->GetID());
        sent->SetProperty("Sent", 1);
        sent->SetProperty("Subject", subject.c_str());
        sent->SetProperty("UID", UserID(creator));
        PutElementIntoFolder(sent, GetMyFolderSent(), false);
        // The receiver change asks for the creator's element as well as for the message, and
        // SetReceivers finds it here by the message id.
        sentElements[message->GetID()] = sent->GetID();
        unstored.insert(message->GetID());
        return message->GetID();
    }

    // Gives the message a new subject and a new change time, then enters it in the users' lists of
    // changed messages. The push comes last, so the lists never name a change that is not yet in
    // the message.
    void Change(uint32_t messageID, const std::string& subject)
    {
        Tick();
        HObject* message = GetStoreMessage(messageID, true);
        message->SetProperty("Subject", subject.c_str());
        message->SetProperty("MTime", HValue().SetTimeStamp(system->requestTime));
        PushMessageToUserLists(message);
    }

    // The creator sets the receivers through the receiver change.
    void SetReceivers(uint32_t messageID, const std::vector<const char*>& receivers)
    {
        Tick();
        HObject* message = GetStoreMessage(messageID, true);
        // The change is made as the creator whoever was logged in before. The user is set by id
        // because the message keeps no more than that in "UID", and the creator stays logged in
        // afterwards.
        system->user = FindUser(message->GetProperty("UID")->GetDWord());
        std::vector<uint32_t> ids;
        for (const char* name : receivers)
            ids.push_back(UserID(name));
        // The ids are the complete new set of receivers, not an addition: a receiver who is not
        // named leaves the message.
        ASSERT_EQ(ModifyMessageReceivers(sentElements[messageID], 0, messageID, ids.data(),
                                         static_cast<int32_t>(ids.size())),
                  1);
    }

    // What deletion leaves for the import: "DIDs" of the creator and the
    // receivers, and no message.
    void Delete(uint32_t messageID)
    {
        Tick();
        HObject* message = GetStoreMessage(messageID, true);
        const HValue created = *message->GetProperty("CTime");
        // "UIDs" holds the receivers of this moment. Somebody who left earlier gets no entry in
        // "DIDs" and therefore keeps the element; the random test models exactly that.
        std::vector<uint32_t> users = ListIds(message, "UIDs");
        users.push_back(message->GetProperty("UID")->GetDWord());
        // Each record leads from the message id to the creation time of the message.
        for (uint32_t id : users)
            InterfaceOf<HRecord>(GetDeletedIdRecord(GetStoreUserObject(id, true)))->SetValue(messageID, created);
        // Removed last, because the users and the creation time are all read from the message.
        ASSERT_EQ(InterfaceOf<HCollection>(GetMessageTree(true))->Remove(message), 1);
    }

    // A follow of the login user on a message of the "Message" store.
    uint32_t Follow(uint32_t messageID, const std::string& data)
    {
        TestArgs args({{"Data", TextValue(data.c_str())}});
        FollowRequest follow;
        follow.args = &args;
        return AddMessageFollow(messageID, follow, true);
    }

    void Import(const char* name)
    {
        // The import runs in a later second than the change before it, so a time taken from the
        // import instead of the message would show in the tests.
        Tick();
        LogIn(name);
        ASSERT_EQ(ImportNewMessagesToMyFolder(), 1);
    }

    HObject* FindUser(uint32_t id) { return InterfaceOf<HCollection>(system->GetObject("Users"))->GetByID(id); }

    // Every element of the user's map.
    std::vector<HTarget*> AllElements(const char* name)
    {
        // Reading a user's elements logs that user in. Tests use this: after Elements("Bob") a
        // call such as GetMyFolderObject() answers Bob's.
        LogIn(name);
        return LoginUserElements();
    }

    // A multiset, so an element imported twice makes the comparison fail instead of disappearing.
    std::multiset<ElementView> Elements(const char* name)
    {
        std::multiset<ElementView> views;
        for (HTarget* element : AllElements(name))
            views.insert({element->GetProperty("EID")->GetDWord(), IsSentMessageElement(element),
                          element->GetProperty("Subject")->GetText(), IsOutMessageElement(element),
                          IsMyFolderElementInTrash(element)});
        return views;
    }

    // A user can have a sent and a received element for one message, so the sent one is skipped.
    // The answer is null when nothing was imported.
    HTarget* Received(const char* name, uint32_t messageID)
    {
        for (HTarget* element : AllElements(name)) {
            if (element->GetProperty("EID")->GetDWord() == messageID && !IsSentMessageElement(element))
                return element;
        }
        return nullptr;
    }

    // The user's object in the message store, which holds "RIDs", "WIDs", "SIDs" and "DIDs"; not
    // to be confused with the personal folder object, which has a "RIDs" of its own. The name has
    // to belong to an existing user, as the id is looked up by it.
    HObject* StoreUser(const char* name)
    {
        auto* users = InterfaceOf<HMap>(GetStoreUsers(true));
        return users->Lookup(HValue().SetInt(static_cast<int32_t>(UserID(name))));
    }

    BoundMessageServices boundServices;
    // From the message id to the id of the creator's sent element.
    std::map<uint32_t, uint32_t> sentElements;
    // Messages sent since the last commit.
    std::set<uint32_t> unstored;
};

// Both messages, one of them listed twice in the store, must give one element each, even when the
// import runs again.
TEST_F(MessageImportTest, NewMessagesBecomeReceivedElementsOnce)
{
    const uint32_t first = Send("Alice", {"Bob", "Carol"}, "first");
    const uint32_t second = Send("Alice", {"Bob"}, "second");
    // The files are added after sending but before the import, which takes the length of this list
    // as "FileCount": 2 for this message and 0 for the first.
    auto* files = InterfaceOf<HVector>(GetIdList(GetStoreMessage(second, true), "FileIDs"));
    files->Add(HValue().SetInt(70));
    files->Add(HValue().SetInt(71));
    // A repeated id in the store's list, as an older writer may have left it.
    InterfaceOf<HVector>(GetUserIdList(UserID("Bob"), "RIDs"))->Add(HValue().SetInt(static_cast<int32_t>(first)));
    Import("Bob");
    Import("Bob");
    const std::multiset<ElementView> expected{{first, false, "first", false}, {second, false, "second", false}};
    EXPECT_EQ(Elements("Bob"), expected);
    // The user's own list of imported ids has the newest first, and the repeated id only once. It
    // is what keeps a second import from making the elements again.
    EXPECT_EQ(ListIds(GetMyFolderObject(), "RIDs"), (std::vector<uint32_t>{second, first}));
    HTarget* element = Received("Bob", first);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(GetElementFolder(element), GetMyFolderInbox());
    EXPECT_STREQ(element->GetProperty("Creator")->GetText(), "Alice");
    EXPECT_EQ(element->GetProperty("UID")->GetDWord(), UserID("Alice"));
    EXPECT_EQ(element->GetProperty("FileCount")->GetInt(), 0);
    EXPECT_EQ(Received("Bob", second)->GetProperty("FileCount")->GetInt(), 2);
    element = Received("Bob", first);
    EXPECT_EQ(GetMyFolderInbox()->GetProperty("UnreadCount")->GetInt(), 2);
    // The element is indexed under its sender.
    auto* sentDist = InterfaceOf<HMap>(GetSenderObject(UserID("Alice"))->GetRelation("SentDist", RELATION_MAP, nullptr));
    ASSERT_NE(sentDist, nullptr);
    // The index key is the creation time together with the element's id, so messages of the same
    // second stay apart.
    EXPECT_TRUE(sentDist->Exists(*element->GetProperty("CTime"), element->GetID()));
}

// The id is noted as imported although no element is made. Being noted decides, so setting the
// time later changes nothing.
TEST_F(MessageImportTest, AMessageWithoutChangeTimeIsRememberedWithoutElement)
{
    const uint32_t id = Send("Alice", {"Bob"}, "draft-like");
    GetStoreMessage(id, true)->RemoveProperty("MTime");
    Import("Bob");
    EXPECT_TRUE(Elements("Bob").empty());
    EXPECT_EQ(ListIds(GetMyFolderObject(), "RIDs"), std::vector<uint32_t>{id});
    // Even once it has one, it was imported already.
    GetStoreMessage(id, true)->SetProperty("MTime", HValue().SetTimeStamp(system->requestTime));
    Import("Bob");
    EXPECT_TRUE(Elements("Bob").empty());
}

TEST_F(MessageImportTest, AGuestIsRefusedAndNothingIsWritten)
{
    const uint32_t id = Send("Alice", {"Bob"}, "hello");
    LogIn(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([] { ImportNewMessagesToMyFolder(); }), 10102);
    // The two functions that the import applies to single messages refuse a guest by themselves
    // too, with the same code.
    EXPECT_EQ(ThrownCode<HServerException>([&] { ApplyUpdatedMessage(GetStoreMessage(id, true)); }), 10102);
    EXPECT_EQ(ThrownCode<HServerException>([&] { ApplyOutMessage(GetStoreMessage(id, true)); }), 10102);
    EXPECT_TRUE(Elements("Bob").empty());
    // Elements has just logged Bob in, so this is his folder object. It has no list at all, so the
    // refused calls did not even create an empty one.
    EXPECT_EQ(GetMyFolderObject()->GetObject("RIDs"), nullptr);
}

TEST_F(MessageImportTest, OneUsersImportLeavesTheOthersAlone)
{
    const uint32_t id = Send("Alice", {"Bob", "Carol"}, "both");
    Import("Bob");
    EXPECT_EQ(Elements("Bob").size(), 1u);
    EXPECT_TRUE(Elements("Carol").empty());
    // Carol is logged in by the line before. Her own list is still empty, while the id waits for
    // her in the store's list.
    EXPECT_EQ(ListIds(GetMyFolderObject(), "RIDs"), std::vector<uint32_t>{});
    // Alice has not imported; her element is the one made while sending.
    EXPECT_EQ(Elements("Alice"), (std::multiset<ElementView>{{id, true, "both", false}}));
}

TEST_F(MessageImportTest, AChangeReachesReceiversAndTheSenderWithTheirWhatsNewKey)
{
    const uint32_t id = Send("Alice", {"Bob"}, "v1");
    Import("Bob");
    Change(id, "v2");
    // Taken before the imports, each of which moves the clock on. The element has to carry this
    // time and not that of the import.
    const int32_t changed = system->requestTime;
    Import("Bob");
    Import("Alice");
    EXPECT_EQ(Elements("Bob"), (std::multiset<ElementView>{{id, false, "v2", false}}));
    EXPECT_EQ(Elements("Alice"), (std::multiset<ElementView>{{id, true, "v2", false}}));
    HTarget* element = Received("Bob", id);
    EXPECT_EQ(GetElementMTime(element), changed);
    EXPECT_TRUE(GetFolderWhatsNewRelation(GetMyFolderInbox())->Exists(MyFolderStamp(changed), element->GetID()));
    // The key contains the change time, so a change has to take the old key out when it adds the
    // new one. Two entries would mean that the old one stayed.
    EXPECT_EQ(GetFolderWhatsNewRelation(GetMyFolderInbox())->GetEntryCount(), 1);
}

TEST_F(MessageImportTest, ConfirmationIndexFollowsTheElement)
{
    const uint32_t id = Send("Alice", {"Bob"}, "please confirm");
    HObject* message = GetStoreMessage(id, true);
    // With this record the message asks for confirmation, so it has to exist before the import
    // makes the element.
    GetChildObject(message, "ReadTimes", IFACE_RECORD, "Record");
    // The index is kept by change time, so the old time is needed further down to show that its
    // entry is gone.
    const int32_t created = message->GetProperty("MTime")->GetTimeStamp();
    Import("Bob");
    HTarget* element = Received("Bob", id);
    EXPECT_FALSE(IsConfirmedMessageElement(element));
    EXPECT_TRUE(GetUnconfirmedRelation()->Exists(MyFolderStamp(created), element->GetID()));
    Change(id, "again");
    const int32_t changed = system->requestTime;
    Import("Bob");
    element = Received("Bob", id);
    // One element may stand in the index under one time only: the entry of the first change time
    // is replaced by that of the second.
    EXPECT_FALSE(GetUnconfirmedRelation()->Exists(MyFolderStamp(created), element->GetID()));
    EXPECT_TRUE(GetUnconfirmedRelation()->Exists(MyFolderStamp(changed), element->GetID()));
    // Leaving takes it out of the index; coming back puts it in once.
    SetReceivers(id, {"Carol"});
    Import("Bob");
    EXPECT_EQ(GetUnconfirmedRelation()->GetEntryCount(), 0);
    SetReceivers(id, {"Bob", "Carol"});
    Import("Bob");
    Import("Bob");
    // The second import in a row must not add another entry, so the count stays at 1.
    EXPECT_EQ(GetUnconfirmedRelation()->GetEntryCount(), 1);
}

// Every row runs twice, with an import after each change and with one import at the end. The last
// set of receivers decides both times, so the result does not depend on how often the user visits.
TEST_F(MessageImportTest, LeavingAndComingBackInEitherOrder)
{
    struct Case {
        const char* name;
        std::vector<std::vector<const char*>> changes;
        bool out;
    };
    const Case cases[] = {
        {"removed", {{"Carol"}}, true},
        {"removed then added", {{"Carol"}, {"Bob", "Carol"}}, false},
        {"added back then removed", {{"Carol"}, {"Bob", "Carol"}, {"Carol"}}, true},
    };
    for (const Case& c : cases) {
        for (bool importBetween : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (importBetween ? ", imported between" : ""));
            const uint32_t id = Send("Alice", {"Bob", "Carol"}, c.name);
            // Bob needs an element before the changes begin; the rows are about what happens to an
            // existing one.
            Import("Bob");
            for (const auto& receivers : c.changes) {
                SetReceivers(id, receivers);
                if (importBetween)
                    Import("Bob");
            }
            Import("Bob");
            HTarget* element = Received("Bob", id);
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(IsOutMessageElement(element), c.out);
            if (c.out) {
                // The element shows when the receiver left according to the store. The import runs
                // at least a second later, so its own time would not match.
                const HValue* left = InterfaceOf<HRecord>(GetStoreMessage(id, true)->GetObject("OutTimes"))
                                         ->GetValue(UserID("Bob"));
                EXPECT_EQ(element->GetProperty("OutTime")->GetTimeStamp(), left->GetTimeStamp());
            }
        }
    }
}

// The element is read, opened and in the Trash when Bob leaves. Coming back must undo all three,
// as if the message were new to him.
TEST_F(MessageImportTest, ComingBackTakesTheElementOutOfTheTrashUnread)
{
    const uint32_t id = Send("Alice", {"Bob", "Carol"}, "trashed");
    Import("Bob");
    HTarget* element = Received("Bob", id);
    MarkMyFolderElementRead(element);
    element->SetProperty("ATime", MyFolderStamp(system->requestTime));
    ASSERT_EQ(MoveElementToTrash(element->GetID()), 1);
    SetReceivers(id, {"Carol"});
    // Imported while he is out, so the element is first marked as left and then taken back by a
    // second import.
    Import("Bob");
    SetReceivers(id, {"Bob", "Carol"});
    Import("Bob");
    element = Received("Bob", id);
    EXPECT_EQ(GetElementFolder(element), GetMyFolderInbox());
    EXPECT_FALSE(IsOutMessageElement(element));
    EXPECT_FALSE(IsMyFolderElementRead(element));
    EXPECT_TRUE(element->GetProperty("ATime")->IsEmpty());
    // The count has to rise again with the unread mark; it had gone down when the element was
    // read.
    EXPECT_EQ(GetMyFolderInbox()->GetProperty("UnreadCount")->GetInt(), 1);
}

TEST_F(MessageImportTest, ComingBackOutOfTheTrashShowsTheChangesMadeMeanwhile)
{
    const uint32_t id = Send("Alice", {"Bob", "Carol"}, "before");
    Import("Bob");
    ASSERT_EQ(MoveElementToTrash(Received("Bob", id)->GetID()), 1);
    // There is no import until the end, so a single one has to bring the element back from the
    // Trash and also apply a change made while Bob was no receiver.
    SetReceivers(id, {"Carol"});
    Change(id, "meanwhile");
    SetReceivers(id, {"Bob", "Carol"});
    Import("Bob");
    HTarget* element = Received("Bob", id);
    EXPECT_EQ(GetElementFolder(element), GetMyFolderInbox());
    EXPECT_STREQ(element->GetProperty("Subject")->GetText(), "meanwhile");
}

TEST_F(MessageImportTest, AChangeAfterLeavingIsNotShown)
{
    const uint32_t id = Send("Alice", {"Bob", "Carol"}, "before");
    Import("Bob");
    SetReceivers(id, {"Carol"});
    Change(id, "after");
    Import("Bob");
    Import("Carol");
    // Bob keeps the subject of the time he left, marked as out, while Carol, still a receiver,
    // gets the new one from the same change.
    EXPECT_EQ(Elements("Bob"), (std::multiset<ElementView>{{id, false, "before", true}}));
    EXPECT_EQ(Elements("Carol"), (std::multiset<ElementView>{{id, false, "after", false}}));
}

TEST_F(MessageImportTest, DeletionRemovesTheSendersAndTheReceiversElements)
{
    const uint32_t gone = Send("Alice", {"Bob"}, "gone");
    const uint32_t kept = Send("Alice", {"Bob"}, "kept");
    Import("Bob");
    Delete(gone);
    Import("Alice");
    Import("Bob");
    // The entry in "DIDs" is met again by this import; it must neither fail nor touch the element
    // that is kept.
    Import("Bob");
    EXPECT_EQ(Elements("Alice"), (std::multiset<ElementView>{{kept, true, "kept", false}}));
    EXPECT_EQ(Elements("Bob"), (std::multiset<ElementView>{{kept, false, "kept", false}}));
    // Both messages were unread, so the count falls from 2 to 1 together with the removed element.
    EXPECT_EQ(GetMyFolderInbox()->GetProperty("UnreadCount")->GetInt(), 1);
}

TEST_F(MessageImportTest, TheUserListsKeepAnIdOnceAndForgetVanishedUsers)
{
    const uint32_t id = Send("Alice", {"Bob", "Carol"}, "listed");
    Change(id, "one");
    Change(id, "two");
    // Two changes leave one entry. A repeated push moves the id to the front, as the list after
    // the fourth change shows, where the older message comes before the newer one.
    EXPECT_EQ(ListIds(StoreUser("Bob"), "WIDs"), std::vector<uint32_t>{id});
    EXPECT_EQ(ListIds(StoreUser("Alice"), "SIDs"), std::vector<uint32_t>{id});
    const uint32_t other = Send("Alice", {"Bob"}, "other");
    Change(other, "three");
    Change(id, "four");
    EXPECT_EQ(ListIds(StoreUser("Bob"), "WIDs"), (std::vector<uint32_t>{id, other}));
    // Carol's account goes: her object of the store goes with the next push.
    const uint32_t carol = UserID("Carol");
    // Carol's object exists since the message was sent; without this check its absence below would
    // prove nothing.
    ASSERT_NE(StoreUser("Carol"), nullptr);
    auto* users = InterfaceOf<HCollection>(system->GetObject("Users"));
    ASSERT_EQ(users->Remove(users->GetByID(carol)), 1);
    // Carol is still named as a receiver of the message, so this push meets a user who no longer
    // exists.
    Change(id, "five");
    EXPECT_EQ(InterfaceOf<HMap>(GetStoreUsers(true))->Lookup(HValue().SetInt(static_cast<int32_t>(carol))), nullptr);
    // The push answers null for such a user, and the lookup that follows shows that it did not
    // create the object again.
    EXPECT_EQ(PushIdToUserList(carol, id, "RIDs"), nullptr);
    EXPECT_EQ(InterfaceOf<HMap>(GetStoreUsers(true))->Lookup(HValue().SetInt(static_cast<int32_t>(carol))), nullptr);
}

TEST_F(MessageImportTest, RemovingAVanishedReceiverLeavesNoListsBehind)
{
    const uint32_t id = Send("Alice", {"Bob", "Carol"}, "farewell");
    const uint32_t carol = UserID("Carol");
    auto* users = InterfaceOf<HCollection>(system->GetObject("Users"));
    ASSERT_EQ(users->Remove(users->GetByID(carol)), 1);
    // Carol is dropped from the receivers although her account is gone. Recording that she left
    // must not bring her lists back into the store.
    SetReceivers(id, {"Bob"});
    EXPECT_EQ(InterfaceOf<HMap>(GetStoreUsers(true))->Lookup(HValue().SetInt(static_cast<int32_t>(carol))), nullptr);
    EXPECT_EQ(Receivers(GetStoreMessage(id, true)), std::vector<std::string>{"Bob"});
}

TEST_F(MessageImportTest, ComingBackAfterConfirmingStaysConfirmed)
{
    const uint32_t id = Send("Alice", {"Bob", "Carol"}, "confirmed");
    HObject* message = GetStoreMessage(id, true);
    auto* readTimes = InterfaceOf<HRecord>(GetChildObject(message, "ReadTimes", IFACE_RECORD, "Record"));
    Import("Bob");
    HTarget* element = Received("Bob", id);
    // Confirming takes two records: the mark on the element in Bob's folders and, below, his read
    // time in the message.
    ConfirmMyFolderElement(element->GetID(), id, GetElementCTime(element));
    readTimes->SetValue(UserID("Bob"), HValue().SetTimeStamp(system->requestTime));
    SetReceivers(id, {"Carol"});
    Import("Bob");
    SetReceivers(id, {"Bob", "Carol"});
    Import("Bob");
    // Coming back normally makes an element unread and unconfirmed again. As the message still
    // holds Bob's read time, the element stays confirmed and out of the index.
    EXPECT_TRUE(IsConfirmedMessageElement(Received("Bob", id)));
    EXPECT_EQ(GetUnconfirmedRelation()->GetEntryCount(), 0);
}

// Taking back the newest follow changes the message again: it comes first
// in the creator's and the receivers' lists of changed messages, and the
// elements show its change time as it is now.
TEST_F(MessageImportTest, RemovingTheNewestFollowBringsTheMessageForwardInTheLists)
{
    const uint32_t answered = Send("Alice", {"Bob"}, "answered");
    const uint32_t other = Send("Alice", {"Bob"}, "other");
    // Each Send moves the clock by one second, so the first message is one second older than the
    // second: with the second sent at 102 this is 101.
    const int32_t created = system->requestTime - 1;
    Import("Bob");
    // Import has left Bob logged in, so the follow is his, and so is its removal below.
    const uint32_t follow = Follow(answered, "answer");
    // Puts the other message in front in both lists. Only the removal of the follow can bring the
    // answered one forward again.
    Change(other, "changed");
    Import("Bob");
    Tick();
    ASSERT_EQ(RemoveMessageFollow(answered, follow, true, false), 1);
    EXPECT_EQ(ListIds(StoreUser("Bob"), "WIDs"), (std::vector<uint32_t>{answered, other}));
    EXPECT_EQ(ListIds(StoreUser("Alice"), "SIDs"), (std::vector<uint32_t>{answered, other}));
    HObject* message = GetStoreMessage(answered, true);
    EXPECT_EQ(message->GetProperty("TimeStamp")->GetTimeStamp(), system->requestTime);
    // "TimeStamp" says when the message was last touched, while "MTime" goes back to the creation
    // time because no follow is left. The element therefore shows an earlier time after the import
    // than before it.
    EXPECT_EQ(message->GetProperty("MTime")->GetTimeStamp(), created);
    Import("Bob");
    EXPECT_EQ(GetElementMTime(Received("Bob", answered)), created);
}

// Random sends, changes, receiver changes, deletions and imports; after each
// import the user's elements equal the model's.
TEST_F(MessageImportTest, RandomOperationsMatchTheModel)
{
    const std::vector<const char*> names{"Alice", "Bob", "Carol"};
    // What the model knows of one message. The times are request seconds as the real message gets
    // them, and a user who is missing from leftAt or backAt counts as 0.
    struct ModelMessage {
        const char* creator;
        std::set<std::string> receivers;
        // Everyone who was ever a receiver. Such a user has the id in the store's list even after
        // leaving, so a first import still makes the element.
        std::set<std::string> everReceived;
        std::map<std::string, int32_t> leftAt;
        std::map<std::string, int32_t> backAt;
        std::string subject;
        int32_t mtime = 0;
        bool deleted = false;
        // Filled at deletion with the receivers of that moment and the creator. These users lose
        // their elements at the next import.
        std::set<std::string> deletedFor;
    };
    struct ModelElement {
        std::string subject;
        bool out = false;
        bool trashed = false;
        // The return that was last applied to this element, so that one return takes it out of the
        // Trash only once.
        int32_t backApplied = 0;
    };
    struct ModelUser {
        std::set<uint32_t> imported;
        std::map<uint32_t, ModelElement> received;
        std::map<uint32_t, std::string> sent;
    };
    std::map<uint32_t, ModelMessage> messages;
    std::map<std::string, ModelUser> model;
    // A fixed seed, so a failure can be repeated. The picks take a remainder of the generator's
    // numbers, which the C++ standard fixes for this generator.
    std::mt19937 random(20261218);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    auto someReceivers = [&](const char* creator) {
        std::vector<const char*> chosen;
        for (const char* name : names) {
            if (std::string(name) != creator && random() % 2)
                chosen.push_back(name);
        }
        // The set of receivers is never empty and never holds the creator. If nobody was drawn,
        // Alice is taken, or Bob when she is the creator.
        if (chosen.empty())
            chosen.push_back(std::string(creator) == "Alice" ? "Bob" : "Alice");
        return chosen;
    };
    // Answers 0 when there is no message left, and the loop then sends one whatever operation was
    // drawn.
    auto liveMessage = [&]() -> uint32_t {
        std::vector<uint32_t> live;
        for (const auto& [id, message] : messages) {
            if (!message.deleted)
                live.push_back(id);
        }
        return live.empty() ? 0 : live[pick(live.size())];
    };
    // What an import should do, worked out from the whole history of the messages instead of the
    // lists the real import reads. It changes one user only, so each user's elements stay as old
    // as that user's last import.
    auto importModel = [&](const std::string& name) {
        ModelUser& user = model[name];
        for (auto& [id, message] : messages) {
            // The id is noted even if the message is already deleted. Such a message was imported
            // without ever giving an element.
            if (message.everReceived.count(name) && user.imported.insert(id).second && !message.deleted)
                user.received[id] = {message.subject, false};
            if (message.deleted) {
                // A user who had left before the deletion is not in this set and keeps the element
                // as it last was.
                if (message.deletedFor.count(name)) {
                    user.received.erase(id);
                    user.sent.erase(id);
                }
                continue;
            }
            if (user.sent.count(id))
                user.sent[id] = message.subject;
            auto element = user.received.find(id);
            if (element == user.received.end())
                continue;
            element->second.out = !message.receivers.count(name);
            // Coming back, applied once per time, brings the element out of the Trash.
            const int32_t back = message.backAt[name];
            // A return at 105 against 0 takes the element out of the Trash and is noted. If the
            // user puts it there again at 110, later imports find 105 against 105 and leave it.
            if (!element->second.out && back > element->second.backApplied) {
                element->second.backApplied = back;
                element->second.trashed = false;
            }
            // A user who left sees changes up to that moment. Leaving at 103 after a change at 100
            // still shows the new subject, even when both are imported together; a change at 105
            // is not shown.
            if (!element->second.out || message.leftAt[name] >= message.mtime)
                element->second.subject = message.subject;
        }
    };
    int subjects = 0;
    // What happened, for the failure message.
    std::string history;
    // The two counters add up cases met while comparing. They prove at the end that the random run
    // reached them.
    int outsSeen = 0;
    int deletionsSeen = 0;
    for (int step = 0; step < 2500; ++step) {
        // Of the 11 values, 0 and 1 send, 2 and 3 change, 4 and 5 set receivers, 6 uses the Trash,
        // 7 deletes, and 8 to 10 import.
        const int operation = static_cast<int>(pick(11));
        const uint32_t target = liveMessage();
        if (operation < 2 || target == 0) {
            const char* creator = names[pick(names.size())];
            const std::vector<const char*> receivers = someReceivers(creator);
            const std::string subject = "s" + std::to_string(++subjects);
            const uint32_t id = Send(creator, receivers, subject);
            ModelMessage& message = messages[id];
            message.creator = creator;
            message.receivers = {receivers.begin(), receivers.end()};
            message.everReceived = message.receivers;
            message.subject = subject;
            // Send moved the clock once and set the message's change time from it, so the same
            // second can be read here.
            message.mtime = system->requestTime;
            model[creator].sent[id] = subject;
            history += " send" + std::to_string(id);
        } else if (operation < 4) {
            const std::string subject = "s" + std::to_string(++subjects);
            Change(target, subject);
            history += " change" + std::to_string(target) + "=" + subject;
            messages[target].subject = subject;
            messages[target].mtime = system->requestTime;
        } else if (operation < 6) {
            ModelMessage& message = messages[target];
            const std::vector<const char*> receivers = someReceivers(message.creator);
            SetReceivers(target, receivers);
            history += " set" + std::to_string(target) + "=";
            for (const char* name : receivers)
                history += name;
            const std::set<std::string> next(receivers.begin(), receivers.end());
            // Compared with the old set, which is why it is replaced only after both loops. A user
            // who is in both sets gets no new time.
            for (const std::string& name : message.receivers) {
                if (!next.count(name))
                    message.leftAt[name] = system->requestTime;
            }
            for (const std::string& name : next) {
                // Only a former receiver comes back; somebody named for the first time gets the
                // message as a new one.
                if (message.everReceived.count(name) && !message.receivers.count(name))
                    message.backAt[name] = system->requestTime;
            }
            message.receivers = next;
            message.everReceived.insert(next.begin(), next.end());
        } else if (operation < 7) {
            // A user puts one of the elements into the Trash.
            const char* name = names[pick(names.size())];
            std::vector<uint32_t> shown;
            // Chosen from what the user's last import brought. That can be an element of a user
            // who left or of a deleted message, which may go into the Trash too.
            for (const auto& [id, element] : model[name].received) {
                if (!element.trashed)
                    shown.push_back(id);
            }
            if (shown.empty())
                continue;
            const uint32_t id = shown[pick(shown.size())];
            // Received also logs the user in, and the move below works on that user's folders.
            HTarget* element = Received(name, id);
            ASSERT_NE(element, nullptr) << "step " << step << ":" << history;
            ASSERT_EQ(MoveElementToTrash(element->GetID()), 1);
            model[name].received[id].trashed = true;
            history += std::string(" trash") + std::to_string(id) + name;
        } else if (operation < 8) {
            // The message was stored before it is deleted (the store gives
            // the id of an object never stored again).
            if (unstored.count(target))
                Restart();
            ModelMessage& message = messages[target];
            Delete(target);
            history += " delete" + std::to_string(target);
            message.deleted = true;
            // Uses the current receivers, as Delete does with "UIDs", so former receivers stay
            // outside.
            message.deletedFor = message.receivers;
            message.deletedFor.insert(message.creator);
        } else {
            const char* name = names[pick(names.size())];
            Import(name);
            // The real import and the model take the same step before they are compared; other
            // users' models stay behind just as their folders do.
            importModel(name);
            history += std::string(" import") + name;
            std::multiset<ElementView> expected;
            for (const auto& [id, element] : model[name].received) {
                expected.insert({id, false, element.subject, element.out, element.trashed});
                outsSeen += element.out;
                deletionsSeen += messages[id].deleted;
            }
            // The creator's elements are never out, and the run puts only received ones into the
            // Trash, so both marks are false.
            for (const auto& [id, subject] : model[name].sent)
                expected.insert({id, true, subject, false});
            ASSERT_EQ(Elements(name), expected) << "step " << step << ", " << name << ":" << history;
        }
        // From time to time the run goes on in a new process, so what was built up has to survive
        // being stored and read again. Only ids are kept across it, no objects.
        if (step % 50 == 0)
            Restart();
    }
    // The run met elements of users who left, and deleted messages whose
    // elements those users keep.
    EXPECT_GT(outsSeen, 0);
    EXPECT_GT(deletionsSeen, 0);
    EXPECT_NE(history.find("trash"), std::string::npos);
}

} // namespace

namespace {

// The order matters: the mixed run gives process n the user n % 3, and lists of receivers are
// compared in this order. With 16 processes Alice gets six, Bob and Carol five each.
constexpr const char* kUsers[] = {"Alice", "Bob", "Carol"};

// Whom a user of the mixed run writes to: both other users.
std::vector<const char*> OthersThan(const char* name)
{
    std::vector<const char*> others;
    for (const char* user : kUsers)
        if (std::string(user) != name)
            others.push_back(user);
    return others;
}

// A multiset, so a follow stored twice shows. A message without follows gives an empty one.
std::multiset<std::string> FollowTexts(HObject* message)
{
    std::multiset<std::string> texts;
    auto* follows = InterfaceOf<HCollection>(message->GetObject("Follows"));
    for (HIterator* walk = follows ? follows->GetIterator() : nullptr; walk && walk->HasNext();)
        texts.insert(walk->GetNext()->GetProperty("Data")->GetText());
    return texts;
}

// Every follow's number once, none above the message's highest.
void ExpectDistinctFollowNumbers(HObject* message)
{
    std::set<int32_t> numbers;
    const int32_t highest = message->GetProperty("MaxFollowNum")->GetInt();
    auto* follows = InterfaceOf<HCollection>(message->GetObject("Follows"));
    for (HIterator* walk = follows ? follows->GetIterator() : nullptr; walk && walk->HasNext();) {
        const int32_t number = walk->GetNext()->GetProperty("No")->GetInt();
        EXPECT_TRUE(numbers.insert(number).second) << "number " << number << " twice";
        // Gaps are allowed, since a removed follow leaves its number unused: two follows with the
        // second removed leave number 1 under a highest of 2.
        EXPECT_TRUE(number >= 1 && number <= highest) << number;
    }
}

// The messages of a set by subject; a subject found twice fails.
std::map<std::string, HObject*> BySubject(HObject* set)
{
    std::map<std::string, HObject*> messages;
    auto* collection = InterfaceOf<HCollection>(set);
    for (HIterator* walk = collection ? collection->GetIterator() : nullptr; walk && walk->HasNext();) {
        HObject* message = walk->GetNext();
        // The first message stays in the map and the second is only reported, so the caller can go
        // on checking.
        EXPECT_TRUE(messages.emplace(message->GetProperty("Subject")->GetText(), message).second)
            << message->GetProperty("Subject")->GetText();
    }
    return messages;
}

} // namespace

// 16 processes at once, each operation a request of its own that is made
// again when a store answers busy (102, the only answer allowed): messages to
// both other users in the numbered files and in the "Message" store, follows
// on their own messages and on two shared ones, whole messages deleted,
// follows removed, and each process's user importing in between. Afterwards
// every message, receiver, follow number, list entry and element is there
// exactly once, and nothing of a deleted message is left.
TEST_F(MessageImportTest, SixteenProcessesMixingSendsFollowsDeletionsAndImportsLoseNothing)
{
    constexpr int kProcesses = 16;
    constexpr int kAttempts = 20;
    constexpr int32_t kStart = 1700000000;
    auto userOf = [](int process) { return kUsers[process % 3]; };
    // Gives every subject and follow text its process, such as "p3-d0". The checks afterwards read
    // the process back from it.
    auto text = [](int process, const std::string& what) { return "p" + std::to_string(process) + "-" + what; };
    // A message of the "Message" store as the application sends one.
    auto sendStored = [&](const std::string& subject) {
        std::vector<uint32_t> ids;
        for (const char* name : OthersThan(system->user->GetProperty("Name")->GetText()))
            ids.push_back(UserID(name));
        return CreateSampleMessage(TestArgs({{"Subject", TextValue(subject.c_str())}, {"Data", TextValue("body")}}),
                                   {}, ids.data(), static_cast<int32_t>(ids.size()));
    };
    auto followDistributed = [&](int32_t dbid, uint32_t id, const std::string& data) {
        NewFollowText follow;
        follow.data = data.c_str();
        follow.time = system->requestTime;
        return AddDistributedMessageFollow(dbid, id, follow);
    };

    LogIn("Alice");
    int32_t sharedDB = 0;
    // The two shared messages are made before the processes start. They are committed and the
    // system is closed, so every process opens the stores itself and finds them; their ids reach
    // it through the captured variables.
    const uint32_t sharedDistributed = MessageStoreTest::Send(OthersThan("Alice"), sharedDB, "shared distributed");
    const uint32_t sharedStored = sendStored("shared stored");
    system->Commit();
    system->Close();

    const bool allDone = RunChildProcessesTogether(kProcesses, [&](int process) {
        const char* me = userOf(process);
        // Counts attempts, not requests, so a repeated request is made in a later second than the
        // one that was refused.
        int32_t step = 0;
        // One request of its own, answering what the operation answered (0,
        // nothing done, fails the process); a busy store leaves nothing
        // behind and the request is made again.
        auto request = [&](const std::function<int()>& body) {
            // Gives up after 20 attempts, and the process then fails.
            for (int attempt = 0; attempt < kAttempts; ++attempt) {
                try {
                    // Every attempt starts with a new system, so nothing that a refused attempt
                    // changed in memory is carried into the next.
                    NewProcessSystem();
                    system->requestTime = kStart + ++step;
                    LogIn(me);
                    // The code 0 is caught just below like any other. As it is not 102, the
                    // process ends with a failure instead of trying again.
                    if (body() == 0)
                        HTHROW(HToolsException, 0);
                    // The commit lies inside the try, because a store can also answer busy at that
                    // point. The operation is then repeated as a whole and overwrites the ids it
                    // had noted.
                    system->Commit();
                    system->Close();
                    return true;
                } catch (const HToolsException& e) {
                    system->Close();
                    if (e.GetCode() != 102) {
                        fprintf(stderr, "process %d, request %d: code %d\n", process, step, e.GetCode());
                        return false;
                    }
                } catch (const HException&) {
                    fprintf(stderr, "process %d, request %d: not a server answer\n", process, step);
                    return false;
                }
            }
            return false;
        };
        // Index 0 is the message that stays and gets follows, index 1 the one that is deleted.
        int32_t dbid[2] = {};
        uint32_t distributed[2] = {};
        uint32_t stored[2] = {};
        // In the two arrays of follows the index means the store instead: 0 for the numbered
        // files, 1 for the "Message" store. They hold the ids that are removed later.
        uint32_t sharedFollows[2] = {};
        uint32_t ownFollows[2] = {};
        bool done = true;
        for (int i = 0; i < 2 && done; ++i) {
            const std::string number = std::to_string(i);
            const std::string subject = text(process, "d" + number);
            done = request([&] {
                       // The assignment is also the answer: an id of 0 means that nothing was sent
                       // and fails the request.
                       return distributed[i] = MessageStoreTest::Send(OthersThan(me), dbid[i], subject.c_str());
                   }) &&
                   request([&] { return stored[i] = sendStored(text(process, "s" + number)); }) &&
                   request([] { return ImportNewMessagesToMyFolder(); });
        }
        // Follows on the shared messages and on their own ones; the first
        // shared follow and the newest own follow are removed again.
        return done &&
               request([&] {
                   // The requests are joined by &&, so each one starts only after the one before
                   // was committed, and the first failure ends the process. This follow is one of
                   // those removed again.
                   return sharedFollows[0] = followDistributed(sharedDB, sharedDistributed, text(process, "shared0"));
               }) &&
               request([&] { return sharedFollows[1] = Follow(sharedStored, text(process, "shared0")); }) &&
               request([&] { return followDistributed(dbid[0], distributed[0], text(process, "own0")); }) &&
               request([&] { return Follow(stored[0], text(process, "own0")); }) &&
               request([&] { return followDistributed(sharedDB, sharedDistributed, text(process, "shared1")); }) &&
               request([&] { return Follow(sharedStored, text(process, "shared1")); }) &&
               request([&] {
                   // The newest follow on the process's own message. Nobody else follows there, so
                   // after its removal "own0" remains, with 2 as the highest number.
                   return ownFollows[0] = followDistributed(dbid[0], distributed[0], text(process, "own1"));
               }) &&
               request([&] { return ownFollows[1] = Follow(stored[0], text(process, "own1")); }) &&
               request([&] { return DeleteDistributedMessage(dbid[1], distributed[1], false); }) &&
               request([&] { return DeleteStoreMessage(stored[1], true, false); }) &&
               request([&] {
                   // By now this process has added "shared1" too, so the removed follow is not the
                   // newest of the message.
                   return RemoveDistributedMessageFollow(sharedDB, sharedDistributed, sharedFollows[0], false);
               }) &&
               request([&] { return RemoveMessageFollow(sharedStored, sharedFollows[1], true, false); }) &&
               request([&] { return RemoveDistributedMessageFollow(dbid[0], distributed[0], ownFollows[0], false); }) &&
               request([&] { return RemoveMessageFollow(stored[0], ownFollows[1], true, false); }) &&
               request([] { return ImportNewMessagesToMyFolder(); });
    });
    ASSERT_TRUE(allDone);

    // Each user's next visit brings in what came after the user's last
    // import.
    NewProcessSystem();
    // Later than the processes' own requests: each makes 21, which end at kStart + 21 when no
    // store was busy.
    system->requestTime = kStart + 100;
    for (const char* user : kUsers) {
        LogIn(user);
        ASSERT_EQ(ImportNewMessagesToMyFolder(), 1);
    }
    system->Commit();
    // The checks read what was stored, not objects left over from the imports above.
    NewProcessSystem();

    // The messages left, each once, in the file its "DBID" names, with its
    // receivers once each.
    std::multiset<std::string> expectedDistributed{"shared distributed"};
    // The messages "d1" and "s1" were deleted, so each side keeps one message per process and the
    // shared one, 17 in all.
    std::multiset<std::string> expectedStored{"shared stored"};
    for (int process = 0; process < kProcesses; ++process) {
        expectedDistributed.insert(text(process, "d0"));
        expectedStored.insert(text(process, "s0"));
    }
    EXPECT_EQ(SubjectsInMessageFiles(), expectedDistributed);
    std::map<std::string, HObject*> distributedBySubject;
    std::set<std::string> numbered;
    for (int32_t dbid = 1; dbid <= GetMessageDatabaseMax(); ++dbid) {
        // Noted even if the file does not exist, so that the walk through the directory below can
        // leave out the numbered files.
        numbered.insert(MessageFilePath(dbid));
        if (!std::filesystem::exists(MessageFilePath(dbid)))
            continue;
        for (const auto& [subject, message] : BySubject(GetDistributedPrivateMessages(dbid))) {
            EXPECT_EQ(message->GetProperty("DBID")->GetInt(), dbid) << subject;
            EXPECT_EQ(FindDistributedMessage(dbid, message->GetID()), message) << subject;
            // BySubject finds a subject repeated within one file. One repeated across two files
            // would overwrite here, but the comparison of all subjects above has already counted
            // it.
            distributedBySubject[subject] = message;
        }
    }
    // Every other store file (the main store, "Message", "Forum", the
    // catalogue) passes Python's integrity check too, and no store was left
    // half-made.
    int storeFiles = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch / "data")) {
        const std::string path = entry.path().string();
        // A name with ".new" in it would be a store whose making was not completed.
        EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos) << path;
        if (entry.path().extension() != ".odbx" || numbered.count(path))
            continue;
        ++storeFiles;
        std::string integrity;
        const std::vector<std::string> subjects = SubjectsInPython(path, 0, integrity);
        EXPECT_EQ(integrity, "ok") << path;
        // Only the file of the "Message" store may hold messages; in the other three the list of
        // subjects must be empty.
        EXPECT_EQ(std::multiset<std::string>(subjects.begin(), subjects.end()),
                  path == scratch / "data/message.odbx" ? expectedStored : std::multiset<std::string>{})
            << path;
    }
    EXPECT_EQ(storeFiles, 4);
    std::map<std::string, HObject*> storedBySubject = BySubject(GetMessageTree(true));
    // The loops below go over what was found, so a lost message would simply not be checked. The
    // sizes rule that out first.
    ASSERT_EQ(storedBySubject.size(), expectedStored.size());
    ASSERT_EQ(distributedBySubject.size(), expectedDistributed.size());

    // Receivers and follows: numbers distinct, none lost.
    std::multiset<std::string> sharedTexts;
    // Only "shared1" of each process is left, 16 texts on each shared message, since every
    // "shared0" was removed.
    for (int process = 0; process < kProcesses; ++process)
        sharedTexts.insert(text(process, "shared1"));
    for (const std::map<std::string, HObject*>* messages : {&distributedBySubject, &storedBySubject}) {
        for (const auto& [subject, message] : *messages) {
            SCOPED_TRACE(subject);
            const bool shared = subject.rfind("shared", 0) == 0;
            // The number is read from the subject: "p12-d0" without its first letter is "12-d0",
            // and the conversion stops at the dash with 12.
            const int process = shared ? 0 : std::stoi(subject.substr(1));
            const char* creator = shared ? "Alice" : userOf(process);
            const std::vector<const char*> others = OthersThan(creator);
            EXPECT_EQ(Receivers(message), std::vector<std::string>(others.begin(), others.end()));
            EXPECT_EQ(message->GetProperty("UID")->GetDWord(), UserID(creator));
            ExpectDistinctFollowNumbers(message);
            EXPECT_EQ(FollowTexts(message), shared ? sharedTexts : std::multiset<std::string>{text(process, "own0")});
            // Removed follows do not give their numbers back. A shared message got two follows
            // from each of 16 processes, so its highest is 32 although 16 remain; an own message
            // got two and keeps one.
            EXPECT_EQ(message->GetProperty("MaxFollowNum")->GetInt(), shared ? 2 * kProcesses : 2);
        }
    }

    // The store's lists and each user's elements: one per message of the
    // "Message" store that the user sent or received, none of the deleted
    // ones; every element in its folder once and up to date. Of the
    // numbered files' messages the sender keeps one copy each; receivers'
    // copies and the removal of a deleted message's copies come with the
    // notification queue's notices, which this program does not deliver.
    for (const char* user : kUsers) {
        SCOPED_TRACE(user);
        std::multiset<ElementView> expected;
        std::set<uint32_t> received;
        for (const auto& [subject, message] : storedBySubject) {
            const bool sent = message->GetProperty("UID")->GetDWord() == UserID(user);
            // Every message went to both other users, so each user is the sender or a receiver of
            // all 17, and none of them has left or used the Trash.
            expected.insert({message->GetID(), sent, subject, false, false});
            if (!sent)
                received.insert(message->GetID());
        }
        std::multiset<std::string> expectedSentCopies;
        if (std::string(user) == "Alice")
            expectedSentCopies.insert("shared distributed");
        for (int process = 0; process < kProcesses; ++process)
            if (std::string(user) == userOf(process))
                expectedSentCopies.insert({text(process, "d0"), text(process, "d1")});
        // The elements are split by subject: "-d" occurs only in those of the numbered files, as
        // "p3-d1", and the shared one is named in full.
        std::multiset<ElementView> storeElements;
        std::multiset<std::string> sentCopies;
        for (const ElementView& view : Elements(user)) {
            if (view.subject.find("-d") != std::string::npos || view.subject == "shared distributed") {
                // A received copy could only come from a notice, so each of these must be a sent
                // one.
                EXPECT_TRUE(view.sent) << view;
                sentCopies.insert(view.subject);
            } else {
                storeElements.insert(view);
            }
        }
        EXPECT_EQ(storeElements, expected);
        EXPECT_EQ(sentCopies, expectedSentCopies);
        int32_t inFolders = 0;
        for (HFolder* folder : {GetMyFolderInbox(), GetMyFolderSent()})
            inFolders += GetFolderElementRelation(folder)->GetEntryCount();
        // Counts the links of the folders against the elements. An element in both folders would
        // make the sum too large, one in neither too small. For Alice it is 17 and 13 copies, for
        // the others 17 and 10.
        EXPECT_EQ(inFolders, static_cast<int32_t>(expected.size() + expectedSentCopies.size()));
        for (HTarget* element : AllElements(user)) {
            // Elements of the numbered files carry their file's number, and their messages are not
            // in the "Message" store looked up below.
            if (element->GetProperty("DBID")->GetInt() != 0)
                continue;
            HObject* message = FindStoreMessage(element->GetProperty("EID")->GetDWord(), true);
            // An element without its message would be left over from a deletion.
            EXPECT_NE(message, nullptr) << element->GetProperty("Subject")->GetText();
            if (message) {
                EXPECT_EQ(GetElementMTime(element), message->GetProperty("MTime")->GetTimeStamp())
                    << element->GetProperty("Subject")->GetText();
            }
        }
        // Every message received, the deleted ones too, is listed once on
        // the store's side and was imported once.
        const std::vector<uint32_t> listed = ListIds(StoreUser(user), "RIDs");
        // The set drops repeated ids, so equal sizes mean that no id was listed twice by processes
        // writing at the same time.
        const std::set<uint32_t> distinct(listed.begin(), listed.end());
        EXPECT_EQ(distinct.size(), listed.size());
        // The shared message counts for everyone but Alice, who sent it. Every process of another
        // user adds two, the deleted one included: Alice gets 10 times 2, which is 20, and Bob 1
        // and 11 times 2, which is 23.
        size_t receivedInAll = std::string(user) == "Alice" ? 0 : 1;
        for (int process = 0; process < kProcesses; ++process)
            receivedInAll += std::string(user) == userOf(process) ? 0 : 2;
        EXPECT_EQ(listed.size(), receivedInAll);
        for (uint32_t id : received)
            EXPECT_EQ(distinct.count(id), 1u) << id;
        // AllElements has left this user logged in, so this is the user's own list. It is compared
        // without regard to order.
        const std::vector<uint32_t> imported = ListIds(GetMyFolderObject(), "RIDs");
        EXPECT_EQ(std::multiset<uint32_t>(imported.begin(), imported.end()),
                  std::multiset<uint32_t>(listed.begin(), listed.end()));
        auto* deleted = InterfaceOf<HRecord>(StoreUser(user)->GetObject("DIDs"));
        ASSERT_NE(deleted, nullptr);
        // Each process deleted one message of this store, and its creator and both receivers were
        // noted. That is all three users, so each has 16 entries.
        EXPECT_EQ(deleted->GetValueCount(), kProcesses);
    }
}
