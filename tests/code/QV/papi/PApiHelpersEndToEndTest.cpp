// The API's page helpers that need a request, through lighttpd: the action
// name, the program's and the static files' URL prefixes, the time stamp of
// the first upgrade, and the size of a stored file. A page of the test's own
// prints what each answers. Folder texts that would leave the file folder
// read nothing outside it, and the hosting front end's headers never reach
// a URL the installation writes.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "objects/model/HRecord.h"
#include "papi/SoapRequests.h"

using namespace browser_tests;
using namespace soap_requests;

namespace {

class PApiHelperPage : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        // Folder texts that would leave the file folder, as a page would pass
        // them; each has a file where it points.
        const std::string outside = Home() + "/tx5/outside";
        WritePage("PApiHelperProbe",
                  "'$action = $Command.PApi.GetAction\n"
                  "'$prefix = $Command.PApi.GetQVUrlPrefix\n"
                  "'$static = $Command.PApi.GetStaticUrlPrefix\n"
                  "'$stamp = $Command.PApi.GetFirstVersionUpTimeStamp\n"
                  "'$seconds = $Command.PApi.ToVersion $stamp\n"
                  "'$two = $Command.PApi.GetFileSize $folder $id\n"
                  "'$three = $Command.PApi.GetFileSize $folder $id 7\n"
                  "'$up = $Command.PApi.GetFileSize \"../outside\" 5\n"
                  "'$upthree = $Command.PApi.GetFileSize \"../outside\" 6 7\n"
                  "'$dots = $Command.PApi.GetFileSize \"..\" 5\n"
                  "'$absolute = $Command.PApi.GetFileSize \"" + outside + "\" 5\n"
                  "'$slash = $Command.PApi.GetFileSize \"Probe/6\" 7\n"
                  "action: $action\nprefix: $prefix\nstatic: $static\nstamp: $seconds\n"
                  "two: $two\nthree: $three\nup: $up\nupthree: $upthree\ndots: $dots\n"
                  "absolute: $absolute\nslash: $slash\n");
        const std::string files = Home() + "/tx5/file";
        std::filesystem::create_directories(files + "/Probe/6");
        std::ofstream(files + "/Probe/5") << "eleven byte";
        std::ofstream(files + "/Probe/6/7") << "seven b";
        std::filesystem::create_directories(files + "/Personal/" + m_ids["hanako"]);
        std::ofstream(files + "/Personal/" + m_ids["hanako"] + "/5") << "three";
        // Beside the file folder: what a folder text with ".." would reach.
        std::filesystem::create_directories(outside + "/6");
        std::ofstream(outside + "/5") << "outside text";
        std::ofstream(outside + "/6/7") << "outside";
    }
    void TearDown() override
    {
        std::filesystem::remove_all(Home() + "/tx5/file/Probe");
        std::filesystem::remove_all(Home() + "/tx5/file/Personal/" + m_ids["hanako"]);
        std::filesystem::remove_all(Home() + "/tx5/outside");
        LoginThroughLighttpd::TearDown();
    }

    // The probe page's lines as name -> value, run by hanako's request.
    std::map<std::string, std::string> Probe(const std::string& query,
                                             const std::map<std::string, std::string>& headers = {})
    {
        ForgetFailedLogins();
        Step step = Soap(AsUser("hanako", "hana-pw", "UtilGetLoginUserId").Text(), "PApiHelperProbe" + query);
        for (const auto& [name, value] : headers)
            step.headers[name] = value;
        const auto answers = Browse({step});
        std::map<std::string, std::string> lines;
        if (answers.empty())
            return lines;
        EXPECT_EQ(answers[0].error, "") << query << "\n" << answers[0].body;
        const std::string& body = answers[0].body;
        for (size_t at = 0; at < body.size();) {
            const size_t end = body.find('\n', at);
            const std::string line = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
            const size_t colon = line.find(": ");
            if (colon != std::string::npos)
                lines[line.substr(0, colon)] = line.substr(colon + 2);
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        return lines;
    }

    // Records upgrade stamps under "Config" in the order given.
    void StoreUpgradeStamps(const std::vector<std::pair<uint32_t, time_t>>& stamps)
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 3, nullptr, 10, nullptr));
        HObject* config = store.GetObject("Config");
        ASSERT_NE(config, nullptr);
        HPersist* record = store.CreateObject("Record");
        ASSERT_EQ(config->SetObject("VersionUpTimeStamp", record), 1);
        for (const auto& [version, stamp] : stamps)
            ASSERT_EQ(InterfaceOf<HRecord>(record)->SetValue(version, HValue().SetTimeStamp(stamp)), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
};

TEST_F(PApiHelperPage, ActionPrefixesAndTheFirstUpgrade)
{
    std::map<std::string, std::string> lines = Probe("&cmRoot=static");
    EXPECT_EQ(lines["action"], "UtilGetLoginUserId");
    EXPECT_EQ(lines["static"], "static");
    EXPECT_NE(lines["prefix"], "");
    EXPECT_EQ(lines["prefix"].find("cmRoot"), std::string::npos);
    // Without the record, and with it: the first entry, not the newest.
    EXPECT_EQ(lines["stamp"], "");
    StoreUpgradeStamps({{9100, 1600000000}, {10851, 1700000000}});
    lines = Probe("");
    EXPECT_EQ(lines["stamp"], "1600000000");
    EXPECT_EQ(lines["static"], "");
}

// "cmRoot" comes back as the query holds it (its text stays percent-encoded,
// as every query value but "text" does), so it never becomes markup of the
// XML answer.
TEST_F(PApiHelperPage, TheStaticPrefixCannotBecomeMarkup)
{
    const struct {
        const char* query;
        const char* expected;
    } cases[] = {
        {"\"><b>x</b>", "%22%3E%3Cb%3Ex%3C%2Fb%3E"},
        {"%22%3E%3Cb%3E", "%22%3E%3Cb%3E"},
        {"a%26b", "a%26b"},
        {"res", "res"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Probe(std::string("&cmRoot=") + c.query)["static"], c.expected) << c.query;
}

// The front end's headers are not the installation's: a client that sends
// them changes no URL the installation writes.
TEST_F(PApiHelperPage, FrontEndHeadersReachNoUrl)
{
    const std::map<std::string, std::string> frontEnd = {
        {"X-Tarvex-Remote-Host", "evil.example"},
        {"X-Tarvex-Remote-Kid", "kid77"},
        {"X-Tarvex-Remote-Kauth", "kauth88"},
    };
    const auto plain = Probe("&cmRoot=static");
    const auto relayed = Probe("&cmRoot=static", frontEnd);
    ASSERT_EQ(relayed.count("prefix"), 1u);
    EXPECT_EQ(relayed.at("prefix"), plain.at("prefix"));
    EXPECT_EQ(relayed.at("static"), "static");
    const auto wsdl = Browse({Step{"GET", "?page=Wsdl", ""}});
    Step relayedWsdl{"GET", "?page=Wsdl", ""};
    for (const auto& [name, value] : frontEnd)
        relayedWsdl.headers[name] = value;
    const auto wsdlRelayed = Browse({relayedWsdl});
    ASSERT_EQ(wsdl.size(), 1u);
    ASSERT_EQ(wsdlRelayed.size(), 1u);
    EXPECT_NE(wsdl[0].body.find("soap12:address location="), std::string::npos) << wsdl[0].body.substr(0, 400);
    EXPECT_EQ(wsdlRelayed[0].body, wsdl[0].body);
    for (const char* text : {"evil.example", "kid77", "kauth88"})
        EXPECT_EQ(wsdlRelayed[0].body.find(text), std::string::npos) << text;
}

// Sizes of stored files. A folder text that is not one plain name reads
// nothing, whatever exists where it points; through the query such a text
// stays percent-encoded, and a zero byte gets no size either.
TEST_F(PApiHelperPage, FileSizesStayInTheFileFolder)
{
    const struct {
        const char* folder;
        const char* id;
        const char* two;
        const char* three;
    } cases[] = {
        {"Probe", "5", "11", "-1"},
        {"Probe", "6", "-1", "7"},
        {"probe", "5", "-1", "-1"},
        {"Personal", "5", "5", "-1"},
        {"Probe", "9", "-1", "-1"},
        {"..%2Foutside", "5", "-1", "-1"},
        {"..", "5", "-1", "-1"},
        {"%2E%2E", "5", "-1", "-1"},
        {"Probe%2F6", "7", "-1", "-1"},
        {"", "5", "-1", "-1"},
    };
    for (const auto& c : cases) {
        const auto lines = Probe(std::string("&folder=") + c.folder + "&id=" + c.id);
        EXPECT_EQ(lines.count("two") ? lines.at("two") : "(none)", c.two) << c.folder << " " << c.id;
        EXPECT_EQ(lines.count("three") ? lines.at("three") : "(none)", c.three) << c.folder << " " << c.id;
    }
    const auto lines = Probe("&folder=Probe%00x&id=5");
    EXPECT_NE(lines.count("two") ? lines.at("two") : "", "11");
    const auto literal = Probe("&folder=Probe&id=5");
    for (const char* name : {"up", "upthree", "dots", "absolute", "slash"})
        EXPECT_EQ(literal.count(name) ? literal.at(name) : "(none)", "-1") << name;
}

}  // namespace
