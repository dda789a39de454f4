// Mail filters, spam filters and auto-forward rules (see MailFilters.h).
#include "QVObject/mail/MailFilters.h"

#include <algorithm>
#include <string>
#include <vector>

#include "QVObject/common/FilterConditions.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/mailformat/MailAddressSplit.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/NoCaseText.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Stores mail filters, spam filters and auto-forward rules as objects with numbered condition
// properties, and uses the filters to choose a folder for an arriving mail. An edit checks the
// posted form first, then clears the object and writes name, conditions and folder link anew. For
// matching, the mail's fields are read once and the filters tried in list order: the first one
// that matches and has a usable folder wins, otherwise the Inbox is chosen.
// SelectMailFolderByFilters only names the folder, while ApplySpamFilters files the mail itself
// and reports whether it did.
constexpr int kServerError = 101;
constexpr int kNotFound = 501;
constexpr int kTooManyFilterConditions = 14608;
constexpr int kTooManySpamConditions = 14607;
constexpr int kTooManyRules = 14712;
constexpr int kTooManyRuleConditions = 14713;
constexpr int32_t kConditionLimit = 1000;
constexpr int32_t kRuleLimit = 20;

std::string PropertyText(HObject* object, const std::string& name)
{
    return PropertyText(object, name.c_str());
}

// Reads a posted form and a stored filter alike. The number is taken as it stands and may be
// negative or missing, so callers do their own range checks.
int32_t Count(HObject* object)
{
    return object->GetProperty("ConditionCount")->GetInt();
}

// ASCII case ignored; an empty text equals nothing (which CompareNoCase
// does not see to).
bool EqualsNoCase(const std::string& text, const std::string& other)
{
    return !text.empty() && !other.empty() && CompareNoCase(text.c_str(), other.c_str(), -1, -1) == 0;
}

bool IsType(const std::string& type, const char* name)
{
    return EqualsNoCase(type, name);
}

// The login is required before the mail object is touched, so a guest is refused first.
HObject* MailObject()
{
    RequireMailLogin();
    return GetPersonalMailObject();
}

// Makes the list when it is missing; 501 means that no list could be had under that name.
HContainerList* ListChild(HObject* owner, const char* name)
{
    auto* list = dynamic_cast<HContainerList*>(GetChildObject(owner, name, IFACE_COLLECTION,
                                                              HContainerList::kClassName));
    if (!list)
        HTHROW(HServerException, kNotFound);
    return list;
}

HTarget* TargetChild(HObject* owner, const char* name)
{
    auto* target = InterfaceOf<HTarget>(GetChildObject(owner, name, IFACE_TARGET, HTarget::kClassName));
    if (!target)
        HTHROW(HServerException, kNotFound);
    return target;
}

// Looks only in the list it is given, so the id of a filter does not open a rule, nor the other
// way round.
HTarget* ListedTarget(HContainerList* list, uint32_t id)
{
    auto* target = InterfaceOf<HTarget>(GetItemByID(list, id, IFACE_TARGET));
    if (!target)
        HTHROW(HServerException, kNotFound);
    return target;
}

HTarget* AppendTarget(HContainerList* list)
{
    auto* target = InterfaceOf<HTarget>(CreateObjectByClassName(HTarget::kClassName, list));
    if (!target || !list->AddTail(target))
        HTHROW(HServerException, kServerError);
    return target;
}

// A null filter has no folder. The answer is the bare link; whether the folder can be used now is
// for GetMailFilterFolder to say.
HFolder* LinkedFolder(HObject* filter)
{
    auto* target = InterfaceOf<HTarget>(filter);
    return target ? dynamic_cast<HFolder*>(target->GetRelation("Folder", RELATION_LIST_LINK, nullptr)) : nullptr;
}

void LinkFolder(HTarget* filter, HFolder* folder)
{
    // Makes sure the folder has its "Filters" list, the other end of the link that is added below.
    GetRelationObject(folder, "Filters", RELATION_LIST, "Folder", HRelationList::kClassName);
    // A filter points to one folder, so the old link goes before the new one is made.
    if (LinkedFolder(filter))
        filter->RemoveRelation("Folder");
    if (!filter->AddRelation("Folder", folder, "Filters", RELATION_LIST_LINK))
        HTHROW(HServerException, kServerError);
}

// The target step of an edit: the folder folderID, or for 0 a new folder
// below the root named name. Answers the target's id.
uint32_t SetTargetFolder(HTarget* filter, uint32_t folderID, const std::string& name)
{
    HFolder* current = LinkedFolder(filter);
    // An edit that keeps the folder leaves the link alone. With folderID 0 this test fails on
    // purpose, and a new folder is made even when the filter has one already.
    if (folderID && current && current->GetID() == folderID)
        return folderID;
    HFolder* folder = GetMailFolder(folderID ? folderID : AddMailFolder(name.c_str(), "", 0));
    LinkFolder(filter, folder);
    return folder->GetID();
}

// The checks of a filter or rule form, before anything changes.
void CheckConditionForm(HObject* args, int32_t limit, int code)
{
    CheckUTF8Input(PropertyText(args, "Name").c_str());
    const int32_t count = Count(args);
    // The limit itself is allowed: with 1000, a form of 1000 conditions passes and one of 1001
    // throws. A blank form passes, since StoreConditionForm takes no conditions from it.
    if (!IsBlankFilterCondition(args, count) && count > limit)
        HTHROW(HQVException, code);
}

void CheckFolderArgument(uint32_t folderID)
{
    // 0 asks for a new folder, which is made later, so there is nothing to look up yet. Otherwise
    // the call is made only for the exception it throws on an unknown folder.
    if (folderID)
        GetMailFolder(folderID);
}

// "Name", "OR" and the conditions as posted (none for the blank form).
void StoreConditionForm(HTarget* filter, HObject* args)
{
    // Clearing first keeps conditions of a longer old list from staying behind a shorter new one.
    // It also drops marks such as "Mail", so callers set those afterwards.
    filter->RemoveAllProperties();
    filter->SetProperty("Name", PropertyText(args, "Name").c_str());
    filter->SetProperty("OR", *args->GetProperty("OR"));
    const int32_t count = Count(args);
    // The count stays unset here, which reads as no conditions, and IsMailFilterUsable then turns
    // the filter down.
    if (IsBlankFilterCondition(args, count) || count <= 0)
        return;
    for (int32_t i = 0; i < count; ++i) {
        for (const char* prefix : {"Type", "Text", "Expr"}) {
            const std::string name = FilterConditionName(prefix, i);
            filter->SetProperty(name.c_str(), *args->GetProperty(name.c_str()));
        }
    }
    filter->SetProperty("ConditionCount", count);
}

void SetConditionText(HTarget* filter, const char* prefix, int32_t index, const std::string& text)
{
    filter->SetProperty(FilterConditionName(prefix, index).c_str(), text.c_str());
}

// The spam filters' marks beside their conditions.
void StampSpamFilter(HTarget* filter)
{
    // One matching condition is enough for spam, so the list is joined by OR. ApplySpamFilters
    // skips a personal filter whose "Mail" is 0, hence the mark below.
    filter->SetProperty("OR", "1");
    filter->SetProperty("Mail", "1");
    filter->SetProperty("Message", "0");
    filter->SetProperty("MTime", MyFolderStamp(GetMyFolderNow()));
}

std::string Trimmed(const std::string& text)
{
    HBasicString<> copy(text.c_str());
    copy.Trim();
    // The string class may hand out null for an empty text, from which a std::string must not be
    // built.
    return copy.GetText() ? copy.GetText() : "";
}

// The texts of the mail's fields a filter tests.
struct MailFields {
    std::string subject, from, to, cc;

    explicit MailFields(HObject* mail)
        : subject(PropertyText(mail, "Subject")), from(PropertyText(mail, "From")), to(PropertyText(mail, "To")), cc(PropertyText(mail, "CC"))
    {
    }
};

bool Contains(const std::string& value, const std::string& text)
{
    return MatchFilterText(value.c_str(), text.c_str(), HFilterOperator::kContains);
}

// The form of filters written before condition lists: each given field must
// be found in the mail's; the subject by its own operator.
bool MatchesOlderForm(const MailFields& mail, HObject* filter)
{
    if (filter->GetProperty("Mail")->GetInt() == 0)
        return false;
    const std::string subject = PropertyText(filter, "Subject");
    const struct {
        std::string given;
        const std::string& value;
    } fields[] = {{PropertyText(filter, "From"), mail.from}, {PropertyText(filter, "To"), mail.to}, {PropertyText(filter, "CC"), mail.cc}};
    bool any = !subject.empty();
    if (any) {
        // This form knows only two operators for the subject, contains and begins with; any other
        // makes the whole filter fail.
        const HFilterOperator op = ParseFilterOperator(PropertyText(filter, "SubjectExpr").c_str());
        if ((op != HFilterOperator::kContains && op != HFilterOperator::kBeginsWith) ||
            !MatchFilterText(mail.subject.c_str(), subject.c_str(), op))
            return false;
    }
    for (const auto& field : fields) {
        // A field left empty asks for nothing: with "From" given and "To" and "CC" empty, only the
        // sender is compared.
        if (field.given.empty())
            continue;
        any = true;
        if (!Contains(field.value, field.given))
            return false;
    }
    // A filter in which no field is given matches no mail, rather than all of them.
    return any;
}

// "Received" and the "Resent" fields occur many times; receiving stores
// them one by one.
bool IsRepeatedField(const std::string& name)
{
    // The length is tested first, since only six characters are compared: "Resent-From" and
    // "Resent-Date" both qualify.
    return IsType(name, "Received") || (name.size() >= 6 && CompareNoCase(name.c_str(), "Resent", 6, 6) == 0);
}

bool SystemConditionHolds(HObject* mail, const std::string& type, const char* text, HFilterOperator op)
{
    // A condition without a text holds for no mail, whatever its operator.
    if (!*text)
        return false;
    if (!IsRepeatedField(type)) {
        // The condition's type serves directly as the property name on the mail, so it is not
        // limited to subject and addresses. A field that the mail lacks fails the condition under
        // any operator.
        const std::string value = PropertyText(mail, type);
        return !value.empty() && MatchFilterText(value.c_str(), text, op);
    }
    // With "Received:Count" at 3, the properties "Received:0" to "Received:2" are tried, and one
    // hit is enough.
    const int32_t count = mail->GetProperty((type + ":Count").c_str())->GetInt();
    for (int32_t i = 0; i < count; ++i) {
        if (MatchFilterText(PropertyText(mail, type + ":" + std::to_string(i)).c_str(), text, op))
            return true;
    }
    return false;
}

bool MatchesSystemFilter(HObject* mail, HObject* filter)
{
    // Without a filter nothing matches.
    return filter && MatchFilterConditionList(
                         filter,
                         [&](const char* type, const char* text, HFilterOperator op) {
                             return SystemConditionHolds(mail, type, text, op);
                         },
                         true);
}

// Type, text and operator must agree at the same index. A condition for the same address with
// another operator is no duplicate, so the sender would still be added.
bool HasSenderCondition(HObject* filter, const std::string& address)
{
    for (int32_t i = 0; i < Count(filter); ++i) {
        if (IsType(PropertyText(filter, FilterConditionName("Type", i)), "From") &&
            EqualsNoCase(PropertyText(filter, FilterConditionName("Text", i)), address) &&
            IsType(PropertyText(filter, FilterConditionName("Expr", i)), "CO"))
            return true;
    }
    return false;
}

void AppendNamedValues(HTarget* rule, HObject* args, const char* list, const char* countName, const char* prefix)
{
    HVector* values = InterfaceOf<HVector>(GetChildObject(rule, list, IFACE_VECTOR, "Items"));
    if (!values)
        HTHROW(HServerException, kServerError);
    // The count is the request's word: the list ends at the first entry the
    // form does not carry, so that a count of two billion is no loop of two
    // billion.
    const int32_t count = args->GetProperty(countName)->GetInt();
    for (int32_t i = 0; i < count; ++i) {
        const HValue* value = args->GetProperty(FilterConditionName(prefix, i).c_str());
        // If the form claims 5 entries but carries only the first three, three are stored.
        if (value->GetTag() == HValue::kEmpty)
            break;
        values->Add(*value);
    }
}

void EmptyValues(HTarget* rule, const char* list)
{
    // Uses GetObject, which does not make the list: a rule without one has nothing to empty.
    if (HVector* values = InterfaceOf<HVector>(rule->GetObject(list)))
        values->RemoveAll();
}

int32_t ValueCount(HObject* rule, const char* list)
{
    HVector* values = InterfaceOf<HVector>(rule->GetObject(list));
    return values ? values->GetCount() : 0;
}

// Looks without making anything, so null means that the user has no personal spam filter yet.
HTarget* OwnPersonalSpamFilter()
{
    return InterfaceOf<HTarget>(MailObject()->GetObject("SpamFilter"));
}

}  // namespace

HContainerList* GetMailFilterList()
{
    return ListChild(MailObject(), "Filters");
}

HContainerList* GetAutoForwardRuleList()
{
    return ListChild(MailObject(), "AutoForward");
}

HTarget* GetPersonalSpamFilter()
{
    // An existing filter is returned untouched. The default folder below is linked only when the
    // filter is made, so a folder the user picks later is not overwritten.
    if (HTarget* filter = OwnPersonalSpamFilter())
        return filter;
    HTarget* filter = TargetChild(MailObject(), "SpamFilter");
    // Without Trash the new filter starts with no folder, and ApplySpamFilters does nothing until
    // one is set.
    if (IsMailTrashUsed())
        LinkFolder(filter, GetMailTrashFolder());
    return filter;
}

HTarget* GetSystemSpamFilter()
{
    RequireMailLogin();
    // This filter hangs on the system's configuration and not on a user's mail object, so all
    // users share it.
    HObject* config = GetGeneralSystem()->GetObject("Config");
    if (!config)
        HTHROW(HServerException, kNotFound);
    return TargetChild(config, "SpamFilter");
}

uint32_t AddMailFilter(HObject* args, uint32_t folderID)
{
    RequireMailLogin();
    CheckConditionForm(args, kConditionLimit, kTooManyFilterConditions);
    HContainerList* list = GetMailFilterList();
    // Form and folder are checked before the filter is appended, so a refused form leaves no empty
    // filter in the list. SetMailFilter repeats the checks for callers that come to it directly.
    CheckFolderArgument(folderID);
    HTarget* filter = AppendTarget(list);
    SetMailFilter(filter, args, folderID);
    return filter->GetID();
}

bool ModifyMailFilter(uint32_t filterID, HObject* args, uint32_t folderID)
{
    SetMailFilter(ListedTarget(GetMailFilterList(), filterID), args, folderID);
    return true;
}

bool DeleteMailFilter(uint32_t filterID)
{
    // An id that is not in the list gives false, unlike an edit, which throws 501.
    return GetMailFilterList()->RemoveByID(filterID) != 0;
}

uint32_t SetMailFilter(HTarget* filter, HObject* args, uint32_t folderID)
{
    RequireMailLogin();
    // A filter that already holds more than the limit can still be saved at its present length:
    // one with 1200 conditions accepts 1200 but not 1201.
    CheckConditionForm(args, std::max(kConditionLimit, Count(filter)), kTooManyFilterConditions);
    CheckFolderArgument(folderID);
    StoreConditionForm(filter, args);
    // Has to follow StoreConditionForm, which clears it; without the mark
    // SelectMailFolderByFilters would pass over the filter.
    filter->SetProperty("Mail", 1);
    return SetTargetFolder(filter, folderID, PropertyText(args, "Name"));
}

void SetSpamFilter(HTarget* filter, HObject* args, uint32_t folderID, bool isSystem)
{
    RequireMailLogin();
    if (isSystem) {
        RequireMailAdmin();
        // A personal edit is accepted only for the very object that belongs to the login user, so
        // a filter from elsewhere ends in 501.
        RequireMailFormPost();
    } else if (!filter || filter != OwnPersonalSpamFilter()) {
        HTHROW(HServerException, kNotFound);
    }
    const int32_t count = Count(args);
    const bool blank = IsBlankFilterCondition(args, count);
    // The old count is read here because the properties are cleared below. It lets a list that is
    // already over the limit keep its length.
    if (!blank && count > std::max(kConditionLimit, Count(filter)))
        HTHROW(HQVException, kTooManySpamConditions);
    if (!isSystem)
        CheckFolderArgument(folderID);
    filter->RemoveAllProperties();
    // Counts the conditions stored, not those posted, so that dropped ones leave no gaps: the
    // texts "a", empty, "b" are stored at 0 and 1 with a count of 2.
    int32_t kept = 0;
    // The blank form's only text is empty: nothing is kept of it.
    for (int32_t i = 0; !blank && i < count; ++i) {
        const std::string text = Trimmed(PropertyText(args, FilterConditionName("Text", i)));
        if (text.empty())
            continue;
        SetConditionText(filter, "Type", kept, PropertyText(args, FilterConditionName("Type", i)));
        SetConditionText(filter, "Text", kept, text);
        SetConditionText(filter, "Expr", kept, PropertyText(args, FilterConditionName("Expr", i)));
        ++kept;
    }
    filter->SetProperty("ConditionCount", kept);
    StampSpamFilter(filter);
    // The system filter gets no folder, since mail it catches goes into the folder of the user's
    // personal filter.
    if (isSystem)
        return;
    filter->SetProperty("Enabled", "1");
    SetTargetFolder(filter, folderID, PropertyText(args, "Name"));
}

void ModifyPersonalSpamFilter(HObject* args, uint32_t folderID)
{
    // Fetching the filter makes it if need be, so the ownership test in SetSpamFilter finds the
    // same object.
    SetSpamFilter(GetPersonalSpamFilter(), args, folderID, false);
}

void SetSystemSpamFilter(HObject* args)
{
    // Checked before the filter is looked up, which may make it.
    RequireMailAdmin();
    RequireMailFormPost();
    SetSpamFilter(GetSystemSpamFilter(), args, 0, true);
}

void AddSpamSenderFromMail(uint32_t elementID)
{
    HTarget* mail = GetMailElement(elementID);
    HBasicString<> name;
    HBasicString<> address;
    SplitMailAddress(PropertyText(mail, "From").c_str(), name, address);
    const std::string sender = address.GetText() ? address.GetText() : "";
    // A mail without a sender address gives nothing to look for.
    if (sender.empty())
        return;
    HTarget* filter = GetPersonalSpamFilter();
    // A sender who is listed already adds nothing, so marking several mails from one address as
    // spam does not fill the list.
    if (HasSenderCondition(filter, sender))
        return;
    // A negative stored count is taken as 0. The conditions occupy 0 to count - 1, so count is the
    // index of the new one.
    const int32_t count = std::max(Count(filter), 0);
    if (count >= kConditionLimit)
        HTHROW(HQVException, kTooManySpamConditions);
    SetConditionText(filter, "Type", count, "From");
    SetConditionText(filter, "Text", count, sender);
    SetConditionText(filter, "Expr", count, "CO");
    filter->SetProperty("Enabled", "1");
    // Also sets "OR" again, so the new sender is an alternative to the other conditions and not a
    // further demand.
    StampSpamFilter(filter);
    // Raised last, when the condition's three properties are in place, so the count does not cover
    // an incomplete entry.
    filter->SetProperty("ConditionCount", count + 1);
}

uint32_t AddAutoForwardRule(HObject* args)
{
    RequireMailLogin();
    CheckConditionForm(args, kConditionLimit, kTooManyRuleConditions);
    HContainerList* rules = GetAutoForwardRuleList();
    // Tested before the rule is appended: with 19 rules one more is made, with 20 the call is
    // refused.
    if (rules->GetCount() >= kRuleLimit)
        HTHROW(HQVException, kTooManyRules);
    HTarget* rule = AppendTarget(rules);
    SetAutoForwardRule(rule, args);
    return rule->GetID();
}

bool ModifyAutoForwardRule(uint32_t ruleID, HObject* args)
{
    SetAutoForwardRule(ListedTarget(GetAutoForwardRuleList(), ruleID), args);
    return true;
}

bool DeleteAutoForwardRule(uint32_t ruleID)
{
    return GetAutoForwardRuleList()->RemoveByID(ruleID) != 0;
}

void SetAutoForwardRule(HTarget* rule, HObject* args)
{
    RequireMailLogin();
    CheckConditionForm(args, kConditionLimit, kTooManyRuleConditions);
    StoreConditionForm(rule, args);
    // Clearing the rule's properties is not relied on to empty these two lists. They are emptied
    // here because the calls below append, and old recipients would otherwise stay beside the new
    // ones.
    EmptyValues(rule, "UIDs");
    EmptyValues(rule, "Addresses");
    AppendNamedValues(rule, args, "UIDs", "uidCount", "uid");
    AppendNamedValues(rule, args, "Addresses", "addressCount", "address");
}

int32_t GetAutoForwardLimit()
{
    return kRuleLimit;
}

int32_t GetSpamFilterConditionLimit()
{
    return kConditionLimit;
}

bool IsMailFilterUsable(HObject* filter)
{
    const int32_t count = filter ? Count(filter) : 0;
    // Besides having a count, the conditions must not be those of the blank form.
    return count >= 1 && !IsBlankFilterCondition(filter, count);
}

bool IsAutoForwardRuleUsable(HObject* rule)
{
    // A rule also needs somebody to forward to: one user or one address will do.
    return IsMailFilterUsable(rule) && (ValueCount(rule, "UIDs") > 0 || ValueCount(rule, "Addresses") > 0);
}

HFolder* GetMailFilterFolder(HObject* filter)
{
    HFolder* folder = LinkedFolder(filter);
    // A link to Trash counts for nothing while Trash is not in use, but it is kept and works again
    // once Trash is.
    if (folder && IsMailTrashFolderObject(folder) && !IsMailTrashUsed())
        return nullptr;
    return folder;
}

bool IsPersonalSpamFilterValid()
{
    // Asking has a side effect: a user without a personal spam filter gets one made here.
    return GetMailFilterFolder(GetPersonalSpamFilter()) != nullptr;
}

bool MatchMailCondition(const char* value, const char* text, const char* op)
{
    return MatchFilterText(value, text, op);
}

bool MailFilterMatches(const char* subject, const char* from, const char* to, const char* cc, HObject* filter)
{
    if (!IsMailFilterUsable(filter))
        return false;
    return MatchFilterConditionList(filter, [&](const char* type, const char* text, HFilterOperator op) {
        const std::string field(type);
        const char* value = IsType(field, "Subject") ? subject
                            : IsType(field, "From")  ? from
                            : IsType(field, "To")    ? to
                            : IsType(field, "CC")    ? cc
                                                     : nullptr;
        // Any other type is an invalid condition: it fails an AND list and
        // counts for nothing in an OR list.
        return value && MatchFilterText(value, text, op);
    });
}

HFolder* SelectMailFolderByFilters(HObject* mail)
{
    // The fields are read once and then compared with each filter in turn.
    const MailFields fields(mail);
    HContainerList* list = GetMailFilterList();
    std::vector<HObject*> filters;
    for (HIterator* it = list->GetIterator(); it && it->HasNext();) {
        if (HObject* filter = it->GetNext())
            filters.push_back(filter);
    }
    for (HObject* filter : filters) {
        HFolder* folder = GetMailFilterFolder(filter);
        // A filter without a usable folder is passed over even if it would match, so the ones
        // after it still get their chance.
        if (!folder)
            continue;
        // A "SubjectExpr" marks the older form. StoreConditionForm clears it and writes a
        // condition list, so saving an older filter moves it to the newer form.
        const bool matches = !PropertyText(filter, "SubjectExpr").empty()
                                 ? MatchesOlderForm(fields, filter)
                                 : filter->GetProperty("Mail")->GetInt() != 0 &&
                                       MailFilterMatches(fields.subject.c_str(), fields.from.c_str(),
                                                         fields.to.c_str(), fields.cc.c_str(), filter);
        if (matches)
            return folder;
    }
    return GetMailInboxFolder();
}

bool ApplySpamFilters(HTarget* mail, HObject* systemFilter)
{
    HTarget* personal = GetPersonalSpamFilter();
    HFolder* target = GetMailFilterFolder(personal);
    // Both filters share the personal filter's folder, so without it even the system filter is not
    // tried.
    if (!target)
        return false;
    const MailFields fields(mail);
    // The system filter sees the mail itself and can test any stored field, while the personal one
    // is given only the four texts read above.
    const bool spam = MatchesSystemFilter(mail, systemFilter) ||
                      (personal->GetProperty("Mail")->GetInt() != 0 &&
                       MailFilterMatches(fields.subject.c_str(), fields.from.c_str(), fields.to.c_str(),
                                         fields.cc.c_str(), personal));
    // The mail must not be in a folder yet. After true it has been placed, so the caller must not
    // file it a second time.
    if (spam)
        PlaceReceivedMail(mail, target);
    return spam;
}
