// Simple reply marks, reaction settings and questionnaires (see
// SimpleReplyOptions.h).
#include "QVObject/SimpleReplyOptions.h"

#include <strings.h>

#include <set>
#include <string>

#include "QVObject/CalendarLogicAccess.h"
#include "QVObject/HCalendarEvent.h"
#include "QVObject/LoginUserID.h"
#include "TXTools/HException.h"
#include "TXTools/HValue.h"
#include "TXTools/TextChecks.h"
#include "objects/HCollection.h"
#include "objects/HGeneralSystem.h"
#include "objects/HIterator.h"
#include "objects/HProperties.h"
#include "objects/HValues.h"
#include "objects/ObjectLookup.h"

namespace {

// Applies the reaction settings and questionnaire of a request to an object and records votes.
// ApplyEventRequestOptions leads events through both: the settings first, then the questions. A
// questionnaire is a tree below the object, "Enquete" holding the "Options" list, whose entries
// carry "OptionText" and the voters in "VoterUIDs". SetEnqueteOptions extends that tree, and
// ToggleEnqueteVote changes the voters of one option after checking the right to do so. The
// checker for holders other than calendar events is shared state and has to be set before they can
// be voted on.
constexpr int kNoRight = 10103;
constexpr int kNotFound = 501;
constexpr int kMaxOptions = 10;
constexpr const char* kDefaultLabel = "いいね！";

// Null until SetEnqueteAccessCheck is called; until then a vote on anything but a calendar event
// fails with 10103.
HEnqueteAccessCheck g_accessCheck = nullptr;

// The pointer leads into the parameters and is good only as long as they live unchanged. Null
// means the name was not sent, which SetEnqueteOptions tells apart from an empty value.
const HValue* Parameter(const HProperties& parameters, const char* name)
{
    const HProperty* parameter = parameters.Find(name);
    return parameter ? &parameter->GetValue() : nullptr;
}

bool IsGiven(const HProperties& parameters, const char* name)
{
    const HValue* value = Parameter(parameters, name);
    return value && !value->IsEmpty();
}

// Anything but a missing value, an empty one or exactly "0" counts as set, so "false" does too.
bool IsSet(const HProperties& parameters, const char* name)
{
    const HValue* value = Parameter(parameters, name);
    return value && !value->IsEmpty() && std::string(value->GetString()) != "0";
}

std::string Text(const HProperties& parameters, const char* name)
{
    const HValue* value = Parameter(parameters, name);
    return value ? value->GetString() : "";
}

// Looks without creating anything; null when the object has no questionnaire or the questionnaire
// has no list.
HCollection* Options(HObject* object)
{
    HObject* enquete = object->GetObject("Enquete");
    return enquete ? InterfaceOf<HCollection>(enquete->GetObject("Options")) : nullptr;
}

std::set<std::string> OptionTexts(HObject* object)
{
    std::set<std::string> texts;
    HCollection* options = Options(object);
    for (HIterator* it = options ? options->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* option = it->GetNext())
            texts.insert(option->GetProperty("OptionText")->GetString());
    }
    return texts;
}

// The schedule checks its own events; any other holder goes to the checker
// of its application, and without one nobody may vote.
void CheckAnswerRight(HObject* object)
{
    // An object with an "Inner" object is judged by that one, so the type test and the check both
    // see the inner object.
    HObject* inner = object->GetObject("Inner");
    HObject* stored = inner ? inner : object;
    if (dynamic_cast<HCalendarEvent*>(stored))
        CheckEventModifyAccess(stored);
    else if (g_accessCheck)
        g_accessCheck(stored);
    else
        HTHROW(HServerException, kNoRight);
}

}  // namespace

bool IsSimpleReplyMark(const char* name)
{
    static const char* const kMarks[] = {"", "good", "ok", "smile", "sad"};
    for (const char* mark : kMarks) {
        if (strcasecmp(name ? name : "", mark) == 0)
            return true;
    }
    return false;
}

// Falls back to the built-in label when the configuration, its property or the value is missing.
// The text may belong to the configuration, so callers should use or copy it at once.
const char* GetSimpleReplyName()
{
    HObject* config = GetGeneralSystem()->GetObject("Config");
    const HValue* name = config ? config->GetProperty("SimpleReplyName") : nullptr;
    return name && !name->IsEmpty() ? name->GetString() : kDefaultLabel;
}

void ApplySimpleReplySettings(HObject* object, const HProperties& parameters, bool initialise)
{
    if (!IsGiven(parameters, "SimpleReplyConfig")) {
        // Without settings in the request a fresh object starts with reactions disabled and the
        // general label, while an existing one keeps its values.
        if (initialise) {
            object->SetProperty("DisableSimpleReply", 1);
            object->SetProperty("SimpleReplyName", GetSimpleReplyName());
        } else {
            object->SetProperty("DisableSimpleReply", object->GetProperty("DisableSimpleReply")->GetInt());
            // Copied first, because the text belongs to the very property that the next line sets.
            const std::string name = object->GetProperty("SimpleReplyName")->GetString();
            object->SetProperty("SimpleReplyName", name.c_str());
        }
        return;
    }
    const bool enabled = IsSet(parameters, "SimpleReplyEnable");
    object->SetProperty("DisableSimpleReply", enabled ? 0 : 1);
    if (enabled) {
        const std::string selected = Text(parameters, "SimpleReplyNameSelect");
        // A label chosen from the list wins over one typed in; the typed one counts only when the
        // choice is missing or empty.
        const std::string name = selected.empty() ? Text(parameters, "SimpleReplyNameDirect") : selected;
        object->SetProperty("SimpleReplyName", name.c_str());
    } else if (initialise) {
        object->SetProperty("SimpleReplyName", GetSimpleReplyName());
    }
}

void ApplyEventRequestOptions(HObject* event, const HProperties& parameters, bool isNew)
{
    ApplySimpleReplySettings(event, parameters, isNew);
    if (!isNew) {
        ApplyEnqueteChanges(event, parameters);
        return;
    }
    // Must follow ApplySimpleReplySettings, which has just disabled the reaction for lack of
    // settings. A new event without them thus ends up with reactions enabled under the general
    // label.
    if (!IsGiven(parameters, "SimpleReplyConfig"))
        event->SetProperty("DisableSimpleReply", 0);
    SetEnqueteOptions(event, parameters);
}

void SetEnqueteOptions(HObject* object, const HProperties& parameters)
{
    const std::set<std::string> existing = OptionTexts(object);
    std::set<std::string> taken;
    std::vector<std::string> added;
    // Reads "OptionText-0" to "OptionText-9" and stops at the first missing number: with 0, 1 and
    // 3 sent, 3 is not read. A blank text or a repeated one is passed over without ending the
    // loop.
    for (int i = 0; i < kMaxOptions; ++i) {
        const HValue* value = Parameter(parameters, ("OptionText-" + std::to_string(i)).c_str());
        if (!value)
            break;
        const std::string text = value->GetString();
        if (IsBlank(text.c_str()) || existing.count(text) || !taken.insert(text).second)
            continue;
        added.push_back(text);
    }
    // Leaves before the children are requested, so a request without new texts does not touch the
    // questionnaire.
    if (added.empty())
        return;
    HObject* enquete = GetChildObject(object, "Enquete", IFACE_TARGET, "Object");
    HObject* options = GetChildObject(enquete, "Options", IFACE_COLLECTION, "List");
    for (const std::string& text : added) {
        HPersist* option = CreateObjectByClassName("Object", options);
        option->SetProperty("OptionText", text.c_str());
        if (!InterfaceOf<HCollection>(options)->AddTail(option))
            HTHROW(HServerException, 502);
    }
}

void ApplyEnqueteChanges(HObject* object, const HProperties& parameters)
{
    // Removal goes first. A text sent along with it is then no longer among the existing ones and
    // comes back as a new option without voters.
    if (IsSet(parameters, "DeleteQuestions"))
        RemoveEnquete(object);
    SetEnqueteOptions(object, parameters);
}

void RemoveEnquete(HObject* object)
{
    if (object->GetObject("Enquete"))
        object->RemoveObject("Enquete");
}

HObject* GetEnqueteOption(HObject* object, uint32_t optionId)
{
    // A null object or id 0 yields null without a lookup.
    HCollection* options = object && optionId ? Options(object) : nullptr;
    return options ? options->GetByID(optionId) : nullptr;
}

// The flag names the wanted state and does not flip the present one: voting twice leaves one
// entry, and withdrawing a vote never cast changes nothing. The result is the state afterwards.
// Login, option and right are checked in that order before the voters are touched.
bool ToggleEnqueteVote(HObject* object, uint32_t optionId, bool vote)
{
    HObject* user = RequireLoginUser();
    HObject* option = GetEnqueteOption(object, optionId);
    if (!option)
        HTHROW(HServerException, kNotFound);
    CheckAnswerRight(object);
    auto* voters = InterfaceOf<HVector>(GetChildObject(option, "VoterUIDs", IFACE_VECTOR, HValues::kClassName));
    // Adding, searching and removing share this one signed form of the user id, so that the
    // comparisons meet like values.
    const HValue id = HValue().SetInt(static_cast<int32_t>(user->GetID()));
    if (!vote) {
        voters->RemoveEqual(id);
        return false;
    }
    if (!voters->Contains(id))
        voters->Add(id);
    return true;
}

// Replaces the former checker; null brings back the refusal. The checker must throw to refuse,
// since nothing it returns is looked at.
void SetEnqueteAccessCheck(HEnqueteAccessCheck check)
{
    g_accessCheck = check;
}
