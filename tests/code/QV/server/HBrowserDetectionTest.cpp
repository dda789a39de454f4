// Browser tests over real user-agent strings as browsers sent them, and the
// parsing rules their versions rest on.
#include "QV/server/HBrowserDetection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ChildProcesses.h"

namespace {

// The tests that hold for a detection, as one line of names.
std::string Holding(const HBrowserDetection& b)
{
    // The order of this table is the order of names in the expected strings below, so an entry
    // added or moved here can change what those strings must say.
    const struct {
        const char* name;
        bool value;
    } tests[] = {
        {"Android", b.IsAndroid()}, {"Chrome", b.IsChrome()}, {"Edge", b.IsEdge()}, {"iPhone", b.IsIPhone()},
        {"iPad", b.IsIPad()}, {"iPhoneIPad", b.IsIPhoneIPad()}, {"iOS", b.IsIOS()}, {"Mac", b.IsMac()},
        {"WebKit", b.IsWebKit()}, {"Zerik", b.IsZerik()}, {"QuadenMobile", b.IsQuadenMobile()},
        {"MSIE", b.IsMSIE()}, {"MSIE5", b.IsMSIE5()}, {"MSIE55", b.IsMSIE55()}, {"MSIE6", b.IsMSIE6()},
        {"MSIE7", b.IsMSIE7()}, {"MSIE8", b.IsMSIE8()}, {"MSIE9", b.IsMSIE9()}, {"MSIE10", b.IsMSIE10()},
        {"MSIE11", b.IsMSIE11()}, {"NS3", b.IsNS3()}, {"NS4", b.IsNS4()}, {"NS6", b.IsNS6()}, {"NS7", b.IsNS7()},
        {"FF", b.IsFF()}, {"FF15", b.IsFF15()}, {"FF2", b.IsFF2()}, {"FF3", b.IsFF3()}, {"FF35", b.IsFF35()},
        {"FF36", b.IsFF36()}, {"FF4", b.IsFF4()}, {"FF5", b.IsFF5()}, {"Safari", b.IsSafari()},
        {"Safari1", b.IsSafari1()}, {"Safari2", b.IsSafari2()}, {"Safari3", b.IsSafari3()},
        {"Safari4", b.IsSafari4()}, {"Safari5", b.IsSafari5()},
    };
    // Names are joined by single blanks, and a detection for which nothing holds gives the empty
    // string, as the curl case expects.
    std::string names;
    for (const auto& test : tests)
        if (test.value)
            names += names.empty() ? test.name : std::string(" ") + test.name;
    return names;
}

// Takes the raw header value, null included, so the tables below can list an unset user agent
// beside real ones.
std::string Holding(const char* userAgent)
{
    return Holding(HBrowserDetection(userAgent));
}

// Version tests are cumulative: MSIE 8.0 also holds for MSIE5 to MSIE7, and Firefox 120 still
// holds for FF15 to FF5. Browser families exclude each other even where the string names several:
// Chrome's string contains "Safari" and Edge's contains "Chrome" and "Safari", yet Safari holds
// for neither and Chrome does not hold for Edge. WebKit holds for all three.
TEST(HBrowserDetection, RealUserAgents)
{
    const struct {
        const char* userAgent;
        // Derived from the whole string, not from one word: Trident/7.0 with rv:11.0 gives MSIE11
        // without the word MSIE, an iPod counts as iPhone, and "like Mac OS X" makes Mac hold on
        // iOS. The iPad case has no Safari word and still reaches Safari5.
        const char* holding;
    } cases[] = {
        {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)", "MSIE MSIE5 MSIE55 MSIE6"},
        {"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; Trident/4.0)",
         "MSIE MSIE5 MSIE55 MSIE6 MSIE7 MSIE8"},
        {"Mozilla/5.0 (Windows NT 6.1; WOW64; Trident/7.0; rv:11.0) like Gecko",
         "MSIE MSIE5 MSIE55 MSIE6 MSIE7 MSIE8 MSIE9 MSIE10 MSIE11"},
        {"Mozilla/4.7 [en] (WinNT; I)", "NS3 NS4"},
        {"Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.0.2) Gecko/20030208 Netscape/7.02",
         "NS3 NS4 NS6 NS7"},
        {"Mozilla/5.0 (Windows; U; Windows NT 6.1; ja; rv:1.9.2.13) Gecko/20101203 Firefox/3.6.13",
         "FF FF15 FF2 FF3 FF35 FF36"},
        {"Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0",
         "FF FF15 FF2 FF3 FF35 FF36 FF4 FF5"},
        {"Mozilla/5.0 (Macintosh; U; Intel Mac OS X 10_6_8; ja-jp) AppleWebKit/533.21.1 (KHTML, like Gecko) "
         "Version/5.0.5 Safari/533.21.1",
         "Mac WebKit Safari Safari1 Safari2 Safari3 Safari4 Safari5"},
        {"Mozilla/5.0 (Macintosh; U; PPC Mac OS X; en) AppleWebKit/125.2 (KHTML, like Gecko) Safari/125.8",
         "Mac WebKit Safari Safari1"},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/120.0.0.0 Safari/537.36",
         "Chrome WebKit"},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/70.0.3538.102 Safari/537.36 Edge/18.19582",
         "Edge WebKit"},
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
         "Version/17.1 Mobile/15E148 Safari/604.1",
         "iPhone iPhoneIPad iOS Mac WebKit Safari Safari1 Safari2 Safari3 Safari4 Safari5"},
        {"Mozilla/5.0 (iPad; CPU OS 12_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148",
         "iPad iPhoneIPad iOS Mac WebKit Safari Safari1 Safari2 Safari3 Safari4 Safari5"},
        {"Mozilla/5.0 (iPod touch; CPU iPhone OS 12_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko)",
         "iPhone iPhoneIPad iOS Mac WebKit Safari Safari1 Safari2 Safari3 Safari4 Safari5"},
        {"Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/116.0.0.0 Mobile Safari/537.36",
         "Android Chrome WebKit"},
        {"ZERIK/2.1 (Android 9)", "Android Zerik"},
        {"quaden_mobile/1.4 CFNetwork/1410.0.3 Darwin/22.6.0", "QuadenMobile"},
        {"curl/8.4.0", ""},
        {"", ""},
        {nullptr, ""},
    };
    // The null case needs a substitute text, so that a failure names it instead of streaming a
    // null pointer.
    for (const auto& c : cases)
        EXPECT_EQ(Holding(c.userAgent), c.holding) << (c.userAgent ? c.userAgent : "(unset)");
}

TEST(HBrowserDetection, VersionRules)
{
    // The first two parts are read as a decimal number, and the third adds ten-thousandths:
    // "3.6.13" is 3.6 + 0.0013 = 3.6013, and "533.21.1" is 533.21 + 0.0001. This keeps versions
    // comparable as plain doubles. A text without a leading number gives 0, not the -1 of the
    // tests below.
    EXPECT_DOUBLE_EQ(HBrowserDetection::ReadDottedVersion("3.6.13"), 3.6013);
    EXPECT_DOUBLE_EQ(HBrowserDetection::ReadDottedVersion("533.21.1"), 533.2101);
    EXPECT_DOUBLE_EQ(HBrowserDetection::ReadDottedVersion("7"), 7);
    EXPECT_DOUBLE_EQ(HBrowserDetection::ReadDottedVersion("x"), 0);

    const struct {
        const char* userAgent;
        // -1 stands for a browser that was not recognised, so each row also checks that one
        // browser's string does not count as another's. With both MSIE 10.0 and Firefox/9.0
        // present, only MSIE gets a version.
        double msie;
        double firefox;
        // Taken from the number after AppleWebKit/, not the one after Safari/: the row with 312.8u
        // and 312.6 expects 312.8, the letter ending the number.
        double safari;
    } cases[] = {
        {"Mozilla/4.0 (compatible) MSIE 8.0", -1, -1, -1},  // no ";" after the version
        {"Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)", 5.5, -1, -1},
        {"Mozilla/4.0 (compatible; MSIE", -1, -1, -1},
        {"Mozilla/5.0 (Trident/7.0; rv:11.0", -1, -1, -1},  // no ")" after rv:
        {"Mozilla/5.0 (X11; rv:2.0) Gecko Firefox/2.0.0.20+", -1, 2.00002, -1},
        {"Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2) Firefox/9.0", 10, -1, -1},
        {"Mozilla/5.0 (Macintosh) AppleWebKit/312.8u (KHTML, like Gecko) Safari/312.6", -1, -1, 312.8},
        {"Mozilla/5.0(KHTML)AppleWebKit/525.13", -1, -1, -1},  // no blank after Mozilla/
    };
    for (const auto& c : cases) {
        const HBrowserDetection b(c.userAgent);
        EXPECT_DOUBLE_EQ(b.TestMSIEVersion(), c.msie) << c.userAgent;
        EXPECT_DOUBLE_EQ(b.TestFirefoxVersion(), c.firefox) << c.userAgent;
        EXPECT_DOUBLE_EQ(b.TestSafariVersion(), c.safari) << c.userAgent;
    }
}

// The request's detection follows HTTP_USER_AGENT as it is now: a detection
// made earlier in the process (another test, another request) must not
// answer for the next browser.
TEST(HBrowserDetection, TheRequestsDetectionFollowsTheCurrentUserAgent)
{
    // The lambda changes the environment, which in a child process leaves the other tests'
    // environment alone. It reports through its return value, and the one expectation stands
    // outside.
    EXPECT_TRUE(RunInChildProcess([] {
        // Each differs from the one before in what it holds.
        const char* const userAgents[] = {
            nullptr,
            "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
            "Version/17.0 Mobile/15E148 Safari/604.1",
            "Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36",
            "",
        };
        // Starts unset and ends with an empty value after two phones, so a result kept from the
        // previous round shows up in both directions, from nothing to something and back.
        for (const char* userAgent : userAgents) {
            if (userAgent)
                setenv("HTTP_USER_AGENT", userAgent, 1);
            else
                unsetenv("HTTP_USER_AGENT");
            // The variable must be set before ForRequest is called. The expected side is built
            // straight from the string and does not depend on the environment.
            if (Holding(HBrowserDetection::ForRequest()) != Holding(userAgent))
                return false;
        }
        return true;
    }));
}

}  // namespace
