// Stored images through a real lighttpd: thumbnails made once by the image
// module beside the executable and read back by a PNG decoder written on
// Python's zlib, sizes outside the nine, files that are no image, another
// user's image, and the whole image sent as it is. The images are taro's
// personal files.
#include "LoginBrowser.h"

using namespace browser_tests;

namespace {

class ImagesThroughLighttpd : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        std::filesystem::remove_all(Home() + "/tx5/thumbnail");
        std::filesystem::remove_all(Home() + "/tx5/file");
        std::filesystem::create_directories(Files());
        MakePng(Files() + "/1", 400, 200, {200, 30, 30});
        WritePage("Image", "'$x = $System.ImageDownload \"image\" \"png\" \"Personal\" $owner $id \"photo.png\" "
                           "\"inline\" $w $h $fit\n");
    }

    // taro's personal files, and the thumbnails made of them.
    std::string Files() { return Home() + "/tx5/file/Personal/" + m_ids["taro"]; }
    std::string Thumbnails() { return Home() + "/tx5/thumbnail/Personal/" + m_ids["taro"]; }

    static void MakePng(const std::string& path, int width, int height, const std::vector<int>& rgb)
    {
        picojson::array colour;
        for (int value : rgb)
            colour.emplace_back(static_cast<double>(value));
        picojson::object make;
        make["path"] = picojson::value(path);
        make["width"] = picojson::value(static_cast<double>(width));
        make["height"] = picojson::value(static_cast<double>(height));
        make["rgb"] = picojson::value(colour);
        picojson::object input;
        input["make"] = picojson::value(make);
        RunPythonReference("png_tool.py", picojson::value(input).serialize());
    }

    // width, height, colorType and the RGBA of each point, as Python reads
    // the file.
    static picojson::object ReadPng(const std::string& path, const std::vector<std::pair<int, int>>& points)
    {
        picojson::array list;
        for (const auto& [x, y] : points)
            list.emplace_back(picojson::array{picojson::value(static_cast<double>(x)),
                                              picojson::value(static_cast<double>(y))});
        picojson::object read;
        read["path"] = picojson::value(path);
        read["points"] = picojson::value(list);
        picojson::object input;
        input["read"] = picojson::value(read);
        picojson::value result;
        picojson::parse(result, RunPythonReference("png_tool.py", picojson::value(input).serialize()));
        return result.is<picojson::object>() ? result.get<picojson::object>() : picojson::object{};
    }

    static std::string Pixel(const picojson::object& png, size_t index)
    {
        std::string text;
        for (const picojson::value& channel : png.at("pixels").get<picojson::array>()[index].get<picojson::array>())
            text += (text.empty() ? "" : ",") + std::to_string(static_cast<int>(channel.get<double>()));
        return text;
    }

    Step Image(const std::string& id, int width, int height, int fit)
    {
        return {"POST", "", "page=Image&owner=" + m_ids["taro"] + "&id=" + id + "&w=" + std::to_string(width) + "&h=" + std::to_string(height) +
                                "&fit=" + std::to_string(fit)};
    }

};

} // namespace

// 400 x 200 into 100 x 100: the image shrinks to 100 x 50; on the exact
// canvas it is centred between transparent bands, with fit the canvas is
// the image's own size.
TEST_F(ImagesThroughLighttpd, ThumbnailsAreMadeOnceAtTheAskedSize)
{
    const auto answers = Browse({Login("taro", "secret1", "&page=QVIndex"), Image("1", 100, 100, 0)});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].status, 200) << answers[1].location << answers[1].body.substr(0, 300);
    const std::string thumbnail = Thumbnails() + "/1/100x100.png";
    ASSERT_TRUE(std::filesystem::exists(thumbnail)) << answers[1].body.substr(0, 300);
    const picojson::object exact = ReadPng(thumbnail, {{50, 5}, {50, 50}, {2, 50}, {50, 94}});
    ASSERT_FALSE(exact.empty());
    EXPECT_EQ(exact.at("width").get<double>(), 100);
    EXPECT_EQ(exact.at("height").get<double>(), 100);
    EXPECT_EQ(Pixel(exact, 0), "0,0,0,0") << "above the image";
    EXPECT_EQ(Pixel(exact, 1), "200,30,30,255") << "the image";
    EXPECT_EQ(Pixel(exact, 2), "200,30,30,255") << "the image spans the width";
    EXPECT_EQ(Pixel(exact, 3), "0,0,0,0") << "below the image";
    EXPECT_EQ(answers[1].bodySha256, FileSha256(thumbnail)) << "the response is the thumbnail";

    // A second request sends the file made by the first, even when the
    // stored image has changed since.
    MakePng(Files() + "/1", 400, 200, {10, 200, 10});
    const auto again = Browse({Login("taro", "secret1", "&page=QVIndex"), Image("1", 100, 100, 0)});
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].bodySha256, FileSha256(thumbnail));

    const auto fitted = Browse({Login("taro", "secret1", "&page=QVIndex"), Image("1", 250, 26, 1)});
    ASSERT_EQ(fitted.size(), 2u);
    const picojson::object fit = ReadPng(Thumbnails() + "/1/250x26.png", {{0, 0}, {51, 25}});
    ASSERT_FALSE(fit.empty()) << fitted[1].body.substr(0, 300);
    EXPECT_EQ(fit.at("width").get<double>(), 52) << "26 rows of a 2:1 image";
    EXPECT_EQ(fit.at("height").get<double>(), 26);
    EXPECT_EQ(Pixel(fit, 0), "10,200,10,255");
    EXPECT_EQ(Pixel(fit, 1), "10,200,10,255");
}

TEST_F(ImagesThroughLighttpd, RefusalsLeaveNoThumbnail)
{
    std::ofstream(Files() + "/2") << "push graphic-context\nviewbox 0 0 1 1\npop graphic-context\n";
    // The PNG signature followed by damage: the module fails to read it.
    std::ofstream(Files() + "/3", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << "garbage";
    const struct {
        const char* name;
        Step step;
        const char* error;
    } cases[] = {
        {"a size outside the nine", Image("1", 64, 64, 0), "10302"},
        {"a missing file", Image("9", 100, 100, 0), "10302"},
        {"a file that is no image", Image("2", 100, 100, 0), "101"},
        {"a damaged image", Image("3", 100, 100, 0), "101"},
    };
    for (const auto& c : cases) {
        const auto answers = Browse({Login("taro", "secret1", "&page=QVIndex"), c.step});
        ASSERT_EQ(answers.size(), 2u) << c.name;
        EXPECT_EQ(answers[1].error, c.error) << c.name;
    }
    const auto guest = Browse({Image("1", 100, 100, 0)});
    ASSERT_EQ(guest.size(), 1u);
    EXPECT_EQ(guest[0].error, "10102");
    const auto other = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), Image("1", 100, 100, 0)});
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(other[1].error, "10103") << "taro's image is not hanako's to see";
    // Nothing half-written stays behind to be sent later.
    size_t files = 0;
    if (std::filesystem::exists(Home() + "/tx5/thumbnail"))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Home() + "/tx5/thumbnail"))
            files += entry.is_regular_file();
    EXPECT_EQ(files, 0u);
}

// Without a size the stored file goes out as it is.
TEST_F(ImagesThroughLighttpd, WithoutASizeTheImageItselfIsSent)
{
    const auto answers = Browse({Login("taro", "secret1", "&page=QVIndex"), Image("1", 0, 0, 0)});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].bodySha256, FileSha256(Files() + "/1"));
    EXPECT_FALSE(std::filesystem::exists(Thumbnails() + "/1"));
}
