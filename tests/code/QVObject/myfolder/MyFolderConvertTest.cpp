// The move of mail out of the personal folders on a real store: folders
// with their tree, special-folder marks and subscriptions, the filters
// split by what they filter, the spam filter, the elements that move (with
// their unread counts and trash entries) and those that stay, the copied
// settings, and a user whose mail was moved already.
#include "QVObject/myfolder/MyFolderConvert.h"

#include "MyFolderFixture.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderFilters.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Keeps the collection's order, which the filter checks below compare as well. Without an iterator
// the result is empty.
std::vector<HObject*> Members(HObject* collection)
{
    std::vector<HObject*> members;
    HIterator* it = InterfaceOf<HCollection>(collection)->GetIterator();
    while (it && it->HasNext())
        members.push_back(it->GetNext());
    return members;
}

// A property without text reads as "", so this cannot tell an absent value from an empty one. The
// tests use IsEmpty where that matters.
std::string Text(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

// Starts each test with two personal folders, B inside A, and a mail object that holds no elements
// yet.
class MyFolderConvertTest : public MyFolderTest {
protected:
    void SetUp() override
    {
        // Comes first, as the folder calls below work on the objects of the login user.
        system.userID = owner;
        personal = InterfaceOf<HTarget>(GetGeneralSystem()->GetObject("Personal"));
        mail = InterfaceOf<HTarget>(GetChildObject(personal, "Mail", IFACE_TARGET, "Object"));
        a = GetMyFolder(AddMyFolder("A", "memo", 0));
        b = GetMyFolder(AddMyFolder("B", "", a->GetID()));
    }
    // Makes an element of the given type and puts it into the folder. It does not touch the
    // folder's unread count, so a test that needs one sets it by hand.
    HTarget* Element(HFolder* folder, const char* type, int32_t ctime, int read)
    {
        HTarget* element = CreateMyFolderElement(GetMyFolderElementMap(), type, ctime, ctime + 5);
        element->SetProperty("Read", read);
        PutElementIntoFolder(element, folder, false);
        return element;
    }
    HTarget* Filter(const char* name, int mailFlag, int messageFlag, HFolder* folder)
    {
        HContainerList* filters = GetMyFolderFilterList();
        auto* filter = dynamic_cast<HTarget*>(CreateObjectByClassName("Object", filters));
        EXPECT_EQ(filters->AddTail(filter), 1);
        filter->SetProperty("Name", name);
        filter->SetProperty("Mail", mailFlag);
        filter->SetProperty("Message", messageFlag);
        // The result is not needed. The call is there for the folder's list of filters, which the
        // filter is linked to in the next step.
        GetRelationObject(folder, "Filters", RELATION_LIST, "Folder", "Relation");
        EXPECT_EQ(filter->AddRelation("Folder", folder, "Filters", RELATION_LIST_LINK), 1);
        return filter;
    }
    // Searches by name because a moved folder is a new object with another id. Null when there is
    // none.
    static HFolder* MailFolderNamed(HObject* mailObject, const char* name)
    {
        return dynamic_cast<HFolder*>(FindItemByProperty(mailObject->GetObject("Folders"), name, "Name", 0));
    }
    // Gives 0 both for an empty relation and for one that is not there.
    static int32_t Entries(HObject* folder, const char* relation)
    {
        auto* map = dynamic_cast<HTimeStampMap*>(InterfaceOf<HTarget>(folder)->GetRelation(relation, RELATION_MAP, nullptr));
        return map ? map->GetEntryCount() : 0;
    }

    // These point into the store, so a test that goes on after Reload has to look them up again.
    HTarget* personal = nullptr;
    HTarget* mail = nullptr;
    HFolder* a = nullptr;
    HFolder* b = nullptr;
};

TEST_F(MyFolderConvertTest, MailMovesIntoTheMailApplication)
{
    HFolder* inbox = GetMyFolderInbox();
    HTarget* unread = Element(a, "Mail", 100, 0);
    // Matches the one unread mail in A, so that the move has a count to carry over.
    a->SetProperty("UnreadCount", 1);
    HTarget* sent = Element(b, "SentMail", 200, 1);
    HTarget* note = Element(a, "Memo", 300, 1);
    // The data type decides about a memo: this one is mail and moves, the next one is text and
    // stays.
    note->SetProperty("DataType", "Mail");
    HTarget* memo = Element(a, "Memo", 400, 1);
    memo->SetProperty("DataType", "Text");
    HTarget* message = Element(inbox, "Message", 500, 1);
    // The type is in lower case on purpose. It still has to count as mail, or only three elements
    // would arrive.
    HTarget* trashed = Element(GetMyFolderTrash(), "mail", 600, 1);
    trashed->SetProperty("DTime", HValue().SetTimeStamp(650));
    // The entry uses the same stamp as the element's DTime, 650.
    ASSERT_EQ(GetTrashDeletesRelation()->Add(MyFolderStamp(650), trashed), 1);
    // One filter for each case: for both kinds, for mail only and for messages only. The first has
    // to end up in both lists, the others in one.
    Filter("both", 1, 1, a);
    Filter("mail only", 1, 0, b);
    Filter("messages", 0, 1, inbox);
    HTarget* spam = InterfaceOf<HTarget>(GetChildObject(GetMyFolderObject(), "SpamFilter", IFACE_TARGET, "Object"));
    spam->SetProperty("Level", 3);
    spam->SetProperty("Message", 1);
    ASSERT_EQ(spam->AddRelation("Folder", b, "Filters", RELATION_LIST_LINK), 1);
    HValues* subscribe = GetSubscribeSet();
    // A fixed word, the id of a folder that moves and a number that belongs to no folder. The last
    // must be dropped on the way.
    subscribe->RemoveAll();
    subscribe->Add(HValue().SetString("inbox"));
    subscribe->Add(HValue().SetInt(static_cast<int32_t>(a->GetID())));
    subscribe->Add(HValue().SetInt(987654));
    GetMyFolderObject()->SetProperty("UseTrash", 1);
    GetMyFolderObject()->SetProperty("WN", 0);
    GetMyFolderObject()->SetProperty("CleanTrashTime", HValue().SetTimeStamp(1234));
    GetMyFolderObject()->SetProperty("RV", "text is no setting");
    // Noted before the reload, because the elements are looked up by id afterwards and the
    // pointers are not used again.
    const uint32_t ids[] = {unread->GetID(), sent->GetID(), note->GetID(), memo->GetID(), message->GetID(),
                            trashed->GetID()};
    Reload();

    EXPECT_TRUE(ConvertMailFolders());
    // What follows is read from the store again and not from objects the conversion still held.
    Reload();
    HObject* cabinet = GetMyFolderObject();
    personal = InterfaceOf<HTarget>(GetGeneralSystem()->GetObject("Personal"));
    mail = InterfaceOf<HTarget>(personal->GetObject("Mail"));
    a = dynamic_cast<HFolder*>(FindItemByProperty(cabinet->GetObject("Folders"), "A", "Name", 0));
    HFolder* newA = MailFolderNamed(mail, "A");
    HFolder* newB = MailFolderNamed(mail, "B");
    ASSERT_NE(newA, nullptr);
    ASSERT_NE(newB, nullptr);
    EXPECT_EQ(Text(newA, "Memo"), "memo");
    EXPECT_EQ(newB->GetRelation("Parent"), newA);
    EXPECT_EQ(newA->GetRelation("MyFolder"), nullptr);
    EXPECT_EQ(a->GetRelation("NewMailFolder"), nullptr);
    // The special folders keep their mark, now on the mail object.
    EXPECT_NE(mail->GetRelation("Inbox"), nullptr);
    EXPECT_EQ(InterfaceOf<HTarget>(mail->GetRelation("Inbox"))->GetRelation("MailTop"), mail);

    auto* elements = dynamic_cast<HTimeStampMap*>(mail->GetObject("Elements"));
    ASSERT_NE(elements, nullptr);
    // The unread mail, the sent mail, the mail memo and the trashed mail.
    EXPECT_EQ(elements->GetEntryCount(), 4);
    EXPECT_EQ(GetMyFolderElementMap()->GetEntryCount(), 2); // the memo and the message stay
    EXPECT_EQ(a->GetProperty("UnreadCount")->GetInt(), 0);
    EXPECT_EQ(newA->GetProperty("UnreadCount")->GetInt(), 1);
    // The unread mail and the note have come from A. B's new folder gets the sent mail, and the
    // text memo alone stays behind in the old A.
    EXPECT_EQ(Entries(newA, "Elements"), 2);
    EXPECT_EQ(Entries(newA, "WhatsNew"), 2);
    EXPECT_EQ(Entries(newB, "Elements"), 1);
    EXPECT_EQ(Entries(a, "Elements"), 1);
    // An element keeps its id when it moves, and this lookup finds it under the mail object as
    // well as under the personal folders.
    HTarget* converted = GetMyFolderElementFrom(personal, ids[2]);
    EXPECT_EQ(Text(converted, "ElementType"), "Note");
    EXPECT_TRUE(converted->GetProperty("DataType")->IsEmpty());
    EXPECT_EQ(converted->GetRelation("Folder"), newA);
    EXPECT_EQ(GetMyFolderElementFrom(personal, ids[4])->GetRelation("Folder"), GetMyFolderInbox());
    auto* newTrash = dynamic_cast<HFolder*>(mail->GetRelation("Trash"));
    ASSERT_NE(newTrash, nullptr);
    EXPECT_EQ(Entries(newTrash, "Deletes"), 1);
    EXPECT_EQ(GetTrashDeletesRelation()->GetEntryCount(), 0);

    std::vector<std::string> mailFilters;
    for (HObject* f : Members(mail->GetObject("Filters")))
        mailFilters.push_back(Text(f, "Name"));
    EXPECT_EQ(mailFilters, (std::vector<std::string>{"both", "mail only"}));
    HObject* both = InterfaceOf<HCollection>(mail->GetObject("Filters"))->GetHead();
    // Once the lists are split, a filter no longer needs the mark that told the kinds apart:
    // Message is gone here and Mail is gone from those that stay.
    EXPECT_TRUE(both->GetProperty("Message")->IsEmpty());
    EXPECT_EQ(InterfaceOf<HTarget>(both)->GetRelation("Folder"), newA);
    std::vector<std::string> kept;
    for (HObject* f : Members(GetMyFolderFilterList())) {
        kept.push_back(Text(f, "Name"));
        EXPECT_TRUE(f->GetProperty("Mail")->IsEmpty());
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"both", "messages"}));
    // Unlike the other filters, the spam filter is not split. It moves whole, and its folder
    // becomes the new B.
    EXPECT_EQ(cabinet->GetObject("SpamFilter"), nullptr);
    HObject* mailSpam = mail->GetObject("SpamFilter");
    ASSERT_NE(mailSpam, nullptr);
    EXPECT_EQ(mailSpam->GetProperty("Level")->GetInt(), 3);
    EXPECT_TRUE(mailSpam->GetProperty("Message")->IsEmpty());
    EXPECT_EQ(InterfaceOf<HTarget>(mailSpam)->GetRelation("Folder"), newB);

    auto* newSet = dynamic_cast<HValues*>(mail->GetObject("Subscribe"));
    ASSERT_NE(newSet, nullptr);
    // Of the three entries "inbox" is kept as it is, A's id turns into the id of the new A, and
    // 987654 is gone.
    ASSERT_EQ(newSet->GetCount(), 2);
    EXPECT_STREQ(newSet->GetAt(0)->GetString(), "inbox");
    EXPECT_EQ(newSet->GetAt(1)->GetDWord(), newA->GetID());
    EXPECT_EQ(mail->GetProperty("UseTrash")->GetInt(), 1);
    // The value was 0, so the tag is checked: it tells a copied 0 from a setting that was not
    // copied.
    EXPECT_EQ(mail->GetProperty("WN")->GetTag(), HValue::kInteger);
    EXPECT_EQ(mail->GetProperty("CleanTrashTime")->GetTimeStamp(), 1234);
    // The text set under this name above is not an integer, so it is left out.
    EXPECT_TRUE(mail->GetProperty("RV")->IsEmpty());
    EXPECT_EQ(cabinet->GetProperty("FTime")->GetTimeStamp(), system.now);
}

TEST_F(MyFolderConvertTest, MovedMailIsNotMovedAgain)
{
    Element(a, "Mail", 100, 0);
    // The presence of this map, even empty, is what marks the mail as moved. The mail element
    // still lying in A does not change that.
    GetChildObject(mail, "Elements", IFACE_MAP, "MyFolderMap");
    Reload();
    EXPECT_FALSE(ConvertMailFolders());
    EXPECT_FALSE(HasChanges());
    // The mail stays where it was.
    EXPECT_EQ(GetMyFolderElementMap()->GetEntryCount(), 1);
}

TEST_F(MyFolderConvertTest, EachMailMemoIsCountedAsANoteAndNoFilterListIsMade)
{
    HTarget* note = Element(a, "Memo", 100, 1);
    // Lower case here, upper case in the first test: the data type is compared without regard to
    // case.
    note->SetProperty("DataType", "mail");
    note->SetProperty("Subject", "note");
    Element(a, "Memo", 200, 1)->SetProperty("DataType", "Text");
    Element(b, "Mail", 300, 1);
    Reload();
    // Asked through GetObject, so that the check itself does not make the list it expects to be
    // missing.
    ASSERT_EQ(GetMyFolderObject()->GetObject("Filters"), nullptr);

    std::vector<std::string> counted;
    // Joins the subject and the type as the callback sees them, so the expected text also proves
    // that the type was changed before the call.
    EXPECT_TRUE(ConvertMailFolders([&](HTarget* element) {
        counted.push_back(Text(element, "Subject") + " " + Text(element, "ElementType"));
    }));
    // Counted once it is a note; the other memo and the mail are no notes.
    EXPECT_EQ(counted, (std::vector<std::string>{"note Note"}));
    Reload();
    // With no filters to split, the conversion must leave both sides without a list and not create
    // an empty one.
    EXPECT_EQ(GetMyFolderObject()->GetObject("Filters"), nullptr);
    EXPECT_EQ(GetGeneralSystem()->GetObject("Personal")->GetObject("Mail")->GetObject("Filters"), nullptr);
}

} // namespace
