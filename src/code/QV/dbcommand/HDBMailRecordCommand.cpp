// The command object "MailRecord" (see HDBMailRecordCommand.h).
#include "QV/dbcommand/HDBMailRecordCommand.h"

#include <string>
#include <vector>

#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/mailimport/DBMailRecordForms.h"
#include "QVObject/db/mailimport/DBMailRecordRuns.h"
#include "QVObject/db/mailimport/HDBMailRecordConf.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/mail/MailSecrets.h"
#include "TXTools/process/HException.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

constexpr int kNotCreatable = 502;

const HMailRecordForm& RequestForm()
{
    static const HMailRecordForm form = [](const char* name) -> const HValue& { return RequestParameter(name); };
    return form;
}

// The request's database, once the acting user may change its design.
uint32_t RequireDesigner()
{
    const uint32_t did = RequestParameterID("DID");
    RequireDesignRight(did);
    GetDatabaseInner(did, 0);
    return did;
}

// The same for a change of what is stored: also the posted form.
uint32_t RequireDesignerPost()
{
    const uint32_t did = RequireDesigner();
    RequireFormPost();
    return did;
}

// The draft of the key (an empty text: a new key), for the database did.
HDBMailRecordConfDraft* DraftOf(const HDBDraftKey& key, uint32_t did)
{
    HObject* draft = GetGeneralSystem()->GetDraftObjectByKey(key.GetText().GetText(), nullptr, false);
    if (!draft)
        HTHROW(HServerException, kNotCreatable);
    auto* conf = dynamic_cast<HDBMailRecordConfDraft*>(
        GetChildObject(draft, "MailRecord", IFACE_TARGET, HDBMailRecordConfDraft::kClassName));
    if (!conf)
        HTHROW(HServerException, kNotCreatable);
    if (conf->DatabaseID() != did)
        conf->SetDatabaseID(did);
    return conf;
}

HDBDraftKey KeyOf(HArgs& args)
{
    const HBasicString<> text = CommandArgText(args, 0);
    return HDBDraftKey(text.IsEmpty() ? nullptr : text.GetText());
}

// The draft of argument 0's key, for a designer of the request's database
// who posted the form.
HDBMailRecordConfDraft* RequireDraft(HArgs& args)
{
    const uint32_t did = RequireDesignerPost();
    return DraftOf(KeyOf(args), did);
}

// The settings of argument 0: the key's draft, or the stored settings for
// an empty argument (null when there are none).
HDBMailRecordConf* DraftOrConf(HArgs& args, uint32_t did)
{
    if (CommandArgIsEmpty(args, 0))
        return FindMailRecordConfByDID(did);
    return DraftOf(KeyOf(args), did);
}

} // namespace

const HValue* HDBMailRecordCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBMailRecordCommand> table[] = {
        {"ReceiveMail", 0, &HDBMailRecordCommand::ReceiveMail},
        {"SetServerConfToDraft", 1, &HDBMailRecordCommand::SetServerConfToDraft},
        {"SetHeaderConfToDraft", 1, &HDBMailRecordCommand::SetHeaderConfToDraft},
        {"SetContentConfToDraft", 1, &HDBMailRecordCommand::SetContentConfToDraft},
        {"SetAdmitConfToDraft", 1, &HDBMailRecordCommand::SetAdmitConfToDraft},
        {"MakeDraft", 0, &HDBMailRecordCommand::MakeDraft},
        {"SetMailRecordConf", 1, &HDBMailRecordCommand::SetMailRecordConf},
        {"EditServerConf", 0, &HDBMailRecordCommand::EditServerConf},
        {"EditHeaderConf", 1, &HDBMailRecordCommand::EditHeaderConf},
        {"EditAdmitConf", 1, &HDBMailRecordCommand::EditAdmitConf},
        {"GetCode", 0, &HDBMailRecordCommand::GetCode},
        {"AddAddress", 2, &HDBMailRecordCommand::AddAddress},
        {"AddUser", 1, &HDBMailRecordCommand::AddUser},
        {"RemoveAdmitted", 1, &HDBMailRecordCommand::RemoveAdmitted},
        {"PreRemoveMail", 0, &HDBMailRecordCommand::PreRemoveMail},
        {"RemoveMail", 0, &HDBMailRecordCommand::RemoveMail},
        {"DeleteMailRecord", 1, &HDBMailRecordCommand::DeleteMailRecord},
        {"CheckNewMail", 0, &HDBMailRecordCommand::CheckNewMail},
        {"SetAccess", 0, &HDBMailRecordCommand::SetAccess},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBMailRecordCommand::ReceiveMail(HArgs&)
{
    const uint32_t did = RequestParameterID("DID");
    GetDatabaseInner(did, 0);
    RequireFormPost();
    return CommandInt(ReceiveMailRecords(did));
}

const HValue* HDBMailRecordCommand::SetServerConfToDraft(HArgs& args)
{
    ApplyMailRecordServerForm(*RequireDraft(args), RequestForm());
    return CommandNull();
}

const HValue* HDBMailRecordCommand::SetHeaderConfToDraft(HArgs& args)
{
    ApplyMailRecordHeaderForm(*RequireDraft(args), RequestForm());
    return CommandNull();
}

const HValue* HDBMailRecordCommand::SetContentConfToDraft(HArgs& args)
{
    HDBMailRecordConfDraft* draft = RequireDraft(args);
    ApplyMailRecordContentForm(*draft, *draft, RequestForm());
    return CommandNull();
}

const HValue* HDBMailRecordCommand::SetAdmitConfToDraft(HArgs& args)
{
    HDBMailRecordConfDraft* draft = RequireDraft(args);
    draft->SetReceiveAdmittedAddress(RequestParameterInt("ReceiveAdmittedAddress") != 0);
    draft->SetDeleteServerMailNotAdmitted(RequestParameterInt("DeleteServerMailNotAdmitted") != 0);
    return CommandNull();
}

const HValue* HDBMailRecordCommand::MakeDraft(HArgs&)
{
    const uint32_t did = RequireDesigner();
    const HDBDraftKey key(nullptr);
    HDBMailRecordConfDraft* draft = DraftOf(key, did);
    if (HDBMailRecordConf* conf = FindMailRecordConfByDID(did))
        draft->CopyFrom(*conf);
    else
        draft->Reset();
    return CommandText(key.GetText());
}

const HValue* HDBMailRecordCommand::SetMailRecordConf(HArgs& args)
{
    const uint32_t did = RequireDesignerPost();
    const HDBDraftKey key = KeyOf(args);
    HObject* holder = GetGeneralSystem()->GetDraftObjectByKey(key.GetText().GetText(), nullptr, false);
    HDBMailRecordConfDraft* draft = DraftOf(key, did);
    GetMailRecordConfByDID(did)->CopyFrom(*draft);
    // The draft goes, and with it any password typed into it.
    holder->RemoveObject("MailRecord");
    return CommandNull();
}

const HValue* HDBMailRecordCommand::EditServerConf(HArgs&)
{
    const uint32_t did = RequireDesignerPost();
    // A refused form makes no settings.
    CheckMailRecordServerForm(RequestForm());
    ApplyMailRecordServerForm(*GetMailRecordConfByDID(did), RequestForm());
    return CommandNull();
}

const HValue* HDBMailRecordCommand::EditHeaderConf(HArgs& args)
{
    const uint32_t did = RequireDesignerPost();
    HDBMailRecordConfDraft* draft = DraftOf(KeyOf(args), did);
    ApplyMailRecordContentForm(*GetMailRecordConfByDID(did), *draft, RequestForm());
    return CommandNull();
}

const HValue* HDBMailRecordCommand::EditAdmitConf(HArgs& args)
{
    const uint32_t did = RequireDesignerPost();
    HDBMailRecordConfDraft* draft = DraftOf(KeyOf(args), did);
    CopyMailRecordAdmitted(*GetMailRecordConfByDID(did), *draft);
    return CommandNull();
}

const HValue* HDBMailRecordCommand::GetCode(HArgs& args)
{
    const uint32_t did = RequireDesigner();
    if (!DraftOrConf(args, did))
        return CommandNull();
    // The same text for every password, so that a page learns nothing of it.
    return CommandText(kMailPasswordCode);
}

const HValue* HDBMailRecordCommand::AddAddress(HArgs& args)
{
    if (CommandArgIsEmpty(args, 1)) {
        RequireDesignerPost();
        return CommandNull();
    }
    const HBasicString<> address = CommandArgText(args, 1);
    RequireDraft(args)->AddAdmittedAddress(address.GetText());
    return CommandNull();
}

const HValue* HDBMailRecordCommand::AddUser(HArgs& args)
{
    HDBMailRecordConfDraft* draft = RequireDraft(args);
    for (uint32_t id : RequestParameterIDs("AddUID")) {
        if (id != 0)
            draft->AddAdmittedUser(id);
    }
    return CommandNull();
}

const HValue* HDBMailRecordCommand::RemoveAdmitted(HArgs& args)
{
    HDBMailRecordConfDraft* draft = RequireDraft(args);
    for (uint32_t id : RequestParameterIDs("RemoveAdmitted"))
        draft->RemoveAdmitted(id);
    return CommandNull();
}

const HValue* HDBMailRecordCommand::PreRemoveMail(HArgs&)
{
    int32_t n = 0;
    for (const std::string& uid : RequestParameterTexts("RemoveUID")) {
        if (uid.empty())
            continue;
        ++n;
        const std::string name = "RemoveUID" + std::to_string(n);
        GetRequestArgs().FindOrAdd(name.c_str())->GetValue().SetString(uid.c_str());
    }
    return CommandInt(n);
}

const HValue* HDBMailRecordCommand::RemoveMail(HArgs&)
{
    std::vector<std::string> uids;
    for (const std::string& uid : RequestParameterTexts("RemoveUID")) {
        if (!uid.empty())
            uids.push_back(uid);
    }
    if (uids.empty())
        return CommandNull();
    const uint32_t did = RequestParameterID("DID");
    GetDatabaseInner(did, 0);
    RequireFormPost();
    return CommandInt(RemoveMailRecordMails(did, uids));
}

const HValue* HDBMailRecordCommand::DeleteMailRecord(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    RequireDesignRight(did);
    RequireFormPost();
    RemoveMailRecordConfByDID(did);
    return CommandNull();
}

const HValue* HDBMailRecordCommand::CheckNewMail(HArgs&)
{
    const uint32_t did = RequestParameterID("DID");
    GetDatabaseInner(did, 0);
    return CommandInt(CheckNewMailRecordMails(did));
}

const HValue* HDBMailRecordCommand::SetAccess(HArgs& args)
{
    const uint32_t did = RequireDesignerPost();
    HDBMailRecordConf* conf = DraftOrConf(args, did);
    if (!conf)
        return CommandNull();
    HDBAccess* access = GetOrCreateAccess(conf);
    if (!access)
        HTHROW(HServerException, kNotCreatable);
    // The design right and the posted form are checked above; a draft
    // lies outside the database.
    ReplaceCheckedAccess(access, GetRequestArgs());
    TouchMTime(GetDatabaseInner(did, 0));
    return CommandNull();
}
