// The command object "Alert" (see HAlertCommand.h).
#include "QV/command/HAlertCommand.h"

#include <string>

#include "QVObject/notify/AlertQueueProcessing.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/HPrivateAlerts.h"
#include "QVObject/notify/HPrivateExternalAlerts.h"
#include "QVObject/notify/MentionCount.h"
#include "QVObject/notify/MentionList.h"
#include "QVObject/notify/MentionStore.h"
#include "QVObject/notify/SimpleReplies.h"
#include "objects/model/HContainerList.h"

// Runs a script call by looking its method name up in a table and calling the matching handler.
// The handlers take positional arguments, pass them to HAlertLogic and wrap the outcome as a
// script value: null from those that read off, confirm or delete, an object, integer or boolean
// from those that ask. They share no field of this class, so none depends on another having run
// first.
const HValue* HAlertCommand::Call(const char* method, HArgs& args)
{
    // A new handler needs a row here as well as its declaration, because DispatchCommand is given
    // only this table. It is built once, on the first call, and serves every later one.
    static const HCommandMethod<HAlertCommand> table[] = {
        {"Read", 0, &HAlertCommand::Read},
        {"DeletePersonalAlert", 1, &HAlertCommand::DeletePersonalAlert},
        {"DeletePersonalAppAlert", 3, &HAlertCommand::DeletePersonalAppAlert},
        {"GetPrivateAlerts", 0, &HAlertCommand::GetPrivateAlerts},
        {"GetPrivateExternalAlerts", 0, &HAlertCommand::GetPrivateExternalAlerts},
        {"ConfirmSimpleReply", 0, &HAlertCommand::ConfirmSimpleReply},
        {"GetMentionByAppName", 0, &HAlertCommand::GetMentionByAppName},
        {"GetMentionByLibraryID", 0, &HAlertCommand::GetMentionByLibraryID},
        {"ReadMention", 2, &HAlertCommand::ReadMention},
        {"CountMention", 0, &HAlertCommand::CountMention},
        {"IsMention", 0, &HAlertCommand::IsMention},
        {"GetMentionNotificationID", 0, &HAlertCommand::GetMentionNotificationID},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HAlertCommand::Read(HArgs& args)
{
    // Kept in a named local because the next statement uses its text pointer. An empty group
    // becomes nullptr, and the last two arguments swap places: Read("a", 7, 1) calls
    // ProcessAlertQueue("a", true, 7).
    const HBasicString<> group = CommandArgText(args, 0);
    HAlertLogic::ProcessAlertQueue(group.IsEmpty() ? nullptr : group.GetText(), CommandArgInt(args, 2) != 0,
                                   CommandArgID(args, 1));
    return CommandNull();
}

const HValue* HAlertCommand::DeletePersonalAlert(HArgs& args)
{
    HAlertLogic::DeletePersonalAlert(HAlertLogic::GetAlerts(), CommandArgID(args, 0));
    return CommandNull();
}

const HValue* HAlertCommand::DeletePersonalAppAlert(HArgs& args)
{
    // The key joins the second and third arguments; the string must stay alive until the delete
    // below has used its c_str().
    const std::string key = HAlertLogic::MakeUniqueId(CommandArg(args, 1), CommandArgText(args, 2).GetText());
    const HValue& time = CommandArg(args, 3);
    // Only a positive value tagged as a time stamp counts. A stamp of 500 gives 500; a stamp of
    // -5, or a 500 passed as another type, gives 0.
    const int32_t since = time.GetTag() == HValue::kTimeStamp && time.GetTimeStamp() > 0 ? time.GetTimeStamp() : 0;
    HAlertLogic::DeletePersonalAppAlert(CommandArgText(args, 0).GetText(), key.c_str(), since);
    return CommandNull();
}

const HValue* HAlertCommand::GetPrivateAlerts(HArgs& args)
{
    return CommandObject(HAlertLogic::GetPrivateAlerts(CommandArgText(args, 0).GetText()));
}

const HValue* HAlertCommand::GetPrivateExternalAlerts(HArgs& args)
{
    return CommandObject(HAlertLogic::GetPrivateExternalAlerts(CommandArgText(args, 0).GetText()));
}

const HValue* HAlertCommand::ConfirmSimpleReply(HArgs&)
{
    HAlertLogic::ConfirmSimpleReply();
    return CommandNull();
}

const HValue* HAlertCommand::GetMentionByAppName(HArgs& args)
{
    return CommandObject(HAlertLogic::GetNotificationMap(CommandArgText(args, 0).GetText()));
}

const HValue* HAlertCommand::GetMentionByLibraryID(HArgs& args)
{
    return CommandObject(HAlertLogic::GetLibraryNotifications(CommandArgID(args, 0)));
}

const HValue* HAlertCommand::ReadMention(HArgs& args)
{
    HAlertLogic::RemoveItemNotifications(CommandArgText(args, 0).GetText(), CommandArgID(args, 1),
                                         CommandArgID(args, 2));
    return CommandNull();
}

const HValue* HAlertCommand::CountMention(HArgs&)
{
    return CommandInt(HAlertLogic::CountMentions(1, 0));
}

const HValue* HAlertCommand::IsMention(HArgs& args)
{
    // The table row carries 0, so a short call is answered here with false. With exactly two
    // arguments the third is still read, through CommandArgID.
    if (args.GetCount() < 2)
        return CommandFalse();
    return CommandBoolean(
        HAlertLogic::IsMention(CommandArgText(args, 0).GetText(), CommandArgID(args, 1), CommandArgID(args, 2)));
}

const HValue* HAlertCommand::GetMentionNotificationID(HArgs& args)
{
    // Same test as in IsMention, but the answer is an integer, so a short call gives 0.
    if (args.GetCount() < 2)
        return CommandInt(0);
    return CommandInt(static_cast<int32_t>(HAlertLogic::GetMentionNotificationID(
        CommandArgText(args, 0).GetText(), CommandArgID(args, 1), CommandArgID(args, 2))));
}
