// The command object "Biz" as the portal pages call it: every name in any
// letter case, the display level a system setting of the administrator's
// form, and each user's subscribed calendars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandFixture.h"
#include "objects/model/HVector.h"

namespace {

// Adds the store "biz.odbx" to the base fixture, and a helper that reads the texts out of a list
// answer, which the plain call shows only as "(object)".
class BizCommand : public CommandFixture {
protected:
    // The business information's own store, with its root.
    void SetUp() override
    {
        // The base part comes first because the store is placed in its scratch directory. The root
        // is committed before the store is closed, so that later requests find it.
        CommandFixture::SetUp();
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/biz.odbx").c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject("Biz", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    // The texts of a list object that a method answered, joined by ";".
    static std::string Texts(const char* method)
    {
        HArgs args;
        // The method is called on the command object directly, with no arguments, to get at the
        // value itself. This needs a running request, so Texts is used inside InRequest.
        const HValue* answer = GetQVSystem()->GetObject("Command")->GetObject("Biz")->Call(method, args);
        HVector* list = answer->GetObject() ? InterfaceOf<HVector>(answer->GetObject()) : nullptr;
        if (!list)
            return "(no list)";
        // Each text is followed by ";", so two entries give "rokuyo;moon;" and a list without
        // entries gives an empty text. That stays distinct from "(no list)", which means that no
        // list came back at all.
        std::string text;
        for (int32_t i = 0; i < list->GetCount(); ++i)
            text += std::string(list->GetAt(i)->GetString()) + ";";
        return text;
    }
};

TEST_F(BizCommand, NamesInAnyCaseAndMissingArguments)
{
    ExpectEveryRowFound("Biz");
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        const char* answer;
    } cases[] = {
        {"isdistributetime", {}, "1"},
        {"GETPUBLICNEWS", {}, "(object)"},
        {"GetWeatherPrefectureNames", {}, "(null)"},
        {"GetWeatherCategoryIds", {}, "(null)"},
        {"getweathercityname", {}, "(null)"},
        {"GetWeatherCity", {TextValue("13")}, "(null)"},
    };
    // Calls that lack an argument they need answer null and do not end the request with a code;
    // GetWeatherCity does so even with one argument given.
    for (const auto& c : cases)
        EXPECT_EQ(Answer(kUser, "Biz", c.method, {}, c.arguments), c.answer) << c.method;
}

TEST_F(BizCommand, TheDisplayLevelIsTheAdministratorsSetting)
{
    ExpectOnlyTheAdministratorsForm([] { Call("Biz", "SetGeneral", {{"Level", TextValue("None")}}); });
    // The level is written in small letters here and as "None" above, and both are accepted.
    EXPECT_EQ(Answer(kAdmin, "Biz", "SETGENERAL", {{"Level", TextValue("none")}}), "(null)");
    EXPECT_EQ(InRequest(kAdmin,
                        [] {
                            // The one level sets two properties of the configuration. Their values
                            // are written one after the other, so "11" means HideBiz is 1 and
                            // BizSuspend is 1.
                            HObject* config = GetQVSystem()->GetObject("Config");
                            return std::to_string(config->GetProperty("HideBiz")->GetInt()) +
                                   std::to_string(config->GetProperty("BizSuspend")->GetInt());
                        }),
              "11");
}

TEST_F(BizCommand, EachUserSubscribesTheirOwnCalendars)
{
    // The same parameter name is given twice, and both values must be kept in the order sent.
    EXPECT_EQ(Answer(kUser, "Biz", "SubscribeCalendar", {{"Calendar", TextValue("rokuyo")}, {"Calendar", TextValue("moon")}}),
              "(null)");
    EXPECT_EQ(InRequest(kUser, [] { return Texts("GetSubscribeCalendar"); }), "rokuyo;moon;");
    // An empty text means that the administrator has a list with nothing in it: the user's two
    // calendars did not reach it.
    EXPECT_EQ(InRequest(kAdmin, [] { return Texts("getsubscribecalendar"); }), "");
    EXPECT_EQ(Answer(kGuest, "Biz", "SubscribeCalendar", {{"Calendar", TextValue("rokuyo")}}), "code 10102");
}

} // namespace
