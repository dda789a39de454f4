// Tests of ini files: the entry syntax, reading in either charset, the
// section table, and saving, which must round-trip every value, never let a
// value open a line of its own, and never leave a damaged file behind.
#include "TXTools/files/HConfigFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileSizeLimit.h"
#include "ScratchDirectory.h"
#include "TXTools/files/HFile.h"
#include "TXTools/values/HValue.h"

namespace {

// Checks HConfigFile in both directions, from bytes to typed values and from values to bytes. The
// first tests take single lines through ParseEntry and QuoteText, which must be inverses of each
// other. The rest go through the fixture, which writes bytes to a scratch file and loads them;
// many then save, load into a second object and compare keys, order and values. The last group
// makes Save fail in several ways and checks that the old file is still complete and that no
// temporary file lies beside it.
std::string Text(const HBasicString<>& s)
{
    return std::string(s.GetText(), s.GetLength());
}

// The names of the files in a folder, to see that no temporary file stays.
std::vector<std::string> FileNames(const std::string& folder)
{
    // The directory is listed in no particular order; the callers expect a single name, so they
    // need no sorting.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(HConfigFileSyntax, ParseEntry)
{
    // Inside quotes a backslash is dropped and the next character taken as it is; outside quotes
    // it is an ordinary character. A closing quote ends the value, so "ab 'c d' ef" gives "ab c
    // d". An unclosed quote is accepted in a value but not in a key, where it swallows the "=". A
    // ";" before the "=" leaves no entry at all.
    const struct {
        const char* line;
        bool accepted;
        const char* key;
        const char* value;
    } cases[] = {
        {"k = v ; note", true, "k", "v"},
        {"'a=b' = 'x;y'", true, "a=b", "x;y"},
        {"k = 'it\\'s'", true, "k", "it's"},
        {"k = ab 'c d' ef", true, "k", "ab c d"},
        {"k = 'a\\b'", true, "k", "ab"},
        {"k = a\\b", true, "k", "a\\b"},
        {"'my key' = 5", true, "my key", "5"},
        {"k = \"it's\"", true, "k", "it's"},
        {"k = ' padded '", true, "k", " padded "},
        {"k=", true, "k", ""},
        {"k = ; only a comment", true, "k", ""},
        {"k = v;w", true, "k", "v"},
        {"\"k\"=v", true, "k", "v"},
        {"k = 'unclosed", true, "k", "unclosed"},
        {"k = 'ends in \\", true, "k", "ends in "},
        {"k = 'C:\\new\\raw'", true, "k", "C:newraw"},  // a backslash takes "n" and "r" as they are
        {"k = \"C:\\\\new\"", true, "k", "C:\\new"},
        {"k = '\\\\'", true, "k", "\\"},
        {"k", false, "", ""},
        {"=v", false, "", ""},
        {"k ; x=1", false, "", ""},
        {"'k' x = 1", false, "", ""},
        {"'' = v", false, "", ""},
        {"'k = v", false, "", ""},
    };
    for (const auto& c : cases) {
        HBasicString<> key, value;
        EXPECT_EQ(HConfigFile::ParseEntry(c.line, key, value), c.accepted) << c.line;
        // For a refused line nothing is expected of key and value, so they are not compared.
        if (c.accepted) {
            EXPECT_EQ(Text(key), c.key) << c.line;
            EXPECT_EQ(Text(value), c.value) << c.line;
        }
    }
}

TEST(HConfigFileSyntax, QuoteTextReadsBackAsItself)
{
    // Quotes are added for ";", "=", a quote character, white space at either end, or a leading
    // "[". A backslash alone is no reason, but once a text is quoted its backslashes are doubled:
    // C:\new stays bare, while C:\new; becomes 'C:\\new;'.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"plain", "plain"},
        {"a\\b", "a\\b"},
        {"", ""},
        {"a;b", "'a;b'"},
        {"a=b", "'a=b'"},
        {"say \"hi\"", "'say \"hi\"'"},
        {"it's", "'it\\'s'"},
        {"a;b\\", "'a;b\\\\'"},
        {"it's\\", "'it\\'s\\\\'"},
        {" lead", "' lead'"},
        {"trail\t", "'trail\t'"},
        {"in side", "in side"},
        {"[x", "'[x'"},
        {"x]", "x]"},
        {"C:\\new", "C:\\new"},
        {"C:\\new;", "'C:\\\\new;'"},
    };
    for (const auto& c : cases) {
        HBasicString<> written, key, value;
        HConfigFile::QuoteText(c.text, written);
        EXPECT_EQ(Text(written), c.written) << c.text;
        const std::string line = "k=" + Text(written);
        ASSERT_TRUE(HConfigFile::ParseEntry(line.c_str(), key, value)) << line;
        EXPECT_EQ(Text(value), c.text) << line;
    }
}

class HConfigFileTest : public ::testing::Test {
protected:
    // Loads a file holding bytes.
    void LoadBytes(HConfigFile& file, const std::string& bytes)
    {
        // The same file name serves each call, so a second load within a test overwrites the bytes
        // of the first.
        const std::string path = m_dir.Write("t.ini", bytes);
        HFileException error;
        // A fatal assertion in a helper leaves just the helper; the calling test runs on with
        // whatever the object then holds.
        ASSERT_EQ(file.Load(path.c_str(), &error), 1) << error.GetCause();
    }
    static std::string StringValue(HConfigFile& file, const char* section, const char* key)
    {
        const HValue& value = file.GetSection(section).GetAt(key);
        // The tag is checked because text that looks like a number or a date is stored as such:
        // "5" would arrive here as an integer.
        EXPECT_EQ(value.GetTag(), HValue::kString) << key;
        return value.GetString();
    }
    static std::vector<std::string> Keys(const HConfigSection& section)
    {
        std::vector<std::string> keys;
        // The step is in the loop header, so the key is read before the position moves on; a null
        // position ends the walk and an empty section gives no keys. The tests rely on this order
        // being the one in which keys were first added.
        for (auto* position = section.GetStartPosition(); position; section.GetNextPosition(position))
            keys.push_back(Text(section.GetKeyAt(position)));
        return keys;
    }

    ScratchDirectory m_dir;
};

TEST_F(HConfigFileTest, CodingCommentChoosesTheCharset)
{
    // The value is written in the charset the first line should select; read
    // in the other one it would not come back as the same text.
    const std::string utf8 = "\xE3\x81\x82\xE8\xA1\xA8";  // あ表 (表 ends in 0x5C in Shift_JIS)
    // The last byte is also the ASCII backslash, so the text comes back right only if that byte is
    // decoded as the second half of a character.
    const std::string shiftJis = "\x82\xA0\x95\x5C";
    // The marker counts when the first line starts with ";", after an optional byte order mark,
    // and holds "coding: utf-8" in lower case as a whole word. A space before the ";", a longer
    // word such as "utf-8x", or a marker on the second line leaves the file to be read as
    // Shift_JIS.
    const struct {
        const char* firstLines;
        bool utf8;
    } cases[] = {
        {";coding: utf-8\r\n", true},
        {"; -*- mode: ini; coding: utf-8 -*-\r\n", true},
        {";coding: utf-8\n", true},
        {"\xEF\xBB\xBF;coding: utf-8\r\n", true},
        {";coding: utf-8x\r\n", false},
        {";CODING: UTF-8\r\n", false},
        {" ;coding: utf-8\r\n", false},
        {"; settings\r\n;coding: utf-8\r\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        HConfigFile file;
        LoadBytes(file, std::string(c.firstLines) + "[S]\r\nk=" + (c.utf8 ? utf8 : shiftJis) + "\r\n");
        // Whatever the charset of the file, strings in memory are UTF-8, so both kinds of case
        // expect the same text.
        EXPECT_EQ(StringValue(file, "S", "k"), utf8) << c.firstLines;
    }
}

TEST_F(HConfigFileTest, UndecodableShiftJisBytesAreSubstitutedNotDropped)
{
    HConfigFile file;
    // The literal is split because a hex escape takes as many hex digits as follow, and "b" is one
    // of them.
    LoadBytes(file, "[S]\r\nk=a\x82\xFF" "b\r\nnext=1\r\n");
    const std::string value = StringValue(file, "S", "k");
    EXPECT_EQ(value.front(), 'a');
    EXPECT_EQ(value.back(), 'b');
    // What replaces the bad bytes is left open; something has to stand between "a" and "b".
    EXPECT_GT(value.size(), 2u);
    // The damage stays within its line: the next entry is read normally.
    EXPECT_EQ(file.GetSection("S").GetAt("next").GetInt(), 1);
}

TEST_F(HConfigFileTest, SectionsAndValues)
{
    HConfigFile file;
    // Lines that fit nowhere are skipped: "orphan" comes before any section, "k" has no "=", and
    // "=v" has no key. "[Mail] ; a note" does not end in "]", so it is no header and "late" still
    // belongs to Server.
    LoadBytes(file,
              ";coding: utf-8\r\n"
              "orphan=1\r\n"
              "[Server]\r\n"
              "  n = 123  \r\n"
              "quoted='123'\r\n"
              "ten=1234567890\r\n"
              "empty=\r\n"
              "day=da.2023.2.26\n"
              "k\r\n"
              "=v\r\n"
              "\r\n"
              "  ; comment\r\n"
              "[Mail] ; a note\r\n"
              "late=x\r\n"
              "[]\r\n"
              "[ spaced ]\r\n"
              "s=1\r\n");
    // Server, the section with the empty name, and " spaced ".
    ASSERT_EQ(file.GetSectionCount(), 3);
    HConfigSection& server = file.GetSection("Server");
    EXPECT_EQ(Keys(server), (std::vector<std::string>{"n", "quoted", "ten", "empty", "day", "late"}));
    EXPECT_EQ(server.GetAt("n").GetTag(), HValue::kInteger);
    EXPECT_EQ(server.GetAt("n").GetInt(), 123);
    // Quotes do not keep a value a string; they are removed before the type is chosen.
    EXPECT_EQ(server.GetAt("quoted").GetTag(), HValue::kInteger);
    // Ten digits stay a string, although this number would fit in 32 bits.
    EXPECT_EQ(StringValue(file, "Server", "ten"), "1234567890");
    EXPECT_EQ(StringValue(file, "Server", "empty"), "");
    EXPECT_EQ(server.GetAt("day").GetTag(), HValue::kDate);
    EXPECT_FALSE(file.HasSection("Mail"));
    // A file may bring in an empty section name, while GetSection refuses to create one.
    EXPECT_TRUE(file.HasSection(""));
    // Spaces inside the brackets belong to the name.
    EXPECT_EQ(file.GetSection(" spaced ", false).GetAt("s").GetInt(), 1);
}

TEST_F(HConfigFileTest, RepeatedSectionReplacesTheFirstInItsPlace)
{
    HConfigFile file;
    // The second [Server] starts empty, so a and b are lost, and within it the later c=4 wins over
    // c=3.
    LoadBytes(file, "[Server]\r\na=1\r\nb=2\r\n[Other]\r\nx=1\r\n[Server]\r\nc=3\r\nc=4\r\n");
    ASSERT_EQ(file.GetSectionCount(), 2);
    HConfigSection& server = file.GetSection("Server");
    EXPECT_EQ(Keys(server), std::vector<std::string>{"c"});
    EXPECT_EQ(server.GetAt("c").GetInt(), 4);
    const std::string saved = m_dir / "out.ini";
    ASSERT_EQ(file.Save(saved.c_str()), 1);
    // Server is still written before Other: the replacement took the old place instead of moving
    // to the end.
    EXPECT_EQ(ScratchDirectory::Read(saved),
              ";coding: utf-8\r\n[Server]\r\nc=4\r\n\r\n[Other]\r\nx=1\r\n\r\n");
}

TEST_F(HConfigFileTest, LongLinesAreReadWhole)
{
    // A mebibyte in one line, far more than an ordinary line buffer, so the reader has to put the
    // line together from pieces.
    const std::string longValue(1 << 20, 'x');
    HConfigFile file;
    LoadBytes(file, "[S]\r\nk=" + longValue + "\r\nafter=1\r\n");
    EXPECT_EQ(StringValue(file, "S", "k"), longValue);
    // The tail of the long line must not be taken for a line of its own or swallow the one after
    // it.
    EXPECT_EQ(file.GetSection("S").GetAt("after").GetInt(), 1);
}

// A file with many sections or keys is read into tables that grew with it,
// so looking a key up stays cheap.
TEST_F(HConfigFileTest, LargeFilesGetLargeTables)
{
    std::string text = "[Big]\r\n";
    for (int i = 0; i < 4096; ++i)
        text += "key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    for (int i = 0; i < 200; ++i)
        text += "[S" + std::to_string(i) + "]\r\n";
    HConfigFile file;
    LoadBytes(file, text);
    // Big and the 200 sections without entries, which count as well.
    ASSERT_EQ(file.GetSectionCount(), 201);
    const HConfigSection& big = file.GetSection("Big");
    EXPECT_EQ(big.GetCount(), 4096);
    // With at least as many slots as keys, a slot holds one key or fewer on average.
    EXPECT_GE(big.GetHashTableSize(), 4096u);
    EXPECT_EQ(big.GetAt("key4095").GetInt(), 4095);
}

TEST_F(HConfigFileTest, EmptyAndMissingFiles)
{
    HConfigFile file;
    LoadBytes(file, "");
    EXPECT_EQ(file.GetSectionCount(), 0);

    // Put in before the failing load, to show that a load which cannot open its file still empties
    // the table and takes over the new path.
    file.GetSection("Kept", true);
    const std::string missing = m_dir / "missing.ini";
    HFileException error;
    EXPECT_EQ(file.Load(missing.c_str(), &error), 0);
    EXPECT_EQ(error.GetCause(), HFileException::fileNotFound);
    EXPECT_EQ(Text(file.GetPath()), missing);
    EXPECT_EQ(file.GetSectionCount(), 0);

    // The constructor has no error object to fill, so the same failure arrives as an exception.
    try {
        HConfigFile constructed(missing.c_str());
        FAIL() << "a missing file must throw";
    } catch (const HFileException& thrown) {
        EXPECT_EQ(thrown.GetCause(), HFileException::fileNotFound);
    }
}

TEST_F(HConfigFileTest, SectionTable)
{
    HConfigFile file;
    EXPECT_THROW(file.GetSection(nullptr), HInvalidArgumentException);
    EXPECT_THROW(file.GetSection("", true), HInvalidArgumentException);
    // Without the create flag an unknown name throws instead of being added.
    EXPECT_THROW(file.GetSection("Absent"), HNotFoundException);
    // A header cannot hold a line break, so such a section is never made.
    EXPECT_THROW(file.GetSection("a\n[b]", true), HInvalidArgumentException);
    // None of the refused calls left a section behind.
    EXPECT_EQ(file.GetSectionCount(), 0);

    HConfigSection& created = file.GetSection("B", true);
    EXPECT_EQ(Text(created.GetName()), "B");
    // Asking to create an existing section returns the same object, so its entries are kept.
    EXPECT_EQ(&file.GetSection("B", true), &created);
    file.GetSection("A", true);
    // Section names are case-sensitive.
    EXPECT_FALSE(file.HasSection("b"));
    // Removing an unknown section does nothing and does not throw.
    file.RemoveSection("Absent");
    file.RemoveSection("B");
    EXPECT_FALSE(file.HasSection("B"));
    EXPECT_EQ(file.GetSectionCount(), 1);
    file.RemoveAll();
    EXPECT_EQ(file.GetSectionCount(), 0);
}

TEST_F(HConfigFileTest, SaveWritesUtf8WithTypedValues)
{
    HConfigFile empty;
    const std::string emptyPath = m_dir / "empty.ini";
    ASSERT_EQ(empty.Save(emptyPath.c_str()), 1);
    EXPECT_EQ(ScratchDirectory::Read(emptyPath), ";coding: utf-8\r\n");

    HConfigFile file;
    HConfigSection& a = file.GetSection("A", true);
    a["k"].SetString("v");
    a["n"].SetInt(-5);
    a["semi"].SetString("a;b");
    a["apos"].SetString("it's");
    // The 12 is the length of the text; the result is a date, which is written back in the same
    // form without quotes.
    a["day"].Parse("da.2023.2.26", 12);
    a["my key"].SetString("x");
    // Merely indexing adds the entry; with no value set it is saved as "none=".
    a["none"];
    file.GetSection("Empty", true);
    const std::string path = m_dir / "typed.ini";
    ASSERT_EQ(file.Save(path.c_str()), 1);
    // The coding line comes first, entries keep the order in which they were added, and a blank
    // line follows each section, even an empty one.
    EXPECT_EQ(ScratchDirectory::Read(path),
              ";coding: utf-8\r\n"
              "[A]\r\nk=v\r\nn=-5\r\nsemi='a;b'\r\napos='it\\'s'\r\nday=da.2023.2.26\r\nmy key=x\r\nnone=\r\n\r\n"
              "[Empty]\r\n\r\n");
}

TEST_F(HConfigFileTest, ShiftJisFileIsWrittenBackAsUtf8)
{
    HConfigFile file;
    LoadBytes(file, "[S]\r\nk=\x82\xA0\r\n");
    // A null path saves to the path the file was loaded from.
    ASSERT_EQ(file.Save(nullptr), 1);
    // The coding line has to be written along with the converted bytes: without it the next load
    // would read the UTF-8 text as Shift_JIS.
    EXPECT_EQ(ScratchDirectory::Read(Text(file.GetPath())), ";coding: utf-8\r\n[S]\r\nk=\xE3\x81\x82\r\n\r\n");
}

TEST_F(HConfigFileTest, SavedKeysAndStringsReadBackUnchanged)
{
    // Each text serves as both key and value, so both sides of the "=" are tested with every
    // special character here.
    const char* texts[] = {
        "a;b", "it's", "a\\b", "a;b\\", "it's\\", "\"q\"", "=", " lead", "trail ", "\tboth\f", "[Other]",
        "\xE6\x97\xA5\xE6\x9C\xAC", "mixed 'single' and \"double\"", "C:\\new\\dir",
    };
    HConfigFile file;
    HConfigSection& section = file.GetSection("S", true);
    for (const char* text : texts)
        section[text].SetString(text);
    const std::string path = m_dir / "round.ini";
    ASSERT_EQ(file.Save(path.c_str()), 1);

    // A second object, so the comparison sees just what reached the file.
    HConfigFile reread;
    HFileException error;
    ASSERT_EQ(reread.Load(path.c_str(), &error), 1);
    ASSERT_EQ(reread.GetSectionCount(), 1);
    EXPECT_FALSE(reread.HasSection("Other"));
    HConfigSection& back = reread.GetSection("S");
    // The texts all differ, so a smaller count would mean that two keys became one or that an
    // entry was lost.
    ASSERT_EQ(back.GetCount(), int(std::size(texts)));
    for (const char* text : texts)
        EXPECT_EQ(StringValue(reread, "S", text), text) << text;
}

// The key "[x" with the value "y]" written bare makes the line "[x=y]",
// which reads as a section header and takes the entries after it along.
TEST_F(HConfigFileTest, KeyThatLooksLikeAHeaderStaysAnEntry)
{
    HConfigFile file;
    HConfigSection& section = file.GetSection("S", true);
    section["[x"].SetString("y]");
    section["after"].SetString("z");
    const std::string path = m_dir / "header.ini";
    // The key is quoted for its leading "[", which gives '[x'=y]. The line now starts with a quote
    // and cannot be taken for a header, even though it ends in "]".
    ASSERT_EQ(file.Save(path.c_str()), 1);
    HConfigFile reread(path.c_str());
    ASSERT_EQ(reread.GetSectionCount(), 1);
    EXPECT_EQ(Keys(reread.GetSection("S")), (std::vector<std::string>{"[x", "after"}));
    EXPECT_EQ(StringValue(reread, "S", "[x"), "y]");
}

// Whatever a file gives when it loads, Save writes so that it reads back the
// same: a carriage return alone ends no line, so it stays in the key, value
// or section name it was read in (quoted where reading would trim it), while
// LF and CR LF end the line and so can never be read into a text.
TEST_F(HConfigFileTest, WhatLoadsSavesAndReadsBackTheSame)
{
    // A line feed ends the line even inside quotes: k='one is an unclosed quote that reads as
    // "one", and the rest, two', has no "=" and is skipped.
    const struct {
        const char* file;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"[S]\nk=a\rb\n", "S", "k", "a\rb"},
        {"[S]\nk='a\r'\n", "S", "k", "a\r"},
        {"[S]\r\nk='\r'\r\n", "S", "k", "\r"},
        {"[S]\nk=\"\rlead\"\n", "S", "k", "\rlead"},
        {"[S]\na\rb=v\n", "S", "a\rb", "v"},
        {"[S]\n'k\r'=v\n", "S", "k\r", "v"},
        {"[S\rT]\nk=v\n", "S\rT", "k", "v"},
        {"[S]\nk='one\ntwo'\n", "S", "k", "one"},
        {"[S]\r\nk='one\r\ntwo'\r\n", "S", "k", "one"},
        {"[S]\nk='trail  '\n", "S", "k", "trail  "},
        {"[S]\nk=\"\t both \"\n", "S", "k", "\t both "},
        {"[S]\nk='a=b;c'\n", "S", "k", "a=b;c"},
        {"[S]\n'a=b;c'=v\n", "S", "a=b;c", "v"},
        {"[S]\nk=\"it's\"\n", "S", "k", "it's"},
        {"; coding: utf-8\n[\xE8\xA8\xAD\xE5\xAE\x9A]\n\xE5\x90\x8D=\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x81\xA7\xE3\x81\x99\n",
         "\xE8\xA8\xAD\xE5\xAE\x9A", "\xE5\x90\x8D", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x81\xA7\xE3\x81\x99"},
        {"; coding: utf-8\n[S]\nk='\xE6\x97\xA5\r\xE6\x9C\xAC '\n", "S", "k", "\xE6\x97\xA5\r\xE6\x9C\xAC "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        HConfigFile file;
        // The extra entry shows that the line after the tested one is still read, and into the
        // same section.
        LoadBytes(file, std::string(c.file) + "after=x\n");
        // Checked first because GetSection throws for an unknown name.
        ASSERT_TRUE(file.HasSection(c.section));
        ASSERT_EQ(StringValue(file, c.section, c.key), c.value);
        const std::string saved = m_dir / "saved.ini";
        ASSERT_EQ(file.Save(saved.c_str()), 1);
        HConfigFile reread;
        ASSERT_EQ(reread.Load(saved.c_str(), nullptr), 1) << ScratchDirectory::Read(saved);
        ASSERT_EQ(reread.GetSectionCount(), 1) << ScratchDirectory::Read(saved);
        EXPECT_EQ(Keys(reread.GetSection(c.section)), Keys(file.GetSection(c.section)));
        EXPECT_EQ(StringValue(reread, c.section, c.key), c.value) << ScratchDirectory::Read(saved);
        EXPECT_EQ(StringValue(reread, c.section, "after"), "x");
    }
}

// A line break in a key or value cannot be written on one entry line; Save
// refuses it before touching the file rather than writing something that
// reads back differently. An empty key would be dropped on reading.
TEST_F(HConfigFileTest, SaveRefusesTextsThatCannotReadBack)
{
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"k", "one\ntwo"},
        {"k", "cr\r\n"},
        {"k", "\n[Other]\nkey=x"},
        {"a\nb", "v"},
        {"", "v"},
    };
    // The text has no coding line, which any completed save would add, so even a save that kept
    // the old value would show.
    const std::string path = m_dir.Write("refused.ini", "[S]\r\nk=old\r\n");
    for (const auto& c : cases) {
        HConfigFile file;
        // Loaded anew for each case, so the refused entry of one case cannot cause the refusal of
        // the next.
        ASSERT_EQ(file.Load(path.c_str(), nullptr), 1);
        file.GetSection("S")[c.key].SetString(c.value);
        HFileException error;
        // An error object is passed, yet the call throws: the object reports file errors, not
        // unusable texts.
        EXPECT_THROW(file.Save(nullptr, &error), HInvalidArgumentException) << c.key << "=" << c.value;
        EXPECT_EQ(ScratchDirectory::Read(path), "[S]\r\nk=old\r\n");
    }
}

// Property: whatever keys, values and section names Save accepts load back
// equal, in the same order. A value reads back as the typed value its text
// gives (a string "12" is the integer 12 after reading, as in any ini file).
// The alphabet is weighted towards the bytes the syntax gives a meaning to.
TEST_F(HConfigFileTest, SavedFilesLoadBackEqual)
{
    // Neither a line feed nor an empty key or name can come out of these pieces, so each save has
    // to succeed.
    static const char* const pieces[] = {
        "'", "\"", "=", ";", "[", "]", "\\", " ", "\t", "\v", "\f", "\r", "a", "Z", "0", "7", ".", "ts.", "da.",
        "-", "#", "\x01", "\x7F", "\xE3\x81\x82", "\xE8\xA1\xA8", "\xF0\x9F\x98\x80", "\xC2\xA0",
    };
    // A constant seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(20240601);
    auto randomText = [&](int minLength) {
        std::string text;
        // Between minLength and minLength + 8 pieces; a piece may be several bytes long.
        const int length = minLength + int(random() % 9);
        for (int i = 0; i < length; ++i)
            text += pieces[random() % std::size(pieces)];
        return text;
    };
    // The tag is part of the text, so the integer 12 and the string "12" do not compare equal.
    auto describe = [](const HValue& value) { return std::to_string(value.GetTag()) + ":" + value.GetString(); };
    const std::string path = m_dir / "property.ini";
    const std::string again = m_dir / "again.ini";
    int entries = 0;
    for (int round = 0; round < 1000; ++round) {
        HConfigFile file;
        std::vector<std::string> names;
        for (int s = 1 + int(random() % 3); s > 0; --s) {
            names.push_back(randomText(1));
            // A name drawn twice returns the existing section, and a repeated key overwrites its
            // value. The later checks therefore compare with the counts and keys in the object,
            // not with the number of draws.
            HConfigSection& section = file.GetSection(names.back().c_str(), true);
            for (int k = int(random() % 8); k > 0; --k)
                section[randomText(1).c_str()].SetString(randomText(0).c_str());
        }
        ASSERT_EQ(file.Save(path.c_str()), 1);
        HConfigFile reread;
        ASSERT_EQ(reread.Load(path.c_str(), nullptr), 1);
        const std::string saved = ScratchDirectory::Read(path);
        ASSERT_EQ(reread.GetSectionCount(), file.GetSectionCount()) << saved;
        bool typedTextsKept = true;
        for (const std::string& name : names) {
            SCOPED_TRACE(saved);
            const HConfigSection& before = file.GetSection(name.c_str());
            const HConfigSection& after = reread.GetSection(name.c_str());
            ASSERT_EQ(Keys(after), Keys(before));
            for (auto* position = before.GetStartPosition(); position; before.GetNextPosition(position)) {
                const std::string text = before.GetValueAt(position).GetString();
                // The text is parsed the way a load would type it, which gives the value to expect
                // after reading.
                HValue expected;
                expected.Parse(text.c_str(), int(text.size()));
                EXPECT_EQ(describe(after.GetAt(before.GetKeyAt(position))), describe(expected)) << text;
                // One text that changes through typing is enough to excuse the whole round from
                // the byte comparison below.
                typedTextsKept = typedTextsKept && text == expected.GetString();
                ++entries;
            }
        }
        // Writing what was read gives the same file, so the section order held
        // (unless a text read as a typed value whose own text differs, "da.1").
        ASSERT_EQ(reread.Save(again.c_str()), 1);
        if (typedTextsKept) {
            ASSERT_EQ(ScratchDirectory::Read(again), saved);
        }
    }
    // Guards against a run that tests next to nothing: 1000 rounds of about 2 sections with 3.5
    // keys each make some 7000 entries.
    EXPECT_GT(entries, 2000);
}

TEST_F(HConfigFileTest, SaveReplacesTheFileAndKeepsItsMode)
{
    const std::string path = m_dir.Write("mode.ini", "[S]\r\nk=old\r\n");
    // This differs from the 0644 a new file gets under the usual mask, so a lost mode would be
    // noticed.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    HConfigFile file;
    ASSERT_EQ(file.Load(path.c_str(), nullptr), 1);
    file.GetSection("S")["k"].SetString("new");
    ASSERT_EQ(file.Save(nullptr, nullptr), 1);
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(ScratchDirectory::Read(path), ";coding: utf-8\r\n[S]\r\nk=new\r\n\r\n");
    EXPECT_EQ(FileNames(m_dir.Path()), std::vector<std::string>{"mode.ini"});

    // A new file gets the mode of any newly created file.
    const mode_t mask = umask(022);
    const std::string fresh = m_dir / "fresh.ini";
    EXPECT_EQ(file.Save(fresh.c_str()), 1);
    // Restored before the next fatal assertion, which could otherwise leave the test with the mask
    // still changed.
    umask(mask);
    ASSERT_EQ(stat(fresh.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST_F(HConfigFileTest, SaveFailuresLeaveTheOldFile)
{
    HConfigFile file;
    file.GetSection("S", true)["k"].SetString("v");

    const std::string noFolder = m_dir / "missing/x.ini";
    // Each failure gets an error object of its own, so a cause left from an earlier one cannot
    // satisfy the check.
    HFileException error;
    EXPECT_EQ(file.Save(noFolder.c_str(), &error), 0);
    EXPECT_NE(error.GetCause(), HFileException::none);

    HFileException badPath;
    EXPECT_EQ(file.Save("", &badPath), 0);
    EXPECT_EQ(badPath.GetCause(), HFileException::badPath);

    // A file that another open keeps to itself is refused as its open would be.
    const std::string busy = m_dir.Write("busy.ini", "[S]\r\nk=old\r\n");
    HFile holder;
    // The holder has to stay open during the save, since its exclusive mode is what causes the
    // refusal.
    ASSERT_EQ(holder.Open(busy.c_str(), HFile::OpenRead | HFile::ShareExclusive | HFile::TypeBinary), 1);
    HFileException shared;
    EXPECT_EQ(file.Save(busy.c_str(), &shared), 0);
    EXPECT_EQ(shared.GetCause(), HFileException::sharingViolation);
    holder.Close();
    EXPECT_EQ(ScratchDirectory::Read(busy), "[S]\r\nk=old\r\n");

    // Root may write regardless of the mode bits, so the refusal cannot be expected there.
    if (geteuid() != 0) {
        const std::string readOnly = m_dir.Write("ro.ini", "[S]\r\nk=old\r\n");
        // Renaming a new file over this one would need write access to the folder alone, so the
        // refusal has to come from the mode of the file itself.
        ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
        HFileException denied;
        EXPECT_EQ(file.Save(readOnly.c_str(), &denied), 0);
        EXPECT_EQ(denied.GetCause(), HFileException::accessDenied);
        EXPECT_EQ(ScratchDirectory::Read(readOnly), "[S]\r\nk=old\r\n");
    }
}

// A save that runs out of room (a file size limit stands in for a full disk)
// must report it (through the error object, else by throwing) and leave the
// complete old file, not a truncated one.
TEST_F(HConfigFileTest, SaveThatCannotFinishKeepsTheOldFile)
{
    // 4009 bytes, which fits under the limit of 8192, while the 100000 characters set below do
    // not.
    const std::string old = "[S]\r\nk=" + std::string(4000, 'o') + "\r\n";
    const std::string path = m_dir.Write("full.ini", old);
    // The number tells which step went wrong: 2 the load, 3 the save with an error object, 4 a
    // save without one that did not throw, 5 a wrong cause; 0 means that all held.
    const int result = RunWithFileSizeLimit(8192, [&] {
        HConfigFile file;
        if (file.Load(path.c_str(), nullptr) != 1)
            return 2;
        file.GetSection("S")["k"].SetString(std::string(100000, 'n').c_str());
        HFileException error;
        if (file.Save(nullptr, &error) != 0 || error.GetCause() != HFileException::diskFull)
            return 3;
        try {
            file.Save(nullptr, nullptr);
            return 4;
        } catch (const HFileException& thrown) {
            return thrown.GetCause() == HFileException::diskFull ? 0 : 5;
        }
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ScratchDirectory::Read(path), old);
    // The partly written temporary file of both failed saves is gone too.
    EXPECT_EQ(FileNames(m_dir.Path()), std::vector<std::string>{"full.ini"});
}

}  // namespace
