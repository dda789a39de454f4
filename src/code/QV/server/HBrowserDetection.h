// Tests of the browser from its user-agent text (HTTP_USER_AGENT): exact,
// case-sensitive substring tests, and version tests of four families whose
// versions are parsed at the family's first test and kept. The server keeps
// one for the request's HTTP_USER_AGENT; tests make one per user agent.
#pragma once

#include <string>

class HBrowserDetection {
public:
    // userAgent null: the variable is unset, and every test is false.
    explicit HBrowserDetection(const char* userAgent);
    // The detection of the current HTTP_USER_AGENT: kept while the variable
    // stays the same, made again when it changes.
    static const HBrowserDetection& ForRequest();

    bool IsAndroid() const { return Has("Android"); }
    bool IsChrome() const { return Has("Chrome") && !Has("Edge"); }
    bool IsEdge() const { return Has("Edge"); }
    bool IsIPhone() const { return Has("iPhone"); }
    bool IsIPad() const { return Has("iPad"); }
    bool IsIPhoneIPad() const { return Has("iPhone") || Has("iPad"); }
    bool IsIOS() const { return Has("iPhone") || Has("iPad") || Has("iPod"); }
    bool IsMac() const { return Has("Mac"); }
    bool IsWebKit() const { return Has("WebKit"); }
    bool IsZerik() const { return Has("ZERIK"); }
    bool IsQuadenMobile() const { return Has("quaden_mobile"); }

    bool IsMSIE() const { return MSIEAtLeast(0); }
    bool IsMSIE5() const { return MSIEAtLeast(5); }
    bool IsMSIE55() const { return MSIEAtLeast(5.5); }
    bool IsMSIE6() const { return MSIEAtLeast(6); }
    bool IsMSIE7() const { return MSIEAtLeast(7); }
    bool IsMSIE8() const { return MSIEAtLeast(8); }
    bool IsMSIE9() const { return MSIEAtLeast(9); }
    bool IsMSIE10() const { return MSIEAtLeast(10); }
    bool IsMSIE11() const { return MSIEAtLeast(11); }

    bool IsNS3() const { return AtLeast(m_netscape, &HBrowserDetection::TestNetscapeVersion, 3); }
    bool IsNS4() const { return AtLeast(m_netscape, &HBrowserDetection::TestNetscapeVersion, 4); }
    bool IsNS6() const { return AtLeast(m_netscape, &HBrowserDetection::TestNetscapeVersion, 6); }
    bool IsNS7() const { return AtLeast(m_netscape, &HBrowserDetection::TestNetscapeVersion, 7); }

    bool IsFF() const { return FirefoxAtLeast(0); }
    bool IsFF15() const { return FirefoxAtLeast(1.5); }
    bool IsFF2() const { return FirefoxAtLeast(2); }
    bool IsFF3() const { return FirefoxAtLeast(3); }
    bool IsFF35() const { return FirefoxAtLeast(3.5); }
    bool IsFF36() const { return FirefoxAtLeast(3.6); }
    bool IsFF4() const { return FirefoxAtLeast(4); }
    bool IsFF5() const { return FirefoxAtLeast(5); }

    // Safari versions 1 to 5 by the WebKit build that first shipped them.
    bool IsSafari() const { return SafariAtLeast(0); }
    bool IsSafari1() const { return SafariAtLeast(100); }
    bool IsSafari2() const { return SafariAtLeast(400); }
    bool IsSafari3() const { return SafariAtLeast(500); }
    bool IsSafari4() const { return SafariAtLeast(525); }
    bool IsSafari5() const { return SafariAtLeast(525); }

    // The family versions: a positive version, or -1 when it is not that family.
    double TestMSIEVersion() const;
    double TestNetscapeVersion() const;
    double TestFirefoxVersion() const;
    double TestSafariVersion() const;

    // A version text as a number with only its first "." kept as the decimal
    // point and every later one read as "0": "3.6.13" is 3.6013.
    static double ReadDottedVersion(const std::string& text);

private:
    using Parser = double (HBrowserDetection::*)() const;

    bool Has(const char* text) const { return m_known && m_userAgent.find(text) != std::string::npos; }
    // The text after the first occurrence of marker, or npos.
    size_t After(const char* marker) const;
    // The Mozilla/ version when a blank follows it somewhere, else 0.
    double MozillaVersion() const;
    bool AtLeast(double& cached, Parser parse, double minimum) const;
    bool MSIEAtLeast(double minimum) const { return AtLeast(m_msie, &HBrowserDetection::TestMSIEVersion, minimum); }
    bool FirefoxAtLeast(double minimum) const
    {
        return AtLeast(m_firefox, &HBrowserDetection::TestFirefoxVersion, minimum);
    }
    bool SafariAtLeast(double minimum) const
    {
        return AtLeast(m_safari, &HBrowserDetection::TestSafariVersion, minimum);
    }

    std::string m_userAgent;
    bool m_known;
    // 0 not parsed yet, -1 not this family, else the version.
    mutable double m_msie = 0;
    mutable double m_netscape = 0;
    mutable double m_firefox = 0;
    mutable double m_safari = 0;
};
