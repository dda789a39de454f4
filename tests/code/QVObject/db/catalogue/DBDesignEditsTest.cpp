// A database's design and icon: ranges and colours as stored, uploaded
// images checked before anything changes, their saves and removals queued
// for after the commit, thumbnails dropped with a changed icon, and the
// design right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/catalogue/DBDesignEdits.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "objects/model/HProperties.h"
#include "objects/shell/HUploadedFile.h"

namespace {

// An upload served from memory. It has no temporary file and moving it does nothing, so the tests
// see a save only as a queued action, which carries the part name Upload.
class BytesUpload : public HUploadedFile {
public:
    // Keeps the pointer to the name without copying it, so the name must outlive the upload; the
    // bytes are owned.
    BytesUpload(const char* name, std::string bytes) : m_name(name), m_bytes(std::move(bytes)) {}
    const char* GetPartName() const override { return "Upload"; }
    const char* GetFileName() const override { return m_name; }
    int32_t GetSize() const override { return static_cast<int32_t>(m_bytes.size()); }
    // substr stops at the end of the bytes, so a short or empty upload gives what it has and does
    // not fail.
    std::string ReadFirstBytes(size_t count) const override { return m_bytes.substr(0, count); }
    const char* GetTemporaryPath() const override { return ""; }
    int MoveTo(const char*) override { return 0; }

private:
    const char* m_name;
    std::string m_bytes;
};

// The eight-byte PNG signature followed by eight zero bytes, which is enough for the image check
// to accept it.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(8, '\0');

// Kept at file scope because the hook installed in SetUp captures nothing. SetUp resets both
// variables for each test.
std::vector<std::string> s_removedThumbnails;
// What the hook answers; false plays a removal that failed.
bool s_thumbnailsGo = true;

class DBDesignEditsTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        system.fileDirectory = "/files";
        s_removedThumbnails.clear();
        s_thumbnailsGo = true;
        GetDBShellHooks().removeThumbnails = [](const char* name) {
            s_removedThumbnails.push_back(name);
            return s_thumbnailsGo;
        };
    }
    void TearDown() override
    {
        // The hooks are shared by the whole process, so this one is taken out again before the
        // next test.
        GetDBShellHooks().removeThumbnails = nullptr;
        DBDesignRightTest::TearDown();
    }
    HProperties& Page(std::initializer_list<std::pair<const char*, const char*>> answers)
    {
        // The fixture owns every page, so the returned reference stays valid for the whole test.
        // Growing the vector moves only the pointers, not the pages.
        pages.push_back(std::make_unique<HProperties>());
        for (const auto& [name, value] : answers)
            pages.back()->Add(name)->GetValue().SetString(value);
        return *pages.back();
    }
    HObject* Design() { return inner->GetObject("Design"); }
    std::string Text(HObject* object, const char* name)
    {
        // A property without text may give a null pointer, from which a std::string must not be
        // built.
        const char* text = object->GetProperty(name)->GetText();
        return text ? text : "";
    }
    std::vector<std::unique_ptr<HProperties>> pages;
};

TEST_F(DBDesignEditsTest, RangesAndColoursAreStoredAsThePageMeans)
{
    // Out of range or empty answers are stored as a fallback: positions 7 and 0 become 1, repeats
    // 3 and empty become 2, and borders 0 and 3 become 1. A colour gains a leading # and keeps its
    // letter case.
    struct Case {
        const char* position;
        const char* repeat;
        const char* border;
        const char* color;
        int32_t storedPosition, storedRepeat, storedBorder;
        const char* storedColor;  // null: none
    } cases[] = {
        {"3", "1", "2", "abc", 3, 1, 2, "#abc"},
        {"7", "3", "0", "A0B1C2", 1, 2, 1, "#A0B1C2"},
        {"0", "", "3", "", 1, 2, 1, nullptr},
        {"4", "2", "1", "123456", 4, 2, 1, "#123456"},
    };
    // The cases run on one database, so each meets what the previous one stored. The empty colour
    // of the third case must therefore remove #A0B1C2.
    for (const Case& c : cases) {
        SetDesign(did, Page({{"DesignType", "custom"}, {"PatternType", "2"}, {"BackGroundPosition", c.position},
                             {"BackGroundRepeat", c.repeat}, {"BorderType", c.border}, {"BorderStrength", c.border},
                             {"BackGroundColor", c.color}}),
                  nullptr);
        HObject* design = Design();
        EXPECT_EQ(design->GetProperty("BackGroundPosition")->GetInt(), c.storedPosition) << c.position;
        EXPECT_EQ(design->GetProperty("BackGroundRepeat")->GetInt(), c.storedRepeat) << c.repeat;
        EXPECT_EQ(design->GetProperty("BorderType")->GetInt(), c.storedBorder) << c.border;
        EXPECT_EQ(design->GetProperty("BorderStrength")->GetInt(), c.storedBorder) << c.border;
        if (c.storedColor)
            EXPECT_EQ(Text(design, "BackGroundColor"), c.storedColor);
        else
            EXPECT_TRUE(design->GetProperty("BackGroundColor")->IsEmpty());
    }
    // Unlike position, repeat and border, a pattern type out of range has no fallback: the 2
    // stored by the cases above stays.
    SetDesign(did, Page({{"PatternType", "9"}}), nullptr);
    EXPECT_EQ(Design()->GetProperty("PatternType")->GetInt(), 2) << "out of range: unchanged";
    CommitAll();
    // A colour is three or six hexadecimal digits and nothing else, so a wrong length, other
    // letters, a leading # and a trailing blank are all refused.
    for (const char* color : {"abcd", "ab", "ggg", "#abc", "abc "}) {
        const std::vector<uint64_t> before = ChangeCounts();
        // The valid pattern type sent along must not be stored either, which shows that the colour
        // is checked before the first write.
        EXPECT_EQ(ThrownCode([&] { SetDesign(did, Page({{"BackGroundColor", color}, {"PatternType", "1"}}), nullptr); }),
                  10201)
            << color;
        EXPECT_FALSE(AnyStoreChanged(before)) << color;
    }
    EXPECT_EQ(inner->GetProperty("MTime")->GetInt(), system.requestTime);
}

TEST_F(DBDesignEditsTest, UploadsAreCheckedFirstAndSavedAfterTheCommit)
{
    const std::string folder = "/files/DB/" + std::to_string(did);
    BytesUpload image("back.png", kPng);
    SetDesign(did, Page({}), &image);
    // The uploaded name is only remembered in the design; the file itself is saved under the fixed
    // name BackGroundImage in the folder of the database.
    EXPECT_EQ(Text(Design(), "BackGroundImage"), "back.png");
    EXPECT_EQ(Design()->GetProperty("BackGroundImageVersion")->GetInt(), system.requestTime);
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"save Upload -> " + folder + "/BackGroundImage"});
    CommitAll();
    // The extension and the content are checked separately: a .txt name is refused even with PNG
    // bytes, and an image name is refused when its bytes are not an image or are missing.
    struct Case {
        const char* name;
        std::string bytes;
        int code;
    } refused[] = {{"back.txt", kPng, 13716}, {"back.png", "<script>", 14002}, {"back.gif", "", 14002}};
    for (Case& c : refused) {
        BytesUpload bad(c.name, c.bytes);
        const std::vector<uint64_t> before = ChangeCounts();
        EXPECT_EQ(ThrownCode([&] { SetDesign(did, Page({}), &bad); }), c.code) << c.name;
        // The icon goes through the same check and gives the same codes.
        EXPECT_EQ(ThrownCode([&] { SetDatabaseIcon(did, HValue().SetInt(1), HValue(), &bad, false); }), c.code);
        EXPECT_FALSE(AnyStoreChanged(before)) << c.name;
    }
    // Only the save of the first, accepted image is on record, so the refused uploads queued
    // nothing.
    EXPECT_EQ(system.actions.actions.size(), 1u);
    SetDesign(did, Page({{"BGDelete", "1"}}), nullptr);
    EXPECT_TRUE(Design()->GetProperty("BackGroundImage")->IsEmpty());
    EXPECT_EQ(system.actions.actions.back(), "remove " + folder + "/BackGroundImage");
}

TEST_F(DBDesignEditsTest, TheIconIsKeptOnTheEntryAndTheInnerObjectAndDropsItsThumbnails)
{
    const std::string folder = "/files/DB/" + std::to_string(did);
    BytesUpload icon("icon.png", kPng);
    SetDatabaseIcon(did, HValue().SetInt(2), HValue().SetString("blue"), &icon, false);
    // The cast gives both list entries one pointer type, without which the element type of the
    // braced list could not be deduced.
    for (HObject* holder : {static_cast<HObject*>(database), inner}) {
        EXPECT_EQ(holder->GetProperty("IconType")->GetInt(), 2);
        EXPECT_EQ(Text(holder, "IconOption"), "blue");
        EXPECT_EQ(Text(holder, "IconFile"), "icon.png");
        EXPECT_EQ(holder->GetProperty("IconFileVersion")->GetInt(), system.requestTime);
    }
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"save Upload -> " + folder + "/IconFile"});
    // Thumbnails are dropped during the call itself, whereas the file save is only queued.
    EXPECT_EQ(s_removedThumbnails, std::vector<std::string>{"DB/IconFile/" + std::to_string(did)});
    SetDatabaseIcon(did, HValue().SetInt(3), HValue(), nullptr, false);
    EXPECT_EQ(Text(inner, "IconFile"), "icon.png") << "neither file nor flag: the file stays";
    // The icon type changed but the file did not, so the thumbnails were left alone.
    EXPECT_EQ(s_removedThumbnails.size(), 1u);
    s_thumbnailsGo = false;
    // The failed removal of thumbnails is reported as code 3, but only after the icon file was
    // cleared on both objects and its removal queued, as the checks below show.
    EXPECT_EQ(ThrownCode([&] { SetDatabaseIcon(did, HValue().SetInt(3), HValue(), nullptr, true); }), 3);
    for (HObject* holder : {static_cast<HObject*>(database), inner})
        EXPECT_TRUE(holder->GetProperty("IconFile")->IsEmpty());
    EXPECT_EQ(system.actions.actions.back(), "remove " + folder + "/IconFile");
}

TEST_F(DBDesignEditsTest, ChangesNeedTheDatabasesDesignRight)
{
    // A valid image, so that the image check passes and the outcome depends on the design right.
    BytesUpload icon("icon.png", kPng);
    ExpectDesignRightTable({
        {"SetDesign", [&] { SetDesign(did, Page({{"BackGroundColor", "abc"}}), nullptr); }},
        {"SetDatabaseIcon", [&] { SetDatabaseIcon(did, HValue().SetInt(1), HValue(), &icon, false); }},
    });
}

} // namespace
