// The filter and forwarding-rule forms as the "Mail" command hands a posted
// request to the mail logic: the input's first byte picks the form (a sort
// filter, a forwarding rule, the personal spam filter), the rest is the
// request text (name=value pairs joined by '&', values read as the server
// reads them: numbers and the "da."/"dt." forms typed). A form is either
// refused with one of its codes (10204 a name that is not UTF-8, 14608 and
// 14713 more than 1000 conditions, 14607 too many spam conditions) and the
// list keeps its length, or stored as posted: the name, and for a filter or
// rule the conditions one by one under the same names, none for the single
// blank "Subject" contains "" condition or a count below 1; a rule's target
// lists hold the posted entries in order up to the first one the form does
// not carry.
#include <cstdint>
#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "QVObject/common/FilterConditions.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/mail/MailClasses.h"
#include "QVObject/mail/MailFilters.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "RecordedFileActions.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

constexpr uint32_t kUser = 2;

class FormUser : public HObject {
public:
    uint32_t GetID() const override { return kUser; }
};

class FormServer : public HGeneralServer {};

class FormSystem : public HGeneralSystem {
public:
    explicit FormSystem(MemoryStore& store) : m_store(store) { SetSystem(this); }
    ~FormSystem() override { SetSystem(nullptr); }
    int IsLoggedIn() override { return 1; }
    HObject* GetLoginUser() override { return &m_user; }
    int32_t GetRequestTime() override { return 1700000000; }
    const char* GetFileDirectory() override { return ScratchFolder().c_str(); }
    HFileActions& GetFileActions() override { return actions; }
    HObject* GetObject(const char* name) override { return m_store.GetRoot()->GetObject(name); }

    RecordedFileActions actions;

private:
    MemoryStore& m_store;
    FormUser m_user;
};

// The posted form: the first parameter of each name, ASCII case ignored.
class PostedForm : public HObject {
public:
    explicit PostedForm(HProperties& parameters) : m_parameters(parameters) {}
    const HValue* GetProperty(const char* name) override
    {
        for (auto position = m_parameters.GetHeadPosition(); position; position = position->pNext) {
            HProperty* item = HProperties::ItemAt(position);
            if (StrICmp(item->GetName().GetText(), name) == 0)
                return &item->GetValue();
        }
        return &HValue::GetNullValue();
    }

private:
    HProperties& m_parameters;
};

std::string TextOf(const HValue* value)
{
    const char* text = value->GetString();
    return text ? text : "";
}

bool IsBlank(HObject* form, int32_t count)
{
    return count == 1 && StrICmp(TextOf(form->GetProperty("Type0")).c_str(), "Subject") == 0 &&
           TextOf(form->GetProperty("Text0")).empty() &&
           ParseFilterOperator(TextOf(form->GetProperty("Expr0")).c_str()) == HFilterOperator::kContains;
}

// The posted entries of a target list in order, up to the first missing.
std::vector<std::string> PostedList(HObject* form, const char* countName, const char* prefix)
{
    std::vector<std::string> entries;
    const int32_t count = form->GetProperty(countName)->GetInt();
    for (int32_t i = 0; i < count; ++i) {
        const HValue* value = form->GetProperty(FilterConditionName(prefix, i).c_str());
        if (value->GetTag() == HValue::kEmpty)
            break;
        entries.push_back(TextOf(value));
    }
    return entries;
}

std::vector<std::string> StoredList(HTarget* rule, const char* name)
{
    std::vector<std::string> entries;
    HVector* values = InterfaceOf<HVector>(rule->GetObject(name));
    for (int32_t i = 0; values && i < values->GetCount(); ++i)
        entries.push_back(TextOf(values->GetAt(i)));
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterBTreeApplicationClasses(), RegisterMyFolderClasses(),
                                    RegisterMailClasses(), true);
    (void)registered;
    FuzzInput input(data, size);
    const int kind = input.TakeByte() % 3;
    const std::string text = input.TakeRest();

    HProperties parameters;
    ReadRequestText(text, parameters);
    for (auto position = parameters.GetHeadPosition(); position; position = position->pNext) {
        HValue& value = HProperties::ItemAt(position)->GetValue();
        const std::string posted = TextOf(&value);
        value.Parse(posted.c_str(), static_cast<int>(posted.size()));
    }
    // Counts of millions would only make the run slow, not find more.
    PostedForm form(parameters);
    if (form.GetProperty("ConditionCount")->GetInt() > 5000)
        return 0;

    MemoryStore store;
    FUZZ_CHECK(store.Create("", 3, nullptr));
    FormSystem system(store);
    FormServer server;
    SetServer(&server);
    ArgumentsHost host;
    static_cast<HTarget*>(store.GetRoot())->SetObject("Personal", store.CreateObject("Object"));
    const uint32_t inbox = GetMailInboxFolder()->GetID();

    HContainerList* list = kind == 1 ? GetAutoForwardRuleList() : GetMailFilterList();
    const int32_t before = list->GetCount();
    uint32_t id = 0;
    try {
        if (kind == 0)
            id = AddMailFilter(&form, inbox);
        else if (kind == 1)
            id = AddAutoForwardRule(&form);
        else
            ModifyPersonalSpamFilter(&form, inbox);
    } catch (const HToolsException& error) {
        const int code = error.GetCode();
        FUZZ_CHECK(code == 10204 || code == 14608 || code == 14713 || code == 14607);
        FUZZ_CHECK(list->GetCount() == before);
        SetServer(nullptr);
        return 0;
    }
    const std::string name = TextOf(form.GetProperty("Name"));
    const int32_t count = form.GetProperty("ConditionCount")->GetInt();
    if (kind == 2) {
        HTarget* filter = GetPersonalSpamFilter();
        FUZZ_CHECK(filter->GetProperty("ConditionCount")->GetInt() <= 1000 || count <= 0);
        SetServer(nullptr);
        return 0;
    }
    FUZZ_CHECK(IsValidUTF8(name.c_str(), static_cast<int>(name.size())));
    FUZZ_CHECK(IsBlank(&form, count) || count <= 1000);
    FUZZ_CHECK(list->GetCount() == before + 1);
    HTarget* stored = InterfaceOf<HTarget>(list->GetByID(id));
    FUZZ_CHECK(stored);
    FUZZ_CHECK(TextOf(stored->GetProperty("Name")) == name);
    const int32_t expected = IsBlank(&form, count) || count <= 0 ? 0 : count;
    FUZZ_CHECK(stored->GetProperty("ConditionCount")->GetInt() == expected);
    for (int32_t i = 0; i < expected; ++i) {
        for (const char* prefix : {"Type", "Text", "Expr"}) {
            const std::string field = FilterConditionName(prefix, i);
            FUZZ_CHECK(TextOf(stored->GetProperty(field.c_str())) == TextOf(form.GetProperty(field.c_str())));
        }
    }
    if (kind == 1) {
        FUZZ_CHECK(StoredList(stored, "UIDs") == PostedList(&form, "uidCount", "uid"));
        FUZZ_CHECK(StoredList(stored, "Addresses") == PostedList(&form, "addressCount", "address"));
    }
    SetServer(nullptr);
    return 0;
}
