// Simple reply marks, reaction settings and questionnaires against a real
// store: the mark table, the configured label, the settings copied from a
// form, the option texts a request adds, and votes with their access rule.
#include "QVObject/common/SimpleReplyOptions.h"

#include "objects/model/HProperties.h"
#include "schedule/ScheduleAccessFixture.h"

namespace {

// Runs the reply-mark, reaction-setting and questionnaire functions against objects in the
// schedule fixture's store. Each test writes form fields into `parameters`, passes them with a
// target object to the function under test, then reads the result back from the object's
// properties and "Enquete" child through the static helpers. SetUp hangs "Config", which supplies
// the configured label, and "Holder", a plain questionnaire owner, under `collections` and signs
// alice in. Vote checks are registered per class name outside the fixture, so TearDown has to
// clear them.
class SimpleReplyOptions : public ScheduleAccess {
protected:
    void SetUp() override
    {
        ScheduleAccess::SetUp();
        config = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        ASSERT_EQ(collections->SetObject("Config", config), 1);
        holder = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        ASSERT_EQ(collections->SetObject("Holder", holder), 1);
        As(alice);
    }
    // VotesOnOtherObjectsNeedTheirApplicationsCheck starts by expecting a refusal while no check
    // is bound to HTarget, so a binding left by another test would change its result.
    void TearDown() override
    {
        SetEnqueteAccessCheck(HTarget::kClassName, nullptr);
        SetEnqueteAccessCheck(HCalendarEvent::kClassName, nullptr);
        ScheduleAccess::TearDown();
    }

    // Tests call DeleteAll before they set a field name a second time.
    void Set(const char* name, const char* text) { parameters.Add(name)->GetValue().SetString(text); }
    static std::string Text(HObject* object, const char* name) { return object->GetProperty(name)->GetString(); }
    // Gives an empty list both for a missing questionnaire and for one without options; a test
    // that must tell them apart looks at "Enquete" itself.
    static std::vector<std::string> OptionTexts(HObject* object)
    {
        std::vector<std::string> texts;
        HObject* enquete = object->GetObject("Enquete");
        HCollection* options = enquete ? InterfaceOf<HCollection>(enquete->GetObject("Options")) : nullptr;
        for (HIterator* it = options ? options->GetIterator() : nullptr; it && it->HasNext();)
            texts.push_back(Text(it->GetNext(), "OptionText"));
        return texts;
    }
    // Has no null checks: call it only after SetEnqueteOptions has stored at least one option.
    uint32_t FirstOptionId(HObject* object)
    {
        return InterfaceOf<HCollection>(object->GetObject("Enquete")->GetObject("Options"))->GetHead()->GetID();
    }
    // Ids come back signed, as the vector's values are read with GetInt, which is why expected
    // user ids are cast to int32_t. A missing "VoterUIDs" reads as no votes.
    static std::vector<int32_t> Voters(HObject* option)
    {
        std::vector<int32_t> ids;
        auto* voters = InterfaceOf<HVector>(option->GetObject("VoterUIDs"));
        for (int32_t i = 0; voters && i < voters->GetCount(); ++i)
            ids.push_back(voters->GetAt(i)->GetInt());
        return ids;
    }

    HTarget* config = nullptr;
    HTarget* holder = nullptr;
    HProperties parameters;
};

TEST_F(SimpleReplyOptions, Marks)
{
    // Empty and null names count as marks. Letter case is ignored, but the whole name must match:
    // "good " with its trailing blank and the shortened "goo" both fail.
    const struct {
        const char* name;
        bool mark;
    } cases[] = {{"", true},     {nullptr, true}, {"GOOD", true}, {"ok", true},     {"Smile", true},
                 {"sad", true},  {"like", false}, {"good ", false}, {"goo", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsSimpleReplyMark(c.name), c.mark) << (c.name ? c.name : "null");
}

TEST_F(SimpleReplyOptions, ConfiguredLabel)
{
    // An unset label and an empty one both fall back to the built-in text.
    EXPECT_STREQ(GetSimpleReplyName(), "いいね！");
    config->SetProperty("SimpleReplyName", "");
    EXPECT_STREQ(GetSimpleReplyName(), "いいね！");
    config->SetProperty("SimpleReplyName", "了解");
    EXPECT_STREQ(GetSimpleReplyName(), "了解");
}

TEST_F(SimpleReplyOptions, SettingsFromTheRequest)
{
    config->SetProperty("SimpleReplyName", "了解");
    // The expected name shows which source won: "stored" is the object's own, "了解" the configured
    // label, anything else the request. A non-empty select beats the direct text, and an empty
    // select yields to it. With SimpleReplyConfig at 1, a missing SimpleReplyEnable means
    // disabled. The last row takes the direct name although SimpleReplyConfig is 0.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> request;
        bool initialise;
        int disabled;
        const char* name;
    } cases[] = {
        {"no form, new", {}, true, 1, "了解"},
        {"no form, change", {}, false, 0, "stored"},
        {"enabled, direct name", {{"SimpleReplyConfig", "1"}, {"SimpleReplyEnable", "1"}, {"SimpleReplyNameSelect", ""}, {"SimpleReplyNameDirect", "最高"}}, false, 0, "最高"},
        {"enabled, selected name", {{"SimpleReplyConfig", "1"}, {"SimpleReplyEnable", "1"}, {"SimpleReplyNameSelect", "OK"}, {"SimpleReplyNameDirect", "最高"}}, true, 0, "OK"},
        {"disabled, new", {{"SimpleReplyConfig", "1"}, {"SimpleReplyEnable", "0"}}, true, 1, "了解"},
        {"disabled, change", {{"SimpleReplyConfig", "1"}}, false, 1, "stored"},
        {"form shown, switch 0", {{"SimpleReplyConfig", "0"}, {"SimpleReplyEnable", "1"}, {"SimpleReplyNameDirect", "x"}}, false, 0, "x"},
    };
    for (const Case& c : cases) {
        // A fresh object for each row, so that 0 and "stored" can only be the values set here.
        HObject* object = store.CreateObject("Object");
        object->SetProperty("DisableSimpleReply", 0);
        object->SetProperty("SimpleReplyName", "stored");
        parameters.DeleteAll();
        for (const auto& [name, value] : c.request)
            Set(name, value);
        ApplySimpleReplySettings(object, parameters, c.initialise);
        EXPECT_EQ(object->GetProperty("DisableSimpleReply")->GetInt(), c.disabled) << c.what;
        EXPECT_EQ(Text(object, "SimpleReplyName"), c.name) << c.what;
    }
}

TEST_F(SimpleReplyOptions, EventOptionsFromTheRequest)
{
    HObject* made = store.CreateObject("Object");
    ASSERT_EQ(collections->SetObject("Made", made), 1);
    Set("OptionText-0", "A");
    ApplyEventRequestOptions(made, parameters, true);
    // Differs from ApplySimpleReplySettings, which disables reactions on a new object when the
    // form is absent.
    EXPECT_EQ(made->GetProperty("DisableSimpleReply")->GetInt(), 0) << "made without the form: reactions on";
    EXPECT_EQ(Text(made, "SimpleReplyName"), "いいね！");
    EXPECT_EQ(OptionTexts(made), std::vector<std::string>{"A"});

    // OptionText-0 is still "A" from the first call; a text already in the list is not added
    // twice.
    Set("SimpleReplyConfig", "1");
    Set("SimpleReplyEnable", "0");
    Set("DeleteQuestions", "1");
    ApplyEventRequestOptions(made, parameters, true);
    EXPECT_EQ(made->GetProperty("DisableSimpleReply")->GetInt(), 1);
    EXPECT_EQ(OptionTexts(made), std::vector<std::string>{"A"}) << "a new event keeps what it has";

    // With the last argument false the deletion takes effect, and it comes before the adding: "A"
    // goes, then "B" is stored.
    parameters.DeleteAll();
    Set("DeleteQuestions", "1");
    Set("OptionText-0", "B");
    ApplyEventRequestOptions(made, parameters, false);
    EXPECT_EQ(made->GetProperty("DisableSimpleReply")->GetInt(), 1) << "a change without the form keeps the switch";
    EXPECT_EQ(OptionTexts(made), std::vector<std::string>{"B"});
}

TEST_F(SimpleReplyOptions, OptionTextsFromTheRequest)
{
    // Numbers are read upwards until the first missing one. The blank at 1 is skipped without
    // ending the reading, the second "A" is dropped, "B" at 3 is added, and the gap at 4 keeps 5
    // from being read.
    Set("OptionText-0", "A");
    Set("OptionText-1", "  ");
    Set("OptionText-2", "A");
    Set("OptionText-3", "B");
    Set("OptionText-5", "never read");
    SetEnqueteOptions(holder, parameters);
    EXPECT_EQ(OptionTexts(holder), (std::vector<std::string>{"A", "B"}));

    parameters.DeleteAll();
    // Adding never removes: "A" stays though this request lacks it, "B" is already there, and "C"
    // goes to the end. A full-width space counts as blank.
    Set("OptionText-0", "B");
    Set("OptionText-1", "　");
    Set("OptionText-2", "");
    Set("OptionText-3", "C");
    SetEnqueteOptions(holder, parameters);
    EXPECT_EQ(OptionTexts(holder), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(store.Commit(0));

    // Nothing new: no questionnaire is made where there was none.
    HObject* other = store.CreateObject("Object");
    parameters.DeleteAll();
    Set("OptionText-0", " \t");
    SetEnqueteOptions(other, parameters);
    EXPECT_EQ(other->GetObject("Enquete"), nullptr);

    parameters.DeleteAll();
    // Here the old options are cleared first, so "D" replaces A, B and C instead of following
    // them.
    Set("DeleteQuestions", "1");
    Set("OptionText-0", "D");
    ApplyEnqueteChanges(holder, parameters);
    EXPECT_EQ(OptionTexts(holder), std::vector<std::string>{"D"});
    RemoveEnquete(holder);
    EXPECT_EQ(holder->GetObject("Enquete"), nullptr);
    EXPECT_TRUE(store.Commit(0));
}

TEST_F(SimpleReplyOptions, OptionLookupStaysInsideTheQuestionnaire)
{
    Set("OptionText-0", "A");
    SetEnqueteOptions(holder, parameters);
    const uint32_t option = FirstOptionId(holder);
    EXPECT_NE(GetEnqueteOption(holder, option), nullptr);
    EXPECT_EQ(GetEnqueteOption(holder, 0), nullptr);
    EXPECT_EQ(GetEnqueteOption(nullptr, option), nullptr);
    // Another object of the same store is not reachable through the id.
    EXPECT_EQ(GetEnqueteOption(holder, alice->GetID()), nullptr);
}

TEST_F(SimpleReplyOptions, VotesOnAnEventFollowTheAnswerRight)
{
    SetEnqueteAccessCheck(HCalendarEvent::kClassName, &CheckEventModifyAccess); // as the schedule binds it
    HCalendarEvent* event = Event({Id(alice), Id(bob)}, Id(alice), false);
    Set("OptionText-0", "Yes");
    SetEnqueteOptions(event, parameters);
    const uint32_t option = FirstOptionId(event);
    HObject* yes = GetEnqueteOption(event, option);

    // The last argument is the wanted state, not a flip: voting twice leaves one entry for alice.
    EXPECT_TRUE(ToggleEnqueteVote(event, option, true));
    EXPECT_TRUE(ToggleEnqueteVote(event, option, true));
    EXPECT_EQ(Voters(yes), std::vector<int32_t>{static_cast<int32_t>(Id(alice))});
    As(bob);
    EXPECT_TRUE(ToggleEnqueteVote(event, option, true));
    // Returns the resulting state, false for no vote, and takes out only bob's id.
    EXPECT_FALSE(ToggleEnqueteVote(event, option, false));
    EXPECT_EQ(Voters(yes), std::vector<int32_t>{static_cast<int32_t>(Id(alice))});

    EXPECT_EQ(Code(nullptr, [&] { ToggleEnqueteVote(event, option, true); }), 10102);
    // -1 stands for a call that threw nothing.
    EXPECT_EQ(Code(carol, [&] { ToggleEnqueteVote(event, option, true); }), -1)
        << "an event of open schedules is answered by anyone";
    As(alice);
    ToggleEnqueteVote(event, option, false);
    HCalendarEvent* closed = Event({Id(alice)}, Id(alice), false);
    SetEnqueteOptions(closed, parameters);
    const uint32_t closedOption = FirstOptionId(closed);
    EXPECT_EQ(ThrownCode<HQVException>([&] { As(carol); ToggleEnqueteVote(closed, closedOption, true); }), 14303);
    // The refused call must leave no trace in the voter list.
    EXPECT_TRUE(Voters(GetEnqueteOption(closed, closedOption)).empty());
    // Alice has the right to answer, so this fails on the id, which is no option of this
    // questionnaire.
    EXPECT_EQ(Code(alice, [&] { ToggleEnqueteVote(closed, alice->GetID(), true); }), 501);
}

TEST_F(SimpleReplyOptions, VotesOnOtherObjectsNeedTheirApplicationsCheck)
{
    Set("OptionText-0", "Yes");
    SetEnqueteOptions(holder, parameters);
    const uint32_t option = FirstOptionId(holder);
    // Without a check bound to the object's class, voting is refused, even for a signed-in user.
    EXPECT_EQ(Code(alice, [&] { ToggleEnqueteVote(holder, option, true); }), 10103);
    // A check permits by returning and refuses by throwing; its exception reaches the caller of
    // ToggleEnqueteVote.
    SetEnqueteAccessCheck(HTarget::kClassName, [](HObject*) {});
    EXPECT_TRUE(ToggleEnqueteVote(holder, option, true));
    SetEnqueteAccessCheck(HTarget::kClassName, [](HObject*) { HTHROW(HServerException, 10103); });
    EXPECT_EQ(Code(alice, [&] { ToggleEnqueteVote(holder, option, false); }), 10103);
    // Withdrawing needs the same permission as voting, so the earlier vote still stands.
    EXPECT_EQ(Voters(GetEnqueteOption(holder, option)).size(), 1u);
}

} // namespace
