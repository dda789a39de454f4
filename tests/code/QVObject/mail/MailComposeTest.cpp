// Line wrapping against Python's unicodedata widths on random Japanese text,
// grapheme clusters never split, the wrap's edge cases, and the compose
// state the page keeps in the request's draft object.
#include "QVObject/mail/MailCompose.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MailDraftFixture.h"
#include "PythonReference.h"
#include "objects/model/HProperties.h"
#include "objects/model/HValues.h"

using namespace mailtest;

namespace {

// The length passed on is in bytes of UTF-8, while the width is in display columns: one あ is 3
// bytes and 2 columns. The result is copied into a std::string before the buffer goes out of
// scope.
std::string Wrap(const std::string& text, int width)
{
    HBasicString<> out;
    WrapTextToWidth(out, text.c_str(), static_cast<int>(text.size()), width);
    return out.GetText();
}

// Splits at LF only, so a CR stays at the end of its piece. The result has at least one element:
// "" gives one empty piece, and "a\n" gives "a" and an empty last piece. Callers rely on this when
// they use back() or [0] unchecked.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        // On the last piece end is npos, and substr cuts the huge count down to what is left of
        // the text.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

// Sends all texts to the script as one JSON array, so a single Python run measures the whole
// batch. The answer is matched to the input by position alone.
std::vector<int> PythonWidths(const std::vector<std::string>& texts)
{
    picojson::array input;
    for (const std::string& text : texts)
        input.emplace_back(text);
    std::istringstream output(RunPythonReference("east_asian_widths.py", picojson::value(input).serialize()));
    std::vector<int> widths;
    // Reading stops at the first token that is not an integer, which makes the result shorter than
    // the input. The caller has to compare the sizes before it pairs widths with texts.
    for (int width; output >> width;)
        widths.push_back(width);
    return widths;
}

// Kana, kanji, fullwidth and halfwidth forms, Japanese punctuation and
// short ASCII words between blanks, as mail bodies mix them.
std::string RandomJapaneseLine(std::mt19937& random, int pieces)
{
    // No piece contains a line break, so every LF in a wrapped result was put there by the wrap.
    // WithoutInsertedBreaks depends on that.
    static const std::vector<std::string> kPieces = {
        "あ", "い", "う", "ゃ", "っ", "カ", "タ", "ー", "漢", "字", "東", "京", "、", "。", "「", "」",
        "Ａ", "１", "ｶ", "ﾀ", " ", " ", "mail", "to", "a", "42", "Q3", "(x)", "-", "ok!",
    };
    std::uniform_int_distribution<size_t> pick(0, kPieces.size() - 1);
    std::string line;
    for (int i = 0; i < pieces; ++i)
        line += kPieces[pick(random)];
    return line;
}

// Drops every LF, not just inserted ones, so comparing its result with the source is only valid
// for source text without line breaks of its own.
std::string WithoutInsertedBreaks(const std::string& wrapped)
{
    std::string joined;
    for (const std::string& line : SplitLines(wrapped))
        joined += line;
    return joined;
}

} // namespace

TEST(MailWrapTest, RandomJapaneseLinesKeepEveryCharacterAndTheWidthByPythonsWidths)
{
    // The fixed seed makes a failing round repeatable with the same standard library. Another
    // library may build different lines, because the algorithm of uniform_int_distribution is not
    // laid down by the standard.
    std::mt19937 random(20261219);
    std::vector<std::string> outputs;
    std::vector<int> limits;
    for (int round = 0; round < 200; ++round) {
        // 20 to 219 pieces against a width of 8 to 77, so some lines fit whole and others need
        // many breaks. Even the widest piece, "mail" with 4 columns, fits the smallest width.
        const std::string line = RandomJapaneseLine(random, 20 + static_cast<int>(random() % 200));
        const int width = 8 + static_cast<int>(random() % 70);
        const std::string wrapped = Wrap(line, width);
        ASSERT_EQ(WithoutInsertedBreaks(wrapped), line) << "width " << width;
        for (const std::string& piece : SplitLines(wrapped)) {
            outputs.push_back(piece);
            limits.push_back(width);
        }
        // The sign is the marker, and the amount is still the limit. A line wrapped at 20 into
        // three pieces stores 20, 20, -20. Widths start at 8, so no limit is zero and the sign is
        // never lost.
        limits.back() = -width;  // the last line of a wrap may be short
    }
    const std::vector<int> widths = PythonWidths(outputs);
    // Must hold before the loop, which reads widths and outputs with the same index.
    ASSERT_EQ(widths.size(), outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        const int width = limits[i] < 0 ? -limits[i] : limits[i];
        // Blanks kept at the end of a piece count towards its width here, so the wrap may not let
        // them hang over the limit.
        EXPECT_LE(widths[i], width) << outputs[i];
        // A break is never put at the start of a line.
        if (limits[i] > 0) {
            EXPECT_GT(widths[i], 0) << "empty line before a break at width " << width;
        }
    }
}

// A line of one cluster repeated is cut only between whole clusters.
TEST(MailWrapTest, GraphemeClustersAreNeverSplit)
{
    // Each entry is several code points that form one cluster, from 3 bytes (e with acute) to 18
    // bytes (the family). A wrap that only respected UTF-8 sequences would still cut inside them.
    const std::vector<std::string> clusters = {
        "e\xCC\x81",                                                              // e + combining acute
        "\xE3\x81\x8B\xE3\x82\x99",                                               // か + combining dakuten
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",                                       // thumbs up, skin tone
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", // family (ZWJ)
        "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5",                                       // flag JP
        "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7",                                   // Devanagari ksa
    };
    for (const std::string& cluster : clusters) {
        // Repeating the flag gives 60 regional indicators in a row. Their boundaries can only be
        // found by pairing from the start of the run, which makes this the case where a local look
        // at two neighbours is not enough.
        std::string line;
        for (int i = 0; i < 30; ++i)
            line += cluster;
        // Starts at 1 to include widths narrower than a single cluster, such as the two-column か.
        // Even then the cluster has to stay whole.
        for (int width = 1; width <= 12; ++width) {
            const std::string wrapped = Wrap(line, width);
            ASSERT_EQ(WithoutInsertedBreaks(wrapped), line);
            for (const std::string& piece : SplitLines(wrapped)) {
                // A cut between the two halves of the 8-byte flag would leave a piece with a
                // remainder of 4.
                ASSERT_EQ(piece.size() % cluster.size(), 0u) << cluster << " width " << width;
                for (size_t at = 0; at < piece.size(); at += cluster.size())
                    ASSERT_EQ(piece.compare(at, cluster.size(), cluster), 0) << cluster << " width " << width;
            }
        }
    }
}

// Mixed text: every inserted break falls on a boundary between the pieces
// the text was made of (each piece one cluster or one ASCII letter).
TEST(MailWrapTest, BreaksInMixedTextFallBetweenClusters)
{
    // No piece begins with a combining mark or a modifier, so joining them in any order never
    // merges two into one cluster. The ends of the pieces are therefore valid places to break.
    const std::vector<std::string> pieces = {"a", "b", " ", "e\xCC\x81", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
                                             "\xE6\xBC\xA2", "\xE3\x81\x8B\xE3\x82\x99", "."};
    std::mt19937 random(7);
    for (int round = 0; round < 100; ++round) {
        std::string line;
        // Holds byte offsets into the unwrapped line. For "a", 漢, "b" it is 0, 1, 4, 5.
        std::set<size_t> boundaries{0};
        for (int i = 0; i < 80; ++i) {
            line += pieces[random() % pieces.size()];
            boundaries.insert(line.size());
        }
        const int width = 3 + static_cast<int>(random() % 20);
        const std::string wrapped = Wrap(line, width);
        ASSERT_EQ(WithoutInsertedBreaks(wrapped), line);
        // Counts bytes of the original line, since the split has already removed the inserted LFs.
        // If "a漢b" is wrapped after 漢, the loop looks up 4 and then 5; the last lookup is always
        // the full length.
        size_t offset = 0;
        for (const std::string& piece : SplitLines(wrapped)) {
            offset += piece.size();
            EXPECT_TRUE(boundaries.count(offset)) << "break at byte " << offset << " of " << line;
        }
    }
}

TEST(MailWrapTest, EdgeCases)
{
    std::string a100, kana100;
    for (int i = 0; i < 100; ++i) {
        a100 += 'a';
        kana100 += "\xE3\x81\x82";  // あ
    }
    // Expected results are spelled out in full, because some texts have their own line ends. At
    // width 70, 35 kana of 2 columns fill a line, so 100 kana give 35, 35 and 30. At width 1, あ
    // cannot fit anywhere, and the wrap then stops breaking: "あbc" comes out in one piece.
    struct Case {
        const char* name;
        // Where a literal continues with letters such as "bc" after a hex escape, it is split in
        // two, because b and c are hex digits and would be read as part of the escape.
        std::string text;
        int width;
        std::string expected;
    } cases[] = {
        {"fullwidth at 70 breaks after 35", kana100, 70,
         kana100.substr(0, 35 * 3) + "\n" + kana100.substr(35 * 3, 35 * 3) + "\n" + kana100.substr(70 * 3)},
        {"no break opportunity: between characters", a100, 40,
         a100.substr(0, 40) + "\n" + a100.substr(40, 40) + "\n" + a100.substr(80)},
        {"a character wider than the width leaves the rest", "a\xE3\x81\x82" "bc", 1, "a\n\xE3\x81\x82" "bc"},
        {"words break at blanks", "one two three", 8, "one two \nthree"},
        {"line ends kept, breaks are one LF", "abcdef\r\n\r\nabcdef\n\nab\r", 3, "abc\ndef\r\n\r\nabc\ndef\n\nab\r"},
        {"fits: unchanged", "short line", 70, "short line"},
        {"empty", "", 70, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrap(c.text, c.width), c.expected) << c.name;
}

TEST(MailWrapTest, AutoNewLineFollowsTheSettings)
{
    ScratchDirectory scratch;
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Create((scratch / "s.odbx").c_str(), 3, nullptr));
    HPersist* settings = store.CreateObject("Object");
    std::string line;
    for (int i = 0; i < 50; ++i)
        line += "ab ";
    struct Case {
        int autoNewLine, maxRows;
        // MaxRows acts as the width in columns, and 0 falls back to 70. Only AutoNewLine 1 wraps;
        // with 2 or 0 the text passes through even though MaxRows is set.
        int expectedWidth;  // 0: unchanged
    } cases[] = {{1, 0, 70}, {1, 20, 20}, {2, 20, 0}, {0, 20, 0}};
    for (const Case& c : cases) {
        HValue value;
        settings->SetProperty("AutoNewLine", value.SetInt(c.autoNewLine));
        settings->SetProperty("MaxRows", value.SetInt(c.maxRows));
        HBasicString<> out;
        ApplyAutoNewLine(settings, HBasicString<>(line.c_str()), out);
        // Taking the expected text from Wrap limits this check to which width was chosen, not how
        // the wrap works.
        const std::string expected = c.expectedWidth ? Wrap(line, c.expectedWidth) : line;
        EXPECT_EQ(std::string(out.GetText()), expected) << c.autoNewLine << "/" << c.maxRows;
        if (c.expectedWidth) {
            EXPECT_LE(SplitLines(expected)[0].size(), static_cast<size_t>(c.expectedWidth));
            // Each word takes 3 columns with its blank, so a well filled line wastes at most 2: 18
            // of 20, or 69 of 70. This also proves that the expected text was really wrapped.
            EXPECT_GT(SplitLines(expected)[0].size(), static_cast<size_t>(c.expectedWidth - 3));
        }
    }
    // Closed while the scratch directory still exists; it is declared first and so destroyed last.
    store.Close(nullptr);
}

namespace {

// Keeps a property without a value apart from one holding an empty string, so the tests can tell a
// removed field from a blank one.
std::string Text(HObject* object, const char* name)
{
    const HValue* value = object->GetProperty(name);
    if (value->IsEmpty())
        return "<absent>";
    const char* text = value->GetString();
    return text ? text : "";
}

} // namespace

using MailComposeStateTest = MailDraftTest;

TEST_F(MailComposeStateTest, EveryCallNeedsALoginUserAndTheRequestsDraftObject)
{
    HProperties args;
    // Without a user all four calls end in 10102. With a user but no draft object the saves end in
    // 502, while reading the preview simply gives a null pointer.
    system.ActAs(0);
    EXPECT_EQ(Outcome([&] { SaveMailPreview(args); }), 10102);
    EXPECT_EQ(Outcome([&] { SaveMailComposeData(args); }), 10102);
    EXPECT_EQ(Outcome([&] { SaveMailDraft(args, 0); }), 10102);
    EXPECT_EQ(Outcome([&] { GetSaveDataDraftData(); }), 10102);
    system.ActAs(kOwner);
    system.hasDraft = false;
    EXPECT_EQ(GetPreviewDraftData(), nullptr);
    EXPECT_EQ(Outcome([&] { SaveMailPreview(args); }), 502);
    EXPECT_EQ(Outcome([&] { SaveMailComposeData(args); }), 502);
}

TEST_F(MailComposeStateTest, PreviewCopiesTheMailAndKeepsItsFirstQuote)
{
    HProperties first;
    AddArguments(first, {{"To", "a@example.jp"}, {"Subject", "件名"}, {"QuotedMessage", "> first"},
                         {"QuotedHtmlMessage", "<p>first</p>"}, {"EditMode", "1"},
                         {"Data", "<p>本文<br>二行目</p>"}, {"MessageEID", "9"}});
    // Repeated "File" entries become the list FileIDs in the order of the request. 12 before 11
    // would show up any sorting.
    first.Add("File")->GetValue().SetInt(12);
    first.Add("File")->GetValue().SetInt(11);
    first.Add("AttachedFileIDs")->GetValue().SetInt(5);
    EXPECT_EQ(SaveMailPreview(first), 1);
    // This pointer is used again after the second save, which has to refill the same object rather
    // than replace it.
    HObject* preview = GetPreviewDraftData();
    EXPECT_EQ(Text(preview, "To"), "a@example.jp");
    EXPECT_EQ(Text(preview, "Subject"), "件名");
    EXPECT_EQ(Text(preview, "HtmlData"), "<p>本文<br>二行目</p>");
    // With EditMode 1 the HTML goes to HtmlData unchanged and Data gets a plain version in which
    // <br> is a line feed. Only the beginning is compared, so text may follow.
    EXPECT_EQ(Text(preview, "Data").find("本文\n二行目"), 0u) << Text(preview, "Data");
    EXPECT_EQ(Text(preview, "MessageEID"), "<absent>");
    EXPECT_EQ(Ids(preview, "FileIDs"), (std::vector<int32_t>{12, 11}));
    EXPECT_EQ(Ids(preview, "AttachedFileIDs"), (std::vector<int32_t>{5}));

    HProperties second;
    AddArguments(second, {{"Subject", "changed"}, {"QuotedMessage", "> second"}, {"Data", "plain"}});
    SaveMailPreview(second);
    EXPECT_EQ(Text(preview, "Subject"), "changed");
    EXPECT_EQ(Text(preview, "To"), "<absent>");
    // The one field here that survives: the first quote wins over the "> second" just sent, while
    // To, absent from the second request, is cleared.
    EXPECT_EQ(Text(preview, "QuotedMessage"), "> first");
    // A plain-text preview has no HTML left.
    EXPECT_EQ(Text(preview, "Data"), "plain");
    EXPECT_EQ(Text(preview, "HtmlData"), "<absent>");
    EXPECT_EQ(Text(preview, "QuotedHtmlMessage"), "<absent>");
    EXPECT_TRUE(Ids(preview, "FileIDs").empty());
}

TEST_F(MailComposeStateTest, SaveDataStoresTheQuoteOnlyForAQuotingMode)
{
    // "0" is what gets stored for no quote. It results from a mode that does not quote ("new" or
    // empty) and from a quote that is itself empty or "0". Modes are matched without regard to
    // case.
    const struct {
        const char* quoted;
        const char* mode;
        const char* expected;
    } cases[] = {
        {"> text", "reply", "> text"},     {"> text", "Reply", "> text"},   {"> text", "REPLYALL", "> text"},
        {"> text", "forward", "> text"},   {"> text", "note", "> text"},    {"> text", "notereuse", "> text"},
        {"> text", "new", "0"},            {"> text", "", "0"},             {"0", "reply", "0"},
        {"", "reply", "0"},
    };
    for (const auto& c : cases) {
        HProperties args;
        AddArguments(args, {{"QuotedMessage", c.quoted}, {"QuotedHtmlMessage", "<q>html</q>"}, {"Mode", c.mode},
                            {"EditMode", "1"}, {"Data", "<b>x</b>"}});
        SaveMailComposeData(args);
        HObject* saved = GetSaveDataDraftData();
        // The HTML quote follows the plain one: it is sent in every case, yet becomes "0" as soon
        // as the plain quote is dropped.
        const bool kept = std::string(c.expected) != "0";
        EXPECT_EQ(Text(saved, "QuotedMessage"), c.expected) << c.quoted << " / " << c.mode;
        EXPECT_EQ(Text(saved, "QuotedHtmlMessage"), kept ? "<q>html</q>" : "0") << c.quoted << " / " << c.mode;
    }
}

TEST_F(MailComposeStateTest, SaveDataIsRewrittenAsAWhole)
{
    HProperties first;
    AddArguments(first, {{"To", "a@example.jp"}, {"MessageDBID", "3"}, {"Data", "one"}});
    first.Add("DeleteFileIDs")->GetValue().SetInt(7);
    SaveMailComposeData(first);
    HObject* saved = GetSaveDataDraftData();
    EXPECT_EQ(Text(saved, "MessageDBID"), "3");
    // No request carries this name, so it can only disappear if the save clears the object instead
    // of overwriting the fields it knows.
    GetSaveDataDraftData()->SetProperty("Stale", "left over");

    HProperties second;
    AddArguments(second, {{"CC", "c@example.jp"}, {"Data", "two"}});
    SaveMailComposeData(second);
    EXPECT_EQ(Text(saved, "Stale"), "<absent>");
    EXPECT_EQ(Text(saved, "To"), "<absent>");
    EXPECT_EQ(Text(saved, "MessageDBID"), "<absent>");
    EXPECT_EQ(Text(saved, "CC"), "c@example.jp");
    EXPECT_EQ(Text(saved, "Data"), "two");
    // The lists are children: they stay, refilled from the request.
    ASSERT_NE(saved->GetObject("DeleteFileIDs"), nullptr);
    // The first request put 7 into this list, so being empty now shows that old entries are
    // removed even when the request names none.
    EXPECT_TRUE(Ids(saved, "DeleteFileIDs").empty());
}
