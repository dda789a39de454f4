// Who may use the personal folders: every operation works on the login
// user's own objects, so a guest is refused before anything is read or made.
#include <gtest/gtest.h>

#include "MyFolderFixture.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderFilters.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolderWhatsNew.h"
#include "QVObject/myfolder/MyFolders.h"

namespace {

using Access = MyFolderTest;

TEST_F(Access, AGuestIsRefusedEverywhereAndNothingChanges)
{
    // These objects are made while the owner is logged in. The guest's calls then name ids that
    // exist, so a refusal cannot come from an unknown folder or element.
    const uint32_t folder = AddMyFolder("Mine", "", 0);
    const uint32_t element = AddMessage(GetMyFolderInbox(), 5, other, 100)->GetID();
    const uint32_t memo = AddMemo("note", "", folder, "");
    FakeRequest form;
    form.Set("Name", "f").Set("ConditionCount", 1).Set("Type0", "Subject").Set("Text0", "a").Set("Expr0", "CO");
    const uint32_t filter = AddMyFolderFilter(&form, folder);
    // Leaves no pending change from the preparation, so that HasChanges reports only what the
    // refused calls did.
    Reload();
    // User 0 stands for the guest from here on.
    system.userID = 0;
    const int32_t dusts = 3;
    HItems<HSmartLastElement> heads;
    // The lambdas hold references to the locals above, which outlive the loop, and drop any value
    // the call returns.
    const struct {
        const char* name;
        std::function<void()> action;
    } cases[] = {
        {"add folder", [&] { AddMyFolder("x", "", 0); }},
        {"modify folder", [&] { ModifyMyFolder(folder, "x", "", 0); }},
        {"delete folder", [&] { DeleteMyFolder(folder, true, nullptr); }},
        {"empty folder", [&] { DeleteAllElements(folder, true, true, true, nullptr); }},
        {"add memo", [&] { AddMemo("x", "", folder, ""); }},
        {"modify memo", [&] { ModifyMemo(memo, "x", "", ""); }},
        {"memo total", [&] { GetMemoTotalSize(); }},
        {"memo limit", [&] { IsMemoLimitExceeded(0); }},
        {"move element", [&] { MoveMyFolderElements({element}, folder); }},
        {"delete element", [&] { DeleteMyFolderElement(element, true); }},
        {"remove elements", [&] {
             std::vector<uint32_t> ids{element};
             RemoveMessageElements(ids, true, nullptr);
         }},
        {"clean trash", [&] { CleanMyFolderTrash(true); }},
        {"trash setting", [&] { SetMyFolderTrash(0, &dusts); }},
        {"add filter", [&] { AddMyFolderFilter(&form, folder); }},
        {"modify filter", [&] { ModifyMyFolderFilter(filter, &form, folder); }},
        {"delete filter", [&] { DeleteMyFolderFilter(filter); }},
        {"subscribe set", [&] { SetMyFolderSubscribeSet({"inbox"}, {}); }},
        {"subscribed", [&] { IsMyFolderSubscribed(folder); }},
        {"unsubscribe element", [&] { MarkMyFolderElementUnsubscribed(element); }},
        {"what's new", [&] { GetFolderWhatsNewHead(heads, "Inbox", 0); }},
    };
    for (const auto& c : cases) {
        // The same code is expected from all of them, also from those that only read, such as the
        // memo total.
        EXPECT_EQ(ThrownText(c.action), "server 10102") << c.name;
        // Checked after each call and not once at the end, so the first failure names the
        // operation that left a change.
        EXPECT_FALSE(HasChanges()) << c.name;
    }
    // The list was passed in to be filled, so it shows whether the refusal came before the first
    // entry was added.
    EXPECT_EQ(heads.GetCount(), 0);
}

}  // namespace
