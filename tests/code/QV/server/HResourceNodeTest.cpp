// The resource text store: dotted keys to files, inheritance up the tree,
// letter case of keys and file names, the shared folder, the file format in
// both charsets, and names that must not lead outside the folder.
#include "QV/server/HResourceNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "ScratchDirectory.h"

namespace {

// The file format is tested first, by parsing bytes in memory; Texts returns the value of one key
// as UTF-8, or "(none)". The tree tests then work on a fixture with a data folder, a shared folder
// and a root node. There a dotted key names a file and a text in it: "Logger.BaseSystem.X" looks
// for X in logger/basesystem.ini and, with inheritance on, goes on to logger.ini. The last test
// reaches the same lookups through the process-wide tree, whose folders must be set first.
std::string Texts(const std::string& bytes, const char* key)
{
    HHashMapStringToString texts;
    // The map is told to ignore case before it is filled, so "Title" in a file answers to "title".
    texts.SetCaseSensitive(false);
    HResourceNode::ParseResourceFile(bytes.data(), bytes.size(), texts);
    HBasicString<> text;
    return texts.Lookup(key, text) ? text.GetText() : "(none)";
}

TEST(HResourceNode, FileFormat)
{
    const std::string utf8 = ";coding: utf-8\r\n";
    // A line splits at its first "=", and both sides are trimmed, so "k =  a = b " gives "a = b".
    // Lines without "=" or without a key are skipped, and the last of several equal keys wins. A
    // semicolon starts a comment only in the first column; after a space it belongs to the key. A
    // byte that is invalid in UTF-8 becomes U+FFFD instead of ending the read.
    const struct {
        std::string file;
        const char* key;
        const char* text;
    } cases[] = {
        {utf8 + "Title = \xE4\xBC\x9A\xE8\xAD\xB0 \r\n", "title", "\xE4\xBC\x9A\xE8\xAD\xB0"},
        {utf8 + "k =  a = b \n", "k", "a = b"},
        {utf8 + "=v\nk\nk=second\n", "k", "second"},
        {utf8 + "k=first\nk=second", "k", "second"},
        {utf8 + ";k=comment\n", "k", "(none)"},
        {utf8 + " ;k=not a comment\n", ";k", "not a comment"},
        {utf8 + "k='quoted' ; kept\n", "k", "'quoted' ; kept"},
        {"\xEF\xBB\xBF;coding: utf-8\nk=\xE3\x81\x82\n", "k", "\xE3\x81\x82"},
        {"k=\x82\xA0\x95\x5C\r\n", "k", "\xE3\x81\x82\xE8\xA1\xA8"},  // no coding comment: Shift_JIS
        {"; notes\r\nk=\x82\xA0\r\n", "k", "\xE3\x81\x82"},
        {utf8 + "k=bad\xFF\n", "k", "bad\xEF\xBF\xBD"},
        {"", "k", "(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts(c.file, c.key), c.text) << c.file;
}

// Any bytes at all are read without failing, and every key read is trimmed
// and not empty.
TEST(HResourceNode, AnyBytesParse)
{
    static const char* const pieces[] = {"=", ";", " ", "\r", "\n", "\0", "k", "\x82", "\xA0", "\xFF",
                                         ";coding: utf-8", "\xEF\xBB\xBF", "\xE3\x81"};
    // The seed is fixed, so a failing round comes back on the next run.
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        for (int i = int(random() % 24); i > 0; --i) {
            const char* piece = pieces[random() % std::size(pieces)];
            // The "\0" piece has a strlen of 0, so its single byte is appended with an explicit
            // length of 1.
            bytes.append(piece, *piece ? std::strlen(piece) : 1);
        }
        HHashMapStringToString texts;
        HResourceNode::ParseResourceFile(bytes.data(), bytes.size(), texts);
        for (auto* position = texts.GetStartPosition(); position; position = position->pNext) {
            const std::string key = position->key.GetText();
            // This must stop the test on an empty key, because front() and back() are undefined on
            // an empty string.
            ASSERT_FALSE(key.empty());
            ASSERT_NE(key.front(), ' ');
            ASSERT_NE(key.back(), ' ');
        }
    }
}

class HResourceNodeTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_data / "logger");
        std::filesystem::create_directories(m_shared / "logger");
        // UserLogout is in both logger files and X only in the upper one, so a result shows
        // whether it was found in place or inherited. The mail and other files exist only in the
        // shared folder.
        m_data.Write("logger.ini", ";coding: utf-8\nX=from logger\nUserLogout=general logout\n");
        m_data.Write("logger/basesystem.ini", ";coding: utf-8\nUserLogout=base logout\n");
        m_shared.Write("mail.ini", ";coding: utf-8\nSubject=shared subject\n");
        m_shared.Write("logger/other.ini", ";coding: utf-8\nY=shared other\n");
        m_data.Write("secret.ini", "Key=outside the tree\n");
        m_root.SetFolders(m_data.Path().c_str(), m_shared.Path().c_str());
    }

    ScratchDirectory m_data;
    ScratchDirectory m_shared;
    // Each test gets a new root, so no file content read by an earlier test is remembered.
    HResourceNode m_root{nullptr, ""};
};

TEST_F(HResourceNodeTree, KeysAndInheritance)
{
    // A text that is not found is an empty string, not null. A level without a file does not stop
    // inheritance: "Logger.Missing.UserLogout" still reaches logger.ini. An empty name in any
    // place of the key gives no text.
    const struct {
        const char* key;
        bool inherit;
        const char* text;
    } cases[] = {
        {"Logger.BaseSystem.UserLogout", true, "base logout"},
        {"logger.basesystem.userlogout", true, "base logout"},
        {"Logger.BaseSystem.X", true, "from logger"},
        {"Logger.BaseSystem.X", false, ""},
        {"Logger.UserLogout", false, "general logout"},
        {"Logger.Missing.UserLogout", true, "general logout"},
        {"Logger.BaseSystem.", true, ""},
        {".X", true, ""},
        {"Logger..X", true, ""},
        {"Mail.Subject", true, "shared subject"},  // missing here, read from the shared folder
        {"Logger.Other.Y", true, "shared other"},
        {"X", true, ""},                           // the root has no file
        {"Unknown.Key", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(m_root.GetText(c.key, c.inherit), c.text) << c.key;
}

TEST_F(HResourceNodeTree, NodesAndTheirFiles)
{
    // With true, GetNode makes the nodes that are missing; with false it only finds those already
    // there, so "Absent" gives null.
    HResourceNode* node = m_root.GetNode("Logger.BaseSystem.UserLogout", true);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetName().GetText(), "UserLogout");
    // This node has no file of its own, so the text comes from its parent's basesystem.ini, and
    // turning inheritance off leaves nothing.
    EXPECT_STREQ(node->GetText("UserLogout", true), "base logout");
    EXPECT_STREQ(node->GetText("UserLogout", false), "");
    // Another spelling must lead to the same node and not create a second one.
    EXPECT_EQ(m_root.GetNode("logger.BASESYSTEM.userlogout", false), node);
    EXPECT_EQ(m_root.FindChild("LOGGER"), m_root.GetNode("Logger", false));
    EXPECT_EQ(m_root.GetNode("Absent", false), nullptr);
    // Even when asked to create, an empty key or a trailing dot yields no node.
    EXPECT_EQ(m_root.GetNode("", true), nullptr);
    EXPECT_EQ(m_root.GetNode("Logger.", true), nullptr);

    // A root whose folders were never set creates no nodes and gives empty texts.
    HResourceNode unset(nullptr, "");
    EXPECT_EQ(unset.GetNode("Logger", true), nullptr);
    EXPECT_STREQ(unset.GetText("Logger.X", true), "");
}

// Files written on a system that ignores case may carry any case; they are
// found when the exact lower-case name is missing.
TEST_F(HResourceNodeTree, FileNamesInAnyCase)
{
    std::filesystem::create_directories(m_data / "Portal");
    m_data.Write("Portal.ini", ";coding: utf-8\nA=top\n");
    m_data.Write("Portal/NEWS.INI", ";coding: utf-8\nB=news\n");
    EXPECT_STREQ(m_root.GetText("portal.A", true), "top");
    EXPECT_STREQ(m_root.GetText("Portal.News.B", true), "news");
    // A is not in NEWS.INI, so inheritance must also find the parent file by its differently cased
    // name.
    EXPECT_STREQ(m_root.GetText("Portal.News.A", true), "top");

    // A folder in the exact case wins over one that differs only in case.
    std::filesystem::create_directories(m_data / "Logger");
    // The folder is chosen before the file: "logger" matches exactly, so its LATE.INI is read and
    // this file is not, though its name is closer to lower case.
    m_data.Write("Logger/Late.ini", "Z=wrong folder\n");
    m_data.Write("logger/LATE.INI", "Z=right folder\n");
    EXPECT_STREQ(m_root.GetText("Logger.Late.Z", true), "right folder");
}

// A name holding a separator would make a path out of a key; such nodes do
// not exist, so no file outside the folders is ever read.
TEST_F(HResourceNodeTree, NamesCannotLeaveTheFolder)
{
    ScratchDirectory outside;
    outside.Write("leak.ini", "Key=leaked\n");
    // Taken as a path from the data folder, this climbs to the parent and down into the other
    // scratch folder.
    const std::string escape = "x/../../" + std::filesystem::path(outside.Path()).filename().string() + "/leak";
    const char* keys[] = {"../secret.Key", "a/b.Key", "a\\b.Key", "Logger./etc/passwd.Key"};
    for (const char* key : keys)
        EXPECT_STREQ(m_root.GetText(key, true), "") << key;
    EXPECT_STREQ(m_root.GetText((escape + ".Key").c_str(), true), "");
    EXPECT_EQ(m_root.GetNode("a/b", true), nullptr);
}

TEST_F(HResourceNodeTree, FilesAreReadOnce)
{
    // This first read loads the file. The rewrite after it must not show, so the same root keeps
    // answering with the old text.
    EXPECT_STREQ(m_root.GetText("Logger.X", true), "from logger");
    m_data.Write("logger.ini", ";coding: utf-8\nX=changed\n");
    EXPECT_STREQ(m_root.GetText("Logger.X", true), "from logger");
}

TEST(HResourceNodeProcess, GlobalTree)
{
    ScratchDirectory data;
    data.Write("app.ini", ";coding: utf-8\nName=Quaden\nCount3=three\n");
    // A null shared folder is accepted.
    EXPECT_TRUE(SetResourceFolders(data.Path().c_str(), nullptr));
    // The key is built in printf manner before the lookup: here "App.Name", and below
    // "App.Count3".
    EXPECT_STREQ(GetResourceText("%s.%s", "App", "Name"), "Quaden");
    EXPECT_STREQ(GetResourceText("App.Count%d", 3), "three");
    EXPECT_EQ(GetResourceNode("%s", "App"), GetResourceRoot().FindChild("app"));
}

}  // namespace
