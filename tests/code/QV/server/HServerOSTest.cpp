// The operating-system description: composed from os-release texts, and on
// this machine compared with what Python's platform and os modules read.
#include "QV/server/HServerOS.h"

#include <gtest/gtest.h>

#include <string>

#include "PythonReference.h"

namespace {

// The description is built from a fixed kernel name, release and machine, so only the os-release
// text varies between cases. The last test asks for this machine's description instead and needs
// Python to compare with.
std::string Describe(const std::string& osRelease)
{
    HBasicString<> text;
    HServerOS::Describe({"Linux", "6.1.0-18-amd64", "x86_64"}, osRelease.data(), osRelease.size(), text);
    return text.GetText();
}

TEST(HServerOS, Describe)
{
    // PRETTY_NAME is preferred; when it is absent or empty, NAME and any VERSION take its place.
    // Quotes and backslash escapes are removed. With no distribution name the text starts at
    // "Linux", without a leading space.
    const struct {
        std::string osRelease;
        const char* expected;
    } cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n",
         "Debian GNU/Linux 12 (bookworm) Linux 6.1.0-18-amd64 x86_64"},
        {"NAME=Fedora\nVERSION='39 (Workstation Edition)'\n", "Fedora 39 (Workstation Edition) Linux 6.1.0-18-amd64 x86_64"},
        {"# comment\nPRETTY_NAME=\"A \\\"quoted\\\" \\$name\"\n", "A \"quoted\" $name Linux 6.1.0-18-amd64 x86_64"},
        {"PRETTY_NAME=\nNAME=Alpine\n", "Alpine Linux 6.1.0-18-amd64 x86_64"},
        {"", "Linux 6.1.0-18-amd64 x86_64"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(c.osRelease), c.expected) << c.osRelease;
}

// Reference: Python's platform.freedesktop_os_release() and os.uname().
TEST(HServerOS, ThisMachineAgreesWithPython)
{
    HBasicString<> text;
    ASSERT_TRUE(HServerOS::GetServerOS(text));
    // The script's output ends in a newline, which the description lacks.
    EXPECT_EQ(RunPythonReference("os_description.py", ""), std::string(text.GetText()) + "\n");
}

}  // namespace
