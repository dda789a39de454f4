// Simple reply marks, reaction settings and questionnaires (see
// SimpleReplyOptions.h).
#include "QVObject/common/SimpleReplyOptions.h"

#include <strings.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNoRight = 10103;
constexpr int kNotFound = 501;
constexpr int kMaxOptions = 10;
constexpr const char* kDefaultLabel = "いいね！";

// Few applications hold questionnaires, so a short list beats a map.
std::vector<std::pair<std::string, HEnqueteAccessCheck>>& AccessChecks()
{
    static std::vector<std::pair<std::string, HEnqueteAccessCheck>> checks;
    return checks;
}

HEnqueteAccessCheck AccessCheckOf(const char* className)
{
    for (const auto& [name, check] : AccessChecks()) {
        if (name == className)
            return check;
    }
    return nullptr;
}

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

// The holder's application checks; without a check for its class nobody
// may vote.
void CheckAnswerRight(HObject* object)
{
    HObject* inner = object->GetObject("Inner");
    HObject* stored = inner ? inner : object;
    auto* persist = dynamic_cast<HPersist*>(stored);
    if (HEnqueteAccessCheck check = persist ? AccessCheckOf(persist->ClassName()) : nullptr)
        check(stored);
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

const char* GetSimpleReplyName()
{
    HObject* config = GetGeneralSystem()->GetObject("Config");
    const HValue* name = config ? config->GetProperty("SimpleReplyName") : nullptr;
    return name && !name->IsEmpty() ? name->GetString() : kDefaultLabel;
}

void ApplySimpleReplySettings(HObject* object, const HProperties& parameters, bool initialise)
{
    if (!IsGiven(parameters, "SimpleReplyConfig")) {
        if (initialise) {
            object->SetProperty("DisableSimpleReply", 1);
            object->SetProperty("SimpleReplyName", GetSimpleReplyName());
        } else {
            object->SetProperty("DisableSimpleReply", object->GetProperty("DisableSimpleReply")->GetInt());
            const std::string name = object->GetProperty("SimpleReplyName")->GetString();
            object->SetProperty("SimpleReplyName", name.c_str());
        }
        return;
    }
    const bool enabled = IsSet(parameters, "SimpleReplyEnable");
    object->SetProperty("DisableSimpleReply", enabled ? 0 : 1);
    if (enabled) {
        const std::string selected = Text(parameters, "SimpleReplyNameSelect");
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
    if (!IsGiven(parameters, "SimpleReplyConfig"))
        event->SetProperty("DisableSimpleReply", 0);
    SetEnqueteOptions(event, parameters);
}

void SetEnqueteOptions(HObject* object, const HProperties& parameters)
{
    const std::set<std::string> existing = OptionTexts(object);
    std::set<std::string> taken;
    std::vector<std::string> added;
    for (int i = 0; i < kMaxOptions; ++i) {
        const HValue* value = Parameter(parameters, ("OptionText-" + std::to_string(i)).c_str());
        if (!value)
            break;
        const std::string text = value->GetString();
        if (IsBlank(text.c_str()) || existing.count(text) || !taken.insert(text).second)
            continue;
        added.push_back(text);
    }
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
    HCollection* options = object && optionId ? Options(object) : nullptr;
    return options ? options->GetByID(optionId) : nullptr;
}

bool ToggleEnqueteVote(HObject* object, uint32_t optionId, bool vote)
{
    HObject* user = RequireLoginUser();
    HObject* option = GetEnqueteOption(object, optionId);
    if (!option)
        HTHROW(HServerException, kNotFound);
    CheckAnswerRight(object);
    auto* voters = InterfaceOf<HVector>(GetChildObject(option, "VoterUIDs", IFACE_VECTOR, HValues::kClassName));
    const HValue id = HValue().SetInt(static_cast<int32_t>(user->GetID()));
    if (!vote) {
        voters->RemoveEqual(id);
        return false;
    }
    if (!voters->Contains(id))
        voters->Add(id);
    return true;
}

void SetEnqueteAccessCheck(const char* className, HEnqueteAccessCheck check)
{
    auto& checks = AccessChecks();
    for (auto& entry : checks) {
        if (entry.first == className) {
            entry.second = check;
            return;
        }
    }
    checks.emplace_back(className, check);
}
