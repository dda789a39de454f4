// The event record read back from queue files that Python writes in UTF-8
// (with the coding header) and in cp932 (without it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PythonReference.h"
#include "QVObject/common/HInternalAlertData.h"
#include "ScratchDirectory.h"

namespace {

std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Python writes the lines into path; false when it could not.
bool WriteWithPython(const std::string& path, const char* encoding, bool header, const std::vector<std::string>& lines,
                     const char* newline = "\\r\\n", bool bom = false)
{
    std::string json = "{\"path\":" + JsonText(path) + ",\"encoding\":\"" + encoding + "\",\"header\":" +
                       (header ? "true" : "false") + ",\"bom\":" + (bom ? "true" : "false") + ",\"newline\":\"" +
                       newline + "\",\"lines\":[";
    for (size_t i = 0; i < lines.size(); ++i)
        json += (i ? "," : "") + JsonText(lines[i]);
    json += "]}";
    return RunPythonScript(QV_TEST_SOURCE_DIR "/common/fixtures/write_queue_file.py", json) == "ok\n";
}

std::vector<std::string> SixteenFields()
{
    return {"create", "Message", "Distributed", "12", "345", "7", "山田 太郎", "1700000000", "8", "佐藤 花子",
            "1700000100", "会議室の予約について", "明日の打ち合わせ ｶﾅ", "2", "30", "/qv.cgi?page=MessageView"};
}

void ExpectSixteenFields(const HInternalAlertData& alert)
{
    EXPECT_EQ(alert.Event, "create");
    EXPECT_EQ(alert.AppName, "Message");
    EXPECT_STREQ(alert.DBType.GetString(), "Distributed");
    EXPECT_STREQ(alert.DBKey.GetString(), "12");
    EXPECT_EQ(alert.OID, "345");
    EXPECT_EQ(alert.CreateorID, 7U);
    EXPECT_EQ(alert.Creator, "山田 太郎");
    EXPECT_EQ(alert.CTime, 1700000000);
    EXPECT_EQ(alert.ModifierID, 8U);
    EXPECT_EQ(alert.Modifier, "佐藤 花子");
    EXPECT_EQ(alert.MTime, 1700000100);
    EXPECT_EQ(alert.Subject, "会議室の予約について");
    EXPECT_EQ(alert.Data, "明日の打ち合わせ ｶﾅ");
    EXPECT_EQ(alert.FileCount, 2);
    EXPECT_EQ(alert.Delay, 30);
    EXPECT_EQ(alert.URL, "/qv.cgi?page=MessageView");
}

TEST(HInternalAlertDataTest, FileWithCodingHeaderIsReadAsUTF8FromTheSecondLine)
{
    ScratchDirectory scratch;
    std::vector<std::string> lines = SixteenFields();
    lines.push_back("追加の行");
    const std::string path = scratch / "c-Message-12-345.msg";
    ASSERT_TRUE(WriteWithPython(path, "utf-8", true, lines));
    HInternalAlertData alert;
    ASSERT_TRUE(alert.Load(path.c_str()));
    ExpectSixteenFields(alert);
    EXPECT_EQ(alert.Path, path);
    EXPECT_EQ(alert.Lines.size(), 17U);
    EXPECT_EQ(alert.GetLine(16), "追加の行");
    EXPECT_EQ(alert.GetLine(17), "");
    EXPECT_TRUE(alert.IsValid());
    EXPECT_EQ(alert.GetDataKind(), HAlertData::kInternalDataKind);
}

TEST(HInternalAlertDataTest, FileWithoutHeaderIsReadAsShiftJISFromTheFirstLine)
{
    const struct {
        const char* newline;
        bool bom;
        const char* encoding;
        bool header;
    } cases[] = {{"\\r\\n", false, "cp932", false}, {"\\n", false, "cp932", false}, {"\\n", true, "utf-8", true}};
    for (const auto& c : cases) {
        ScratchDirectory scratch;
        const std::string path = scratch / "c-Message-345.msg";
        ASSERT_TRUE(WriteWithPython(path, c.encoding, c.header, SixteenFields(), c.newline, c.bom));
        HInternalAlertData alert;
        ASSERT_TRUE(alert.Load(path.c_str())) << c.encoding << c.newline;
        ExpectSixteenFields(alert);
        EXPECT_EQ(alert.Lines.size(), 16U);
        EXPECT_EQ(alert.GetLine(16), "");
    }
}

TEST(HInternalAlertDataTest, ShortFileLoadsButIsNotValid)
{
    ScratchDirectory scratch;
    std::vector<std::string> lines = SixteenFields();
    lines.resize(10);
    const std::string path = scratch / "short.msg";
    ASSERT_TRUE(WriteWithPython(path, "utf-8", true, lines));
    HInternalAlertData alert;
    ASSERT_TRUE(alert.Load(path.c_str()));
    EXPECT_EQ(alert.Modifier, "佐藤 花子");
    EXPECT_EQ(alert.MTime, 0);
    EXPECT_EQ(alert.Subject, "");
    EXPECT_EQ(alert.URL, "");
    EXPECT_FALSE(alert.IsValid());
}

TEST(HInternalAlertDataTest, NumericLinesReadLikeDecimalPrefixes)
{
    const struct {
        const char* line;
        int32_t value;
    } cases[] = {{"abc", 0}, {" 42", 42}, {"-7", -7}, {"+5", 5}, {"12x", 12}, {"", 0}};
    for (const auto& c : cases) {
        ScratchDirectory scratch;
        std::vector<std::string> lines = SixteenFields();
        lines[7] = c.line;
        lines[13] = c.line;
        const std::string path = scratch / "n.msg";
        ASSERT_TRUE(WriteWithPython(path, "utf-8", true, lines));
        HInternalAlertData alert;
        ASSERT_TRUE(alert.Load(path.c_str()));
        EXPECT_EQ(alert.CTime, c.value) << c.line;
        EXPECT_EQ(alert.FileCount, c.value) << c.line;
        EXPECT_EQ(alert.IsValid(), c.value != 0) << c.line;
    }
}

TEST(HInternalAlertDataTest, MissingFileAnswersFalseAndLoadClearsEarlierContent)
{
    ScratchDirectory scratch;
    const std::string path = scratch / "c.msg";
    ASSERT_TRUE(WriteWithPython(path, "utf-8", true, SixteenFields()));
    HInternalAlertData alert;
    ASSERT_TRUE(alert.Load(path.c_str()));
    EXPECT_FALSE(alert.Load((scratch / "gone.msg").c_str()));
    EXPECT_EQ(alert.Subject, "");
    EXPECT_TRUE(alert.Lines.empty());
    EXPECT_FALSE(alert.IsValid());
    EXPECT_EQ(alert.GetDataKind(), HAlertData::kInternalDataKind);
    EXPECT_FALSE(alert.Load(nullptr));
}

} // namespace
