// Version parsing of the browser tests. Numbers are read with the C
// library's conversion of a leading decimal number, so "8.0b" reads as 8 and
// a text without digits as 0, which every family takes as "none".
#include "QV/server/HBrowserDetection.h"

#include <cstdlib>

namespace {

double ReadNumber(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// The text up to the first of the stop characters (all of it without one).
std::string CutAt(const std::string& text, const char* stops)
{
    return text.substr(0, text.find_first_of(stops));
}

double NoneUnlessPositive(double version)
{
    return version > 0 ? version : -1;
}

}  // namespace

const HBrowserDetection& HBrowserDetection::ForRequest()
{
    // Keyed by the text, not made once per process: a process that serves
    // more than one request must not answer for an earlier browser.
    static HBrowserDetection browser(nullptr);
    const char* userAgent = std::getenv("HTTP_USER_AGENT");
    if (browser.m_userAgent != (userAgent ? userAgent : ""))
        browser = HBrowserDetection(userAgent);
    return browser;
}

HBrowserDetection::HBrowserDetection(const char* userAgent)
    : m_userAgent(userAgent ? userAgent : ""), m_known(userAgent && *userAgent)
{
}

double HBrowserDetection::ReadDottedVersion(const std::string& text)
{
    std::string digits = text;
    const size_t first = digits.find('.');
    if (first != std::string::npos)
        for (size_t dot = digits.find('.', first + 1); dot != std::string::npos; dot = digits.find('.', dot + 1))
            digits[dot] = '0';
    return ReadNumber(digits);
}

size_t HBrowserDetection::After(const char* marker) const
{
    const size_t at = m_userAgent.find(marker);
    return at == std::string::npos ? at : at + std::char_traits<char>::length(marker);
}

double HBrowserDetection::MozillaVersion() const
{
    const size_t start = After("Mozilla/");
    if (start == std::string::npos || m_userAgent.find(' ', start) == std::string::npos)
        return 0;
    return ReadNumber(m_userAgent.substr(start));
}

bool HBrowserDetection::AtLeast(double& cached, Parser parse, double minimum) const
{
    if (cached == 0)
        cached = (this->*parse)();
    return cached > 0 && cached >= minimum;
}

double HBrowserDetection::TestMSIEVersion() const
{
    if (!m_known)
        return -1;
    const size_t msie = m_userAgent.find("MSIE");
    if (msie != std::string::npos) {
        const size_t start = msie + 5;
        const size_t end = start <= m_userAgent.size() ? m_userAgent.find(';', start) : std::string::npos;
        if (end == std::string::npos)
            return -1;
        return NoneUnlessPositive(ReadNumber(m_userAgent.substr(start, end - start)));
    }
    if (!Has("Trident"))
        return -1;
    const size_t start = After("rv:");
    const size_t end = start == std::string::npos ? start : m_userAgent.find(')', start);
    if (end == std::string::npos)
        return -1;
    return NoneUnlessPositive(ReadNumber(m_userAgent.substr(start, end - start)));
}

double HBrowserDetection::TestNetscapeVersion() const
{
    if (!m_known || Has("MSIE"))
        return -1;
    const double mozilla = MozillaVersion();
    if (mozilla < 3)
        return -1;
    if (mozilla < 5)
        return mozilla;
    const size_t start = After("Netscape/");
    if (start == std::string::npos)
        return -1;
    const double version = ReadDottedVersion(CutAt(m_userAgent.substr(start), " "));
    return version < 6 ? -1 : version;
}

double HBrowserDetection::TestFirefoxVersion() const
{
    if (!m_known || Has("MSIE") || MozillaVersion() < 5)
        return -1;
    const size_t start = After("Firefox/");
    if (start == std::string::npos)
        return -1;
    return NoneUnlessPositive(ReadDottedVersion(CutAt(m_userAgent.substr(start), " +")));
}

double HBrowserDetection::TestSafariVersion() const
{
    if (!m_known || Has("Chrome") || Has("Edge") || !Has("KHTML") || MozillaVersion() < 5)
        return -1;
    const size_t start = After("AppleWebKit/");
    if (start == std::string::npos)
        return -1;
    return NoneUnlessPositive(ReadDottedVersion(CutAt(m_userAgent.substr(start), " uU")));
}
