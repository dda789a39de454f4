// The index page of a new installation behind a real lighttpd: a user who
// logs in reaches every application page it links to, and each of them
// answers with a page of its own (none is missing from the installation or
// fails to run).
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../program/LoginBrowser.h"

namespace browser_tests {
namespace {

class IndexPage : public LoginThroughLighttpd {};

TEST_F(IndexPage, EveryLinkedPageAnswersALoggedInUser)
{
    const auto index = Browse({Login("taro", "secret1"), Get("QVIndex")});
    ASSERT_EQ(index.size(), 2u);
    ASSERT_EQ(index[1].status, 200) << index[1].body;
    std::set<std::string> pages;
    const std::regex link(R"(href="qv\.cgi\?page=([A-Za-z]+)\")");
    for (std::sregex_iterator it(index[1].body.begin(), index[1].body.end(), link), end; it != end; ++it)
        pages.insert((*it)[1]);
    ASSERT_GE(pages.size(), 9u) << index[1].body;
    std::vector<Step> steps = {Login("taro", "secret1")};
    for (const std::string& page : pages)
        steps.push_back(Get(page));
    const auto answers = Browse(steps);
    ASSERT_EQ(answers.size(), steps.size());
    size_t i = 1;
    for (const std::string& page : pages) {
        const BrowserAnswer& answer = answers[i++];
        EXPECT_EQ(answer.status, 200) << page << ": " << answer.body.substr(0, 300);
        EXPECT_NE(answer.body.find("<html"), std::string::npos) << page;
    }
}

} // namespace
} // namespace browser_tests
