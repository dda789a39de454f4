// The command object "Design" as the top page's settings call it: the
// defaults of a user who never chose a theme, the design service's
// addresses, the chosen design, and the theme image: an image of at most
// 5 MiB is taken and queued to be saved, anything else changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CommandFixture.h"
#include "QV/server/HMultiPart.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/portal/DesignList.h"
#include "objects/model/HTarget.h"

namespace {

// WriteUpload makes the bytes on disk, AddUpload puts them into the current request's form, and
// Theme reads back what was stored. The last two work on request state, so the tests call them
// inside the function handed to InRequest.
class DesignCommand : public CommandFixture {
protected:
    // An upload of the form field "ThemeImage": a PNG signature followed by
    // filler up to size bytes.
    std::string WriteUpload(const char* name, int64_t size, bool png = true)
    {
        const std::filesystem::path path = std::filesystem::path(scratch.Path()) / "tx5/tmp" / name;
        std::ofstream file(path, std::ios::binary);
        // The signature takes 8 bytes, the other text 12.
        const std::string signature = png ? std::string("\x89PNG\r\n\x1a\n", 8) : std::string("NOT AN IMAGE");
        // The total is exactly size, so size must not be below the signature's length, or the
        // unsigned subtraction wraps round. With size 100 and no PNG signature, 88 filler bytes
        // follow.
        file << signature << std::string(static_cast<size_t>(size) - signature.size(), 'x');
        return path.string();
    }
    static void AddUpload(const char* fileName, const std::string& path)
    {
        GetMultiPart().DeleteAll();
        HFileItem* upload = GetMultiPart().Add("ThemeImage");
        upload->GetValue().SetString(fileName);
        // The declared type is image/png for every row, so a refusal of notes.txt or fake.png must
        // come from the name or the bytes, not from this type.
        upload->SetFile("image/png", path.c_str());
    }
    static std::string Theme()
    {
        // Colour, image name and position are joined by bars; a theme without an image shows as
        // two bars in a row.
        HObject* design = HDesignLogic::GetCustomDesign();
        return std::string(design->GetProperty("BaseColor")->GetString()) + "|" +
               design->GetProperty("ThemeImageName")->GetString() + "|" +
               design->GetProperty("ThemeImagePosition")->GetString();
    }
};

TEST_F(DesignCommand, EveryNameInAnyCaseAndTooFewArguments)
{
    ExpectEveryNameInAnyCase("Design", {{"Initialize", 0}, {"GetHtmlURL", 0}, {"GetImageURL", 0}, {"IsBasicDesign", 0},
                                        {"SetDesign", 0}, {"SetCustomTheme", 3}, {"GetCustomBaseColor", 0},
                                        {"GetCustomThemeImagePosition", 0}, {"ThemeImageExist", 0},
                                        {"GetCustomIconFrame", 0}});
}

TEST_F(DesignCommand, DefaultsOfAUserWhoNeverChoseAThemeAndTheServiceAddresses)
{
    // The spellings vary on purpose, since names are matched in any case. An unknown name such as
    // GetCustomColour answers null, as does SetCustomTheme without its three arguments.
    const struct {
        const char* method;
        const char* answer;
    } cases[] = {
        {"GetCustomBaseColor", "custom_blue"},
        {"getcustomthemeimageposition", "pos_header"},
        {"GETCUSTOMICONFRAME", "iconframe_none"},
        {"GetHtmlURL", "(null)"},
        {"ThemeImageExist", "0"},
        {"SetCustomTheme", "(null)"},
        {"Initialize", "code 501"},
        {"GetCustomColour", "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer(kUser, "Design", c.method), c.answer) << c.method;
    EXPECT_EQ(Answer(kUser, "Design", "IsBasicDesign", {}, {TextValue("nowhere")}), "0");
    EXPECT_EQ(InRequest(kUser,
                        [] {
                            // The base address must be set before the calls, in the same request;
                            // the two methods then append "/html" and "/image" to it.
                            dynamic_cast<HServer&>(*GetServer()).GetSettings().designThemeBaseURL = "https://design.example/base";
                            const std::string html = Call("Design", "GetHtmlURL");
                            return html + " " + Call("Design", "getimageurl");
                        }),
              "https://design.example/base/html https://design.example/base/image");
}

TEST_F(DesignCommand, TheChosenDesignIsTheUsersOwn)
{
    EXPECT_EQ(Answer(kUser, "Design", "SetDesign", {{"Design", TextValue("")}}), "(null)");
    // Each read is a request of its own, so it sees what the call before it stored and not a value
    // left in memory.
    EXPECT_EQ(InRequest(kUser, [] { return std::string(HPersonalLogic::GetTopPage()->GetProperty("TX9Design")->GetString()); }),
              "");
    EXPECT_EQ(Answer(kUser, "Design", "SetDesign", {{"Design", TextValue("ocean")}}), "(null)");
    EXPECT_EQ(InRequest(kUser, [] { return std::string(HPersonalLogic::GetTopPage()->GetProperty("TX9Design")->GetString()); }),
              "ocean");
    EXPECT_EQ(InRequest(kAdmin, [] { return std::string(HPersonalLogic::GetTopPage()->GetProperty("TX9Design")->GetString()); }),
              "");
    EXPECT_EQ(Answer(kGuest, "Design", "SetDesign", {{"Design", TextValue("ocean")}}), "code 10102");
}

TEST_F(DesignCommand, AThemeImageOfAtMostFiveMebibytes)
{
    const std::vector<HValue> theme = {TextValue("custom_red"), TextValue("pos_left"), TextValue("iconframe_round")};
    // The rows build on each other: the first stores a theme, and the rest must leave just that
    // theme in place, so it has to stay first. The limit is 5 * 1024 * 1024 = 5242880, and one
    // byte more is refused.
    const struct {
        const char* name;
        int64_t size;
        bool png;
        const char* answer;
        const char* stored;
    } cases[] = {
        {"exact.png", 5242880, true, "1", "custom_red|exact.png|pos_left"},
        {"over.png", 5242881, true, "code 14014", "custom_red|exact.png|pos_left"},
        {"notes.txt", 100, true, "code 14002", "custom_red|exact.png|pos_left"},
        {"fake.png", 100, false, "code 14002", "custom_red|exact.png|pos_left"},
    };
    for (const auto& c : cases) {
        const std::string upload = WriteUpload(c.name, c.size, c.png);
        EXPECT_EQ(InRequest(kUser,
                            [&] {
                                AddUpload(c.name, upload);
                                return Call("Design", "SetCustomTheme", {}, theme);
                            }),
                  c.answer)
            << c.name;
        EXPECT_EQ(InRequest(kUser, [] { return Theme(); }), c.stored) << c.name;
    }
    const std::filesystem::path saved =
        std::filesystem::path(scratch.Path()) / "tx5/file/Personal" / std::to_string(userIDs["taro"]) / "ThemeImage";
    // Asserted, because file_size below throws when the file is missing.
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(std::filesystem::file_size(saved), 5242880u);
    EXPECT_EQ(InRequest(kUser,
                        [] {
                            // ThemeImageExist also leaves the image's name in the request's
                            // parameters, so it has to run before the parameter is read; the named
                            // variable fixes that order.
                            const std::string exists = Call("Design", "ThemeImageExist");
                            return exists + " " + RequestParameter("ThemeImageName").GetString();
                        }),
              "1 exact.png");
    // With "ImageDelete" and no upload, the saved file and the stored name go, while colour and
    // position stay as passed.
    EXPECT_EQ(Answer(kUser, "Design", "SetCustomTheme", {{"ImageDelete", IntegerValue(1)}}, theme), "1");
    EXPECT_FALSE(std::filesystem::exists(saved));
    EXPECT_EQ(InRequest(kUser, [] { return Theme(); }), "custom_red||pos_left");
}

} // namespace
