// Message drafts and memos (see MessageDrafts.h).
#include "QVObject/message/MessageDrafts.h"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "QVObject/common/HFolder.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageTermEntry.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "TXTools/values/HValue.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Fills two kinds of target from the same request arguments: the draft under "Personal", cleared
// and rewritten at each save, and a memo added to a personal folder. Both savers require a login,
// check a bulletin's term before they write, and then branch on "BC": a bulletin gets its target
// and term, a private message its options and receivers. The helpers serve both targets, so a
// change in one of them affects drafts and memos alike.
bool IsBulletin(const HProperties& args)
{
    return ArgumentValue(args, "BC").GetInt() != 0;
}

void CopyArguments(HObject* target, const HProperties& args, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        CopyArgument(target, args, name);
}

void SetFlag(HObject* target, const char* name, bool on)
{
    target->SetProperty(name, HValue().SetInt(on ? 1 : 0));
}

void SetIntegerArgument(HObject* target, const HProperties& args, const char* name)
{
    target->SetProperty(name, HValue().SetInt(ArgumentValue(args, name).GetInt()));
}

HVector* EmptyIdList(HObject* owner, const char* listName)
{
    auto* list = InterfaceOf<HVector>(GetIdList(owner, listName));
    // GetIdList may hand back a list that already holds ids; emptying it makes the new ids replace
    // the old ones instead of adding to them.
    list->RemoveAll();
    return list;
}

// Every argument of the name, in order.
void AppendIds(HVector* list, const HProperties& args, const char* argument)
{
    for (uint32_t id : ArgumentIDs(args, argument))
        list->Add(HValue().SetInt(static_cast<int32_t>(id)));
}

void SetBulletinTarget(HObject* target, const HProperties& args)
{
    CopyArguments(target, args, {"GID", "CID"});
    // The request states the opposite of what is stored: "CanFollow" 0 gives "DisableFollow" 1,
    // and any other number gives 0.
    SetFlag(target, "DisableFollow", ArgumentValue(args, "CanFollow").GetInt() == 0);
}

void SetPrivateOptions(HObject* target, const HProperties& args)
{
    SetIntegerArgument(target, args, "UseConfirm");
    SetIntegerArgument(target, args, "EditableByReceivers");
}

bool IsDecimal(const char* text)
{
    // Empty text is no number, so the caller never converts it to folder 0. Signs and blanks fail
    // too: "12" passes, "-5" and "12a" do not.
    if (!text || !*text)
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

// The folder "MemoFID" names; "Unsent" when it is absent or names none. A
// form sends the folder id as text.
uint32_t MemoFolder(const HProperties& args)
{
    HValue named = ArgumentValue(args, "MemoFID");
    const std::string text = named.IsEmpty() ? "" : named.GetString();
    // Text "12" becomes the integer 12 before the lookup, while text such as "12a" goes to
    // ResolveMyFolder unchanged. A value that is already an integer is left alone.
    if (named.GetTag() != HValue::kInteger && IsDecimal(text.c_str()))
        named.SetInt(static_cast<int32_t>(std::strtoul(text.c_str(), nullptr, 10)));
    // Absent and empty values skip the lookup and share the result 0 with a failed one, so all of
    // them end in the "Unsent" folder.
    const uint32_t folderID = text.empty() ? 0 : ResolveMyFolder(named, false);
    return folderID != 0 ? folderID : GetMyFolderUnsent()->GetID();
}

} // namespace

HObject* GetMessageDraft()
{
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    HObject* messages = GetChildObject(personal, "Message", IFACE_TARGET, "Object");
    return GetChildObject(messages, "SaveData", IFACE_TARGET, "Object");
}

int SaveMessageDraft(const HProperties& args)
{
    RequireLoginUserID();
    const bool bulletin = IsBulletin(args);
    // Runs before the old draft is cleared, so an exception from the term check leaves the
    // previous draft as it was.
    if (bulletin)
        CheckNewTerm(args);
    HObject* draft = GetMessageDraft();
    // The same object serves both kinds; without this, a bulletin saved after a private message
    // would keep that message's "UseConfirm" and "UIDs".
    draft->RemoveAllProperties();
    CopyArguments(draft, args, {"BC", "Subject", "Data", "HtmlData", "Group"});
    ApplySimpleReplySettings(draft, args, true);
    if (bulletin) {
        SetBulletinTarget(draft, args);
        CopyArguments(draft, args, {"SetPublish", "SetFinish"});
        ApplyTerm(draft, args, true);
    } else {
        SetPrivateOptions(draft, args);
        AppendIds(EmptyIdList(draft, "UIDs"), args, "UID");
    }
    RemoveEnquete(draft);
    SetEnqueteOptions(draft, args);
    AppendIds(EmptyIdList(draft, "FileIDs"), args, "File");
    return 1;
}

uint32_t SaveMessageMemo(const HProperties& args)
{
    RequireLoginUserID();
    const bool bulletin = IsBulletin(args);
    if (bulletin)
        CheckNewTerm(args);
    const std::vector<uint32_t> files = ArgumentIDs(args, "File");
    // Checked before AddMemo, so that an exception over a file leaves no memo behind.
    CheckMemoFiles(files);
    const HValue& group = ArgumentValue(args, "Group");
    const uint32_t id = AddMemo(ArgumentValue(args, "Subject").GetString(), ArgumentValue(args, "Data").GetString(),
                                MemoFolder(args), ArgumentValue(args, "HtmlData").GetString());
    HTarget* memo = GetMyFolderElement(id);
    AttachFilesToMemo(memo, files, group.GetString());
    memo->SetProperty("DataType", "Message");
    CopyArguments(memo, args,
                  {"BC", "Subject", "Data", "HtmlData", "Group", "DisableSimpleReply", "SimpleReplyName"});
    // Emptied for both kinds, so a bulletin memo ends with an empty "UIDs"; only the private
    // branch fills it.
    HVector* receivers = EmptyIdList(memo, "UIDs");
    if (bulletin) {
        SetBulletinTarget(memo, args);
        // A memo is not cleared as a whole like the draft, so each branch removes properties that
        // belong to the other kind.
        memo->RemoveProperty("UseConfirm");
        ApplyTerm(memo, args, true);
    } else {
        memo->RemoveProperty("GID");
        memo->RemoveProperty("DisableFollow");
        SetPrivateOptions(memo, args);
        AppendIds(receivers, args, "UID");
    }
    return id;
}
