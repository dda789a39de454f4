// The command object "Mail": sending, receiving, composing and address
// texts (see HMailCommand.h). Every element id names one of the acting
// user's own mails: the logic looks them up in his element map only.
#include "QV/command/HMailCommand.h"

#include <cstdint>
#include <vector>

#include "QV/server/HCGIArgs.h"
#include "QVObject/common/HQVModules.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/HMail.h"
#include "QVObject/mail/MailCompose.h"
#include "QVObject/mail/MailDrafts.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailForwardFiles.h"
#include "QVObject/mail/MailNewCount.h"
#include "QVObject/mail/MailReceive.h"
#include "QVObject/mail/MailSend.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mailformat/MailAddressEncode.h"
#include "QVObject/mailformat/MailAddressSplit.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HPersist.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
// How long CheckNewMail waits for the user's receive lock when asked to.
constexpr int kNewMailLockWaitSeconds = 10;

// An argument that may be left out, with its default.
int32_t ArgIntOr(HArgs& args, int index, int32_t unset)
{
    return index < args.GetCount() ? CommandArgInt(args, index) : unset;
}

} // namespace

const HValue* HMailCommand::Send(HArgs&)
{
    RequireLoginUser();
    SendComposedMail(GetRequestArgs(), true, nullptr);
    if (IsMailPreviewUsed() && RequestParameter("NoUsePreview").GetInt() != 0)
        SetMailPreview(false);
    return CommandNull();
}

const HValue* HMailCommand::SaveData(HArgs&)
{
    if (!GetComposeDraftObject())
        return CommandFalse();
    return CommandBoolean(SaveMailComposeData(GetRequestArgs()) == 1);
}

const HValue* HMailCommand::Save(HArgs& args)
{
    return CommandInt(static_cast<int32_t>(SaveMailDraft(GetRequestArgs(), CommandArgInt(args, 0))));
}

const HValue* HMailCommand::Preview(HArgs&)
{
    if (!GetComposeDraftObject())
        return CommandFalse();
    return CommandBoolean(SaveMailPreview(GetRequestArgs()) == 1);
}

const HValue* HMailCommand::GetForwardFiles(HArgs& args)
{
    return CommandObject(GetMailForwardFiles(CommandArgID(args, 0), ArgIntOr(args, 1, 1) != 0));
}

const HValue* HMailCommand::Receive(HArgs& args)
{
    const bool sync = StrICmp(CommandArgText(args, 0).GetText(), "Sync") == 0;
    const int32_t attachUser = ArgIntOr(args, 1, 0);
    if (ArgIntOr(args, 2, 0) == 0) {
        ReceiveMails(sync ? 1 : 0, attachUser);
        return CommandNull();
    }
    // The page asked that a failed receive look like a finished one.
    const uint32_t userID = LoginUserID();
    try {
        ReceiveMails(sync ? 1 : 0, attachUser);
    } catch (...) {
        if (attachUser != 0 && userID != 0 && LoginUserID() == 0)
            ReopenPersonalStore(userID);
    }
    return CommandNull();
}

const HValue* HMailCommand::GetMailCheckInterval(HArgs&)
{
    return CommandInt(::GetMailCheckInterval());
}

const HValue* HMailCommand::CheckNewMail(HArgs& args)
{
    if (!HQVModules().IsAvailable("Mail"))
        return CommandNull();
    const int wait = ArgIntOr(args, 1, 0) != 0 ? kNewMailLockWaitSeconds : 0;
    return CommandInt(GetNewMailCount(ArgIntOr(args, 0, 0), wait));
}

const HValue* HMailCommand::DELE(HArgs&)
{
    RequireLoginUser();
    const std::vector<uint32_t> ids = RequestParameterIDs("EID");
    DeleteErrorMails(ids.data(), static_cast<int>(ids.size()));
    return CommandNull();
}

const HValue* HMailCommand::Read(HArgs& args)
{
    MarkMailRead(GetMailElement(CommandArgID(args, 0)));
    return CommandNull();
}

const HValue* HMailCommand::DeleteAttachFiles(HArgs&)
{
    RequireLoginUser();
    const HValue& element = RequestParameter("EID");
    if (element.IsEmpty())
        HTHROW(HServerException, kNotFound);
    StripMailAttachments(element.GetDWord());
    return CommandNull();
}

const HValue* HMailCommand::AutoNewLine(HArgs& args)
{
    HBasicString<> wrapped;
    ApplyCurrentUserAutoNewLine(CommandArgText(args, 0), wrapped);
    return CommandText(wrapped);
}

const HValue* HMailCommand::GetDraft(HArgs&)
{
    return CommandObject(GetComposeDraftObject());
}

const HValue* HMailCommand::GetPreviewDraft(HArgs&)
{
    return CommandObject(GetPreviewDraftData());
}

const HValue* HMailCommand::GetSaveDataDraft(HArgs&)
{
    return CommandObject(GetSaveDataDraftData());
}

const HValue* HMailCommand::GetDataWithSignature(HArgs& args)
{
    HObject* form = CommandArgObject(args, 0);
    if (!form)
        return CommandNull();
    return CommandText(GetDraftDataWithSignature(form));
}

const HValue* HMailCommand::GetIncludedMail(HArgs& args)
{
    RequireLoginUser();
    // Only a received mail of the user's includes mails; anything else has
    // none to give.
    HTarget* element = FindMailElement(CommandArgID(args, 0));
    if (!element || !IsStoredReceivedMail(element))
        return CommandNull();
    const HBasicString<> part = CommandArgText(args, 1);
    return CommandObject(AddIncludedMailFromPart(CommandArgID(args, 0), part.GetText()));
}

const HValue* HMailCommand::ClearIncludedMail(HArgs&)
{
    RequireLoginUser();
    ClearIncludedMails();
    return CommandNull();
}

const HValue* HMailCommand::SetFlag(HArgs& args)
{
    if (args.GetCount() < 2)
        return CommandFalse();
    return CommandBoolean(SetMailFlag(CommandArgID(args, 0), CommandArgInt(args, 1) != 0));
}

const HValue* HMailCommand::SetCommon(HArgs& args)
{
    const auto value = [&args](int index) { return CommandArgInt(args, index); };
    SetMailUserSettings(value(0) != 0, value(1), value(2) != 0, value(3) != 0, value(4) != 0,
                        static_cast<uint32_t>(value(5) < 0 ? 0 : value(5)), value(6), value(7), value(8));
    return CommandNull();
}

const HValue* HMailCommand::ExtractMailAddress(HArgs& args)
{
    HBasicString<> name, address;
    SplitMailAddress(CommandArgText(args, 0).GetText(), name, address);
    return CommandText(address);
}

const HValue* HMailCommand::ExtractMailName(HArgs& args)
{
    HBasicString<> name, address;
    SplitMailAddress(CommandArgText(args, 0).GetText(), name, address);
    return CommandText(name);
}

const HValue* HMailCommand::ParseNameData(HArgs& args)
{
    RequireLoginUser();
    return CommandText(AddressListToHtml(CommandArgText(args, 0)));
}

const HValue* HMailCommand::SplitAddress(HArgs& args)
{
    const bool whole = ArgIntOr(args, 1, 1) != 0;
    HStringList entries;
    // In the address-only form an entry without an address proper ends the
    // list; what came before it is kept.
    ParseAddressList(CommandArgText(args, 0).GetText(), entries, whole, !whole);
    HPersist* items = CreateObjectInStore("Items", "Quaden");
    HVector* list = InterfaceOf<HVector>(items);
    if (!list)
        return CommandNull();
    for (HStringList::Node* at = entries.GetHeadPosition(); at;)
        list->Add(HValue().SetString(entries.GetNext(at).GetText()));
    return CommandObject(items);
}
