// Compiled template files: written by the request that parsed a template,
// used by later requests while current, and refused (the template parsed
// again) when stale, truncated, damaged or of another format.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "ScriptTestHost.h"
#include "script/HCompiledNodes.h"
#include "script/HCompiledTemplate.h"
#include "script/HCompiledWriter.h"
#include "script/HScript.h"
#include "script/ScriptVariables.h"

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void SetModificationTime(const std::string& path, time_t seconds)
{
    utimbuf times{seconds, seconds};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

class CompiledTemplateTest : public ::testing::Test {
protected:
    CompiledTemplateTest() : host(scratch / "page", scratch / "binary")
    {
        std::filesystem::create_directory(scratch / "page");
    }
    // Writes a template with a fixed modification time.
    void Page(const std::string& name, const std::string& text, time_t seconds = 1700000000)
    {
        std::string path = scratch.Write("page/" + name, text);
        SetModificationTime(path, seconds);
    }
    std::string Compiled(const std::string& name) { return scratch / ("binary/" + name + ".txs"); }
    std::string Request(const char* name, bool* fromCache = nullptr) { return host.Request(name, fromCache); }

    ScratchDirectory scratch;
    ScriptTestHost host;
};

TEST_F(CompiledTemplateTest, FirstRequestWritesTheFileLaterOnesRunFromIt)
{
    Page("main.html", "'$a = 1 + 2\na=$a\n'if $a == 3\nthree\n'endif\n");
    bool fromCache = true;
    EXPECT_EQ(Request("main", &fromCache), "a=3\nthree\n");
    EXPECT_FALSE(fromCache);
    ASSERT_TRUE(std::filesystem::exists(Compiled("main")));
    EXPECT_EQ(Request("main.html", &fromCache), "a=3\nthree\n");
    EXPECT_TRUE(fromCache);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / "binary"), {}), 1);
}

TEST_F(CompiledTemplateTest, ATouchedTemplateIsParsedAndItsFileRewritten)
{
    Page("main.html", "old\n");
    Request("main");
    Page("main.html", "new\n", 1700000100);
    bool fromCache = true;
    EXPECT_EQ(Request("main", &fromCache), "new\n");
    EXPECT_FALSE(fromCache);
    EXPECT_EQ(Request("main", &fromCache), "new\n");
    EXPECT_TRUE(fromCache);
}

// The template edited while the request that parsed it still runs: the file
// written at the end carries the old time stamp, so the edit shows next.
TEST_F(CompiledTemplateTest, AnEditDuringTheRequestIsNotHiddenByItsCompiledFile)
{
    HScript& script = GetScript();
    Page("main.html", "page\n<!--#include file=\"part.html\"-->\n");
    Page("part.html", "old part\n");
    // The page edited while it runs.
    ASSERT_TRUE(script.LoadPage("main"));
    script.Output();
    Page("main.html", "edited\n<!--#include file=\"part.html\"-->\n", 1700000100);
    script.CompilePending("main");
    script.EndRequest();
    bool fromCache = true;
    EXPECT_EQ(Request("main", &fromCache), "edited\nold part\n");
    EXPECT_FALSE(fromCache);
    // The include edited while the page runs from its file.
    std::filesystem::remove(Compiled("part"));
    ASSERT_TRUE(script.LoadCompiledPage("main"));
    script.OutputCompiled();
    Page("part.html", "new part\n", 1700000100);
    script.CompilePending("main");
    script.EndRequest();
    EXPECT_EQ(Request("main", &fromCache), "edited\nnew part\n");
    EXPECT_TRUE(fromCache);
}

TEST_F(CompiledTemplateTest, WithoutTimeStampChecksAStaleFileIsUsed)
{
    Page("main.html", "old\n");
    Request("main");
    Page("main.html", "new\n", 1700000100);
    GetScript().SetCheckingTimeStamps(false);
    EXPECT_EQ(Request("main"), "old\n");
    GetScript().SetCheckingTimeStamps(true);
}

// The header, then nodes that tile the file: checked by Python's struct
// module as an independent reader of the layout.
TEST_F(CompiledTemplateTest, TheFileLayoutIsTheDocumentedOne)
{
    Page("main.html", "abc\n'sub S $x\n$x\n'endsub\n'call S 1\n");
    Request("main");
    std::string bytes = ReadBytes(Compiled("main"));
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(compiled::ReadU32(reinterpret_cast<const uint8_t*>(bytes.data())), 6110u);
    EXPECT_EQ(compiled::ReadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + 4), bytes.size());
    EXPECT_EQ(compiled::ReadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + 8), 1700000000u);
    // The subroutine node comes first, then the root.
    const auto* body = reinterpret_cast<const uint8_t*>(bytes.data()) + 12;
    EXPECT_EQ(HBSBase(body).Type(), compiled::kSubroutine);
    HBSBase root(HBSBase(body).Next());
    EXPECT_EQ(root.Type(), compiled::kFlow);
    EXPECT_EQ(root.Next(), reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size());
}

TEST(CompiledWriterTest, StringNodesArePaddedToFourBytes)
{
    struct Case {
        const char* text;
        uint32_t size;
        uint16_t padding;
    } cases[] = {{"abc", 16, 0}, {"abcd", 17, 3}, {"", 13, 3}, {"abcdef", 19, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HCompiledWriter writer(0);
        writer.WriteString(c.text, static_cast<int>(std::strlen(c.text)));
        const std::string& bytes = writer.Finish();
        HBSBase node(reinterpret_cast<const uint8_t*>(bytes.data()) + 12);
        EXPECT_EQ(node.Size(), c.size);
        EXPECT_EQ(compiled::ReadU16(node.Get() + 6), c.padding);
        EXPECT_EQ(bytes.size(), 12 + c.size + c.padding);
        EXPECT_EQ(HBSString(node.Get()).Length(), static_cast<int>(std::strlen(c.text)));
    }
}

TEST_F(CompiledTemplateTest, ATruncatedFileIsRefusedAndRewritten)
{
    Page("main.html", "text $word\n'$x = 2\nx=$x\n");
    host.SetParameter("word", "apple");
    Request("main");
    std::string whole = ReadBytes(Compiled("main"));
    std::filesystem::resize_file(Compiled("main"), whole.size() - 1);
    bool fromCache = true;
    EXPECT_EQ(Request("main", &fromCache), "text apple\nx=2\n");
    EXPECT_FALSE(fromCache);
    EXPECT_EQ(ReadBytes(Compiled("main")), whole);
}

// Every single byte changed in turn: the file is refused (the page parsed)
// or it runs; it never crashes (the sanitizer build checks the reads).
TEST_F(CompiledTemplateTest, ADamagedFileIsRefusedOrRunsSafely)
{
    Page("main.html", "<p>$word</p>\n'sub S $x\n[$x]\n'endsub\n'for $i = 1 to 2\n'call S $i\n'next\n"
                      "'if ($i == 2) or ! $word\nyes\n'endif\n'select $word\n'case apple\nA\n'default\nD\n'endselect\n");
    host.SetParameter("word", "apple");
    std::string expected = Request("main");
    ASSERT_EQ(expected, "<p>apple</p>\n[1]\n[2]\nyes\nA\n");
    std::string whole = ReadBytes(Compiled("main"));
    int refused = 0;
    for (size_t offset = 0; offset < whole.size(); ++offset) {
        for (unsigned char change : {0x01, 0x80, 0xFF}) {
            std::string damaged = whole;
            damaged[offset] = static_cast<char>(damaged[offset] ^ change);
            scratch.Write("binary/main.txs", damaged);
            try {
                bool fromCache = true;
                std::string page = Request("main", &fromCache);
                refused += fromCache ? 0 : 1;
                if (!fromCache) {
                    EXPECT_EQ(page, expected) << offset;
                }
            } catch (const HException&) {
                GetScript().EndRequest();
            }
        }
    }
    // Most changes break the structure and are refused.
    EXPECT_GT(refused, static_cast<int>(whole.size()));
}

TEST_F(CompiledTemplateTest, FilesOfAnotherFormatAreRefused)
{
    Page("main.html", "page\n");
    Request("main");
    std::string whole = ReadBytes(Compiled("main"));
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header only", whole.substr(0, 12)},
        {"other magic", std::string("\x1f\x18\0\0", 4) + whole.substr(4)},
        {"longer than its length", whole + std::string(4, '\0')},
        {"root missing", whole.substr(0, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch.Write("binary/main.txs", c.bytes);
        SetModificationTime(Compiled("main"), 1700000000);
        bool fromCache = true;
        EXPECT_EQ(Request("main", &fromCache), "page\n");
        EXPECT_FALSE(fromCache);
    }
}

// Bodies cut exactly to their bytes (the sanitizer build sees any read past
// them), each refused by the check.
TEST(CompiledBodyCheckTest, MalformedBodiesAreRefusedWithoutReadingPastThem)
{
    const std::vector<std::vector<uint8_t>> bodies = {
        // A root whose first child has fewer than eight bytes.
        {0x11, 0, 0, 0, 3, 0, 0, 0, 0, 5, 0, 0, 0x10, 0, 0, 0, 0x5d},
        // A node shorter than its header.
        {4, 0, 0, 0, 3, 0, 0, 0},
        // A root larger than the body.
        {0x40, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0},
        // A subroutine node and no root after it.
        {0x18, 0, 0, 0, 5, 0, 0, 0, 0, 0, 9, 1, 12, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0},
        // A text node whose string lacks its zero byte.
        {0x24, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0x18, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 6, 0, 0, 0, 4, 0, 0, 0,
         'a', 'b', 'c', 'd'},
        // A statement whose words do not make the stored statement type.
        {0x30, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0x24, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0x18, 0, 0, 0, 7, 0, 0, 0,
         0, 0, 1, 0, 0x0c + 4, 0, 0, 0, 6, 0, 0, 0, 4, 0, 0, 0, 's', 'e', 't', 0},
    };
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        auto copy = std::make_unique<uint8_t[]>(bodies[i].size());
        std::copy(bodies[i].begin(), bodies[i].end(), copy.get());
        EXPECT_EQ(CheckCompiledBody(copy.get(), bodies[i].size()), nullptr);
    }
}

TEST_F(CompiledTemplateTest, AnArithmeticSyntaxErrorRunsButIsNeverCompiled)
{
    Page("main.html", "'$x = 1 + + 2\nx=[$x]\n");
    EXPECT_EQ(Request("main"), "x=[]\n");
    EXPECT_FALSE(std::filesystem::exists(Compiled("main")));
}

TEST_F(CompiledTemplateTest, SubroutinesNestedAnywhereAreCallableFromTheFile)
{
    // Definitions in every kind of branch, taken or not: each is registered.
    Page("main.html", "'sub Outer\nouter\n'endsub\n'if 1\n'sub Inner $v\ninner $v\n'endsub\n'endif\n"
                      "'if 0\n'elif 0\n'sub InElif\nelif\n'endsub\n'else\n'sub InElse\nelse\n'endsub\n'endif\n"
                      "'select 2\n'case 1\n'sub InCase\ncase\n'endsub\n'default\n'sub InDefault\ndefault\n'endsub\n"
                      "'endselect\n"
                      "'call Outer\n'call Inner 5\n'call InElif\n'call InElse\n'call InCase\n'call InDefault\n"
                      "'sub Outer\nsecond definition\n'endsub\n");
    std::string parsed = Request("main");
    EXPECT_EQ(parsed, "outer\ninner 5\nelif\nelse\ncase\ndefault\n");
    bool fromCache = false;
    EXPECT_EQ(Request("main", &fromCache), parsed);
    EXPECT_TRUE(fromCache);
}

TEST_F(CompiledTemplateTest, OnlyNamesWithAtMostOneFolderAreCompiled)
{
    std::filesystem::create_directories(scratch / "page/a/b");
    Page("a/one.html", "one\n");
    Page("a/b/two.html", "two\n");
    Request("a/one");
    Request("a/b/two");
    EXPECT_TRUE(std::filesystem::exists(Compiled("a/one")));
    EXPECT_FALSE(std::filesystem::exists(scratch / "binary/a/b"));
    bool fromCache = false;
    EXPECT_EQ(Request("a/one", &fromCache), "one\n");
    EXPECT_TRUE(fromCache);
}

TEST_F(CompiledTemplateTest, IncludesAreCompiledInTheirOwnFiles)
{
    Page("main.html", "'$p = x\n<!--#include file=\"part_$p$.html\"-->\n'$p = y\nend\n");
    Page("part_x.html", "'sub FromPart\npart sub\n'endsub\nX\n'call FromPart\n");
    Page("part_y.html", "Y\n");
    EXPECT_EQ(Request("main"), "X\npart sub\nend\n");
    // Written under the name it was read by, not the one $p names later.
    EXPECT_TRUE(std::filesystem::exists(Compiled("part_x")));
    EXPECT_FALSE(std::filesystem::exists(Compiled("part_y")));
    // Page from its file, include from its own.
    std::filesystem::remove(Compiled("part_x"));
    bool fromCache = false;
    EXPECT_EQ(Request("main", &fromCache), "X\npart sub\nend\n");
    EXPECT_TRUE(fromCache);
    EXPECT_TRUE(std::filesystem::exists(Compiled("part_x")));
    EXPECT_EQ(Request("main", &fromCache), "X\npart sub\nend\n");
}

TEST_F(CompiledTemplateTest, NothingIsWrittenForAPageThatWasNotParsed)
{
    GetScript().CompilePending("main");
    EXPECT_FALSE(std::filesystem::exists(scratch / "binary"));
    Page("other.html", "other\n");
    GetScript().LoadPage("other");
    GetScript().CompilePending("main");
    GetScript().EndRequest();
    EXPECT_FALSE(std::filesystem::exists(Compiled("main")));
}

TEST_F(CompiledTemplateTest, ParsingAnotherPageForgetsTheIncludesOfTheTreeItReplaces)
{
    Page("main.html", "<!--#include file=\"part.html\"-->\n");
    Page("part.html", "part\n");
    Page("other.html", "other\n");
    HScript& script = GetScript();
    ASSERT_TRUE(script.LoadPage("main"));
    script.Output();
    ASSERT_TRUE(script.LoadPage("other"));
    script.Output();
    script.CompilePending("other");
    script.EndRequest();
    EXPECT_TRUE(std::filesystem::exists(Compiled("other")));
    EXPECT_FALSE(std::filesystem::exists(Compiled("part")));
}

// Two processes rewrite the file over and over (the template's time stamp
// keeps changing under them) while this one reads it: every file it finds
// is whole and valid, as files are replaced, never written in place.
TEST_F(CompiledTemplateTest, ConcurrentWritersNeverLeaveAHalfWrittenFile)
{
    std::string text = "<p>$word</p>\n";
    for (int i = 0; i < 200; ++i)
        text += "'if $word == " + std::to_string(i) + "\nline " + std::to_string(i) + "\n'endif\n";
    Page("main.html", text);
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            for (int round = 0; round < 150; ++round) {
                time_t stamp = 1700000000 + (round % 2) * 10 + w;
                utimbuf times{stamp, stamp};
                utime((scratch / "page/main.html").c_str(), &times);
                if (GetScript().LoadPage("main"))
                    GetScript().CompilePending("main");
                GetScript().EndRequest();
            }
            _exit(0);
        }
    }
    int seen = 0;
    int running = 2;
    while (running > 0) {
        std::string bytes = ReadBytes(Compiled("main"));
        if (!bytes.empty()) {
            ++seen;
            const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
            ASSERT_GE(bytes.size(), 12u);
            ASSERT_EQ(compiled::ReadU32(data + 4), bytes.size());
            ASSERT_NE(CheckCompiledBody(data + 12, bytes.size() - 12), nullptr);
        }
        running = 0;
        for (pid_t writer : writers)
            running += waitpid(writer, nullptr, WNOHANG) == 0 ? 1 : 0;
    }
    for (pid_t writer : writers)
        waitpid(writer, nullptr, 0);
    EXPECT_GT(seen, 0);
    // Only the file itself is left: no temporary file of a writer.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / "binary"), {}), 1);
}

} // namespace

namespace {

// Request parameters that count how often a name is looked up in them.
class CountingParameters : public HProperties {
public:
    HProperty* Find(const char* name, Position* out = nullptr) const override
    {
        ++m_finds;
        return HProperties::Find(name, out);
    }
    mutable int m_finds = 0;
};

} // namespace

// The compiled table looks each embedded name up once while the parameters
// stay as they are, as the parsed one does, not once a row.
TEST(CompiledEmbedTest, CompiledEmbedsLookTheirParameterUpOnce)
{
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch / "page");
    scratch.Write("page/table.html", "'for $i = 1 to 500\n$i $field1 $FIELD17\n'next\n");
    class CountingHost : public ScriptTestHost {
    public:
        using ScriptTestHost::ScriptTestHost;
        HProperties& GetRequestParameters() override { return m_counted; }
        CountingParameters m_counted;
    } counting(scratch / "page", scratch / "binary");
    for (int i = 0; i < 20; ++i)
        counting.m_counted.Add(("field" + std::to_string(i)).c_str())->GetValue().SetString(("v" + std::to_string(i)).c_str());
    std::string expected;
    for (int i = 1; i <= 500; ++i)
        expected += std::to_string(i) + " v1 v17\n";
    EXPECT_EQ(counting.Request("table"), expected);
    bool fromCache = false;
    counting.m_counted.m_finds = 0;
    EXPECT_EQ(counting.Request("table", &fromCache), expected);
    EXPECT_TRUE(fromCache);
    EXPECT_LT(counting.m_counted.m_finds, 20);
}

// From the compiled file as from the tree: an embed that found its
// parameter sees it appear, go, be hidden by a local or set again; and the
// same place of memory holding another page's embed in a later request
// answers that page's name.
TEST_F(CompiledTemplateTest, CompiledEmbedsFollowTheParametersAsTheyChange)
{
    const struct {
        const char* page;
        const char* output;
    } cases[] = {
        {"'for $i = 1 to 3\n[$v]\n'$v = $i\n'next\n", "[]\n[1]\n[2]\n"},
        {"'$v = x\n'for $i = 1 to 2\n[$v]\n'$v = \"\"\n'next\n", "[x]\n[]\n"},
        {"'for $i = 1 to 3\n[$i]\n'$i = \"\"\n[$i]\n'next\n", "[1]\n[]\n[2]\n[]\n[3]\n[]\n"},
        {"'$v = global\n'sub s $v\n<$v>\n'endsub\n'for $i = 1 to 2\n'call s $i\n'call s\n'next\n",
         "<1>\n<>\n<2>\n<>\n"},
        {"[$aa][$bb]\n", "[1][2]\n"},
        {"[$bb][$aa]\n", "[2][1]\n"},
    };
    for (int i = 0; i < 20; ++i)
        host.SetParameter(("p" + std::to_string(i)).c_str(), "x");
    host.SetParameter("aa", "1");
    host.SetParameter("bb", "2");
    // A request that leaves what the page set behind it.
    const auto request = [this](const std::string& name, bool* fromCache) {
        std::string output = Request(name.c_str(), fromCache);
        for (const char* set : {"v", "i"}) {
            HProperties::Position position = nullptr;
            while (host.m_parameters.Find(set, &position))
                host.m_parameters.DeleteAt(position);
        }
        return output;
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "case" + std::to_string(++n);
        Page(name + ".html", c.page);
        bool fromCache = true;
        EXPECT_EQ(request(name, &fromCache), c.output) << c.page;
        EXPECT_FALSE(fromCache);
        EXPECT_EQ(request(name, &fromCache), c.output) << c.page;
        EXPECT_TRUE(fromCache);
    }
}

// A compiled page run again after the parameters were sorted answers the
// last of a name, as the tree does.
TEST_F(CompiledTemplateTest, ACompiledEmbedSeesTheParametersSortedBetweenRuns)
{
    host.SetParameter("v", "first");
    for (int i = 0; i < 20; ++i)
        host.SetParameter(("p" + std::to_string(i)).c_str(), "x");
    host.SetParameter("v", "last");
    Page("main.html", "[$v]\n");
    Request("main");
    HScript& script = GetScript();
    ASSERT_TRUE(script.LoadCompiledPage("main"));
    EXPECT_EQ(host.Written([&] { script.OutputCompiled(); }), "[first]\n");
    SortRequestParameters();
    EXPECT_EQ(host.Written([&] { script.OutputCompiled(); }), "[last]\n");
    script.EndRequest();
}
