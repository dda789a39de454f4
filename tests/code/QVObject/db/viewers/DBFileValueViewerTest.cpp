// File, image, count-button and application values: download URLs by
// browser and name, orientation classes, file links, inline images,
// lightboxes and pop-ups, missing stored files, the count button in its
// interactive and plain forms, and links to companies and cabinet files
// with their read rights. Expected texts are written from what each output
// is meant to be.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DBValueViewerTestSupport.h"
#include "db/DBValueTestSupport.h"
#include "QVObject/db/personal/DBPersonalData.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/viewers/HDBApplicationValueViewer.h"
#include "QVObject/db/viewers/HDBFileValueViewers.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"

namespace {

// Compares what the viewers and URL makers write with exact expected strings. A test makes fields
// in the fixture's database, gives the record values or file items, and reads back the output of
// the viewer. AddFile and Ids work as a pair: object IDs are known once the objects exist, so Ids
// rebuilds the part of a URL that depends on them. Page state comes from host parameters, the
// system configuration and the function pointers in GetDBViewerHooks. These stay set within a
// test, so later expectations run with the earlier settings still in force and their order
// matters.
class DBFileValueViewerTest : public DBValueViewerTest {
protected:
    // A file item of the record's field; its stored file is written unless
    // missing.
    HObject* AddFile(HDBField* field, const char* name, bool stored = true, int orientation = 0)
    {
        HCollection* items = GetFileItems(record, field->GetID(), true);
        HObject* item = store->CreateObject("Object");
        // Add answers 1 for a field's second and third file too, so the 1 means success and is not
        // the new item count.
        EXPECT_EQ(items->Add(item), 1);
        item->SetProperty("FileName", name);
        // With 0 the property is left off the item altogether; no 0 is stored.
        if (orientation)
            item->SetProperty("ExifOrientation", orientation);
        // Without this step the item still has its name and ID but no file behind it, the case the
        // link test expects to come out as a bare name.
        if (stored) {
            HBasicString<> path;
            // The path is made from the same four numbers as a download URL: database, record
            // number, field and item.
            EXPECT_TRUE(MakeRecordFilePath(path, did, Number(), field->GetID(), item->GetID()));
            const std::string file(path.GetText());
            // The path runs through folders that may not exist yet. create_directories accepts
            // folders already there, so a second file for the same field is no error.
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            // scratch.Write is given a name relative to the scratch folder, so its root and the
            // slash after it are cut off: with root "/tmp/s" (6 characters), "/tmp/s/1/f" is cut
            // at 7 and gives "1/f". This relies on the stored path lying below scratch.Path().
            scratch.Write(file.substr(scratch.Path().size() + 1), "bytes");
        }
        return item;
    }
    uint32_t Number() { return record->GetProperty("RNumber")->GetDWord(); }
    // The ids of a download URL, joined as in an attribute (amp: "&amp;")
    // or in a script string inside one ("\\u0026").
    std::string Ids(HDBField* field, HObject* item, const std::string& amp = "&amp;")
    {
        // No separator is written at either end, so an expected string must supply its own before
        // "did" and before "ct". The rid is the record's RNumber, not its object ID.
        return "did=" + std::to_string(did) + amp + "rid=" + std::to_string(Number()) + amp +
               "fid=" + std::to_string(field->GetID()) + amp + "fileid=" + std::to_string(item->GetID());
    }
};

TEST_F(DBFileValueViewerTest, OrientationClasses)
{
    // Values 1 to 8 have a class of their own, and 5 to 8, the ones with a quarter turn, also set
    // the rotated flag. 0 and 9 sit just outside the range and are answered like an empty value.
    const struct {
        HValue value;
        const char* expected;
        bool rotated;
    } cases[] = {
        {HValue(), "no-image-orientation", false},
        {Int(1), "horizontal-image-orientation", false},
        {Int(2), "mirrorhorizontal-image-orientation", false},
        {Int(3), "rotate180-image-orientation", false},
        {Int(4), "mirrorvertical-image-orientation", false},
        {Int(5), "mirrorhorizontalandrotate270cw-image-orientation", true},
        {Int(6), "rotate90cw-image-orientation", true},
        {Int(7), "mirrorhorizontalandrotate90cw-image-orientation", true},
        {Int(8), "rotate270cw-image-orientation", true},
        {Int(9), "no-image-orientation", false},
        {Int(0), "no-image-orientation", false},
    };
    for (const auto& c : cases) {
        // Starting from true makes the rows that expect false fail if the call leaves the flag
        // untouched.
        bool rotated = true;
        EXPECT_STREQ(GetImageOrientationClass(c.value, rotated), c.expected);
        EXPECT_EQ(rotated, c.rotated) << c.expected;
    }
    // With the iOS hook answering true, orientation 6 loses both its class and its rotated flag,
    // though the table above expects both for the same value.
    GetDBViewerHooks().isIOS = [] { return true; };
    bool rotated = true;
    EXPECT_STREQ(GetImageOrientationClass(Int(6), rotated), "no-image-orientation");
    EXPECT_FALSE(rotated);
}

TEST_F(DBFileValueViewerTest, DownloadAddresses)
{
    // The extension runs from the last dot and keeps its case: "a.b.png" gives ".png" and
    // "photo.JPG" gives ".JPG". A name with no dot, or with nothing after it, gets no ext at all.
    // In "x.j&did=9" the ampersand and equals sign are percent-encoded, so the name cannot add a
    // second did to the query.
    const struct {
        const char* name;
        const char* base;
        bool inlineFlag;
        bool nameInPath;
        const char* expected;
    } cases[] = {
        {"photo.JPG", nullptr, false, false, "qv.cgi?page=DBDownload&did=1&rid=2&fid=3&fileid=4&ct=1&ext=.JPG"},
        {"readme", nullptr, false, false, "qv.cgi?page=DBDownload&did=1&rid=2&fid=3&fileid=4&ct=1"},
        {"a.b.png", "https://x.example/qv.cgi", true, false,
         "https://x.example/qv.cgi?page=DBDownload&did=1&rid=2&fid=3&fileid=4&ct=1&inline=1&ext=.png"},
        {"trailing.", nullptr, false, false, "qv.cgi?page=DBDownload&did=1&rid=2&fid=3&fileid=4&ct=1"},
        {"x.j&did=9", nullptr, false, false, "qv.cgi?page=DBDownload&did=1&rid=2&fid=3&fileid=4&ct=1&ext=.j%26did%3D9"},
        {"a b.txt", nullptr, false, true, "qv.cgi/a+b.txt?page=DBDownload&did=1&rid=2&fid=3&fileid=4&ct=1&ext=.txt"},
    };
    for (const auto& c : cases) {
        // The hook is set anew for each row, so one row's choice does not reach the next. The
        // unary plus turns the lambda into a plain function pointer, which the conditional needs
        // to find a common type with nullptr.
        GetDBViewerHooks().namesFileInPath = c.nameInPath ? +[] { return true; } : nullptr;
        HBasicString<> url;
        MakeRecordFileURL(c.name, 1, 2, 3, 4, c.base, c.inlineFlag, url);
        // These are raw URLs with plain ampersands; escaping for an attribute or a script shows up
        // in the expected texts of the link tests below.
        EXPECT_EQ(Text(url), c.expected);
    }
    HBasicString<> url;
    // The last row left namesFileInPath set, yet this URL has no name in its path: the call is
    // given IDs and no file name.
    MakeImageViewDialogURL(1, 2, 3, 4, nullptr, url);
    EXPECT_EQ(Text(url), "qv.cgi?page=DBImageViewDialog&did=1&rid=2&fid=3&fileid=4");
    HBasicString<> script;
    // The URL ends up inside a single-quoted script string, so its own quotes get a backslash;
    // bare ones would end the string early.
    MakeImagePopupScript("qv.cgi?x='1'", script);
    EXPECT_EQ(Text(script), "window.open('qv.cgi?x=\\'1\\'','qvimage','width=910,height=600,resizable=yes,"
                            "scrollbars=yes,status=yes,toolbar=no');");
    MakeImageLightboxScript("7_1", "http://a/p.png", "p'.png", script);
    EXPECT_EQ(Text(script), "vn_initLightBox('7_1', 'http:\\u002f\\u002fa\\u002fp.png', 'p\\'.png', '', 0, this);");
    // Orientation 6 fills the last two values: its class name, and 1 for the rotated flag that the
    // orientation table expects.
    MakeFileLightboxScript("7_1_2", "u", "n", Int(6), script);
    EXPECT_EQ(Text(script), "vn_initLightBox('7_1_2', 'u', 'n', 'rotate90cw-image-orientation', 1, this);");
}

TEST_F(DBFileValueViewerTest, FileLinksByStoredFileAndImageSetting)
{
    HDBField* files = NewField("File");
    // The field's own text differs from all the item names below. The expected output lists the
    // items and not "report.pdf", so items take precedence over the stored value.
    record->SetValue(files->GetID(), Str("report.pdf"));
    HObject* pdf = AddFile(files, "report's.pdf");
    AddFile(files, "gone<1>.pdf", false);  // a file with no stored copy: shown as its name
    HObject* png = AddFile(files, "pic.png", true, 6);
    const std::string key = std::to_string(files->GetID()) + "_" + std::to_string(Number());
    const std::string download = "<a href=\"qv.cgi?page=DBDownload&amp;";
    // Each item gets its own div, in the order of adding. The name is escaped as text, and the
    // link carries ct and the extension after the IDs.
    EXPECT_EQ(Show(ViewerOf(files), record),
              "<div>" + download + Ids(files, pdf) + "&amp;ct=1&amp;ext=.pdf\">report&#39;s.pdf</a></div>"
              "<div>gone&lt;1&gt;.pdf</div>"
              "<div>" + download + Ids(files, png) + "&amp;ct=1&amp;ext=.png\">pic.png</a></div>");

    host->SetParameter("LoadLightbox", "1");
    EXPECT_EQ(host->Written([&] { PutFileLink(did, Number(), files->GetID(), png->GetID(), "pic.png", "k_3", Int(6), nullptr); }),
              "<div class=\"vn-lightbox-link\" onClick=\"vn_initLightBox('k_3', 'qv.cgi?page=DBDownload\\u0026" +
                  Ids(files, png, "\\u0026") + "\\u0026ct=1\\u0026inline=1\\u0026ext=.png', 'pic.png', "
                  "'rotate90cw-image-orientation', 1, this);\">pic.png</div>");
    As(owner);
    // LoadLightbox is still "1" here, so the result also shows that the library's image view wins
    // over the lightbox.
    SetLibraryImageView(true);
    EXPECT_EQ(host->Written([&] { PutFileLink(did, Number(), files->GetID(), png->GetID(), "pic.png", "k", Int(6), nullptr); }),
              "<a href=\"javascript:void(0);\" onClick=\"window.open('qv.cgi?page=DBImageViewDialog\\u0026" +
                  Ids(files, png, "\\u0026") + "','qvimage','width=910,height=600,resizable=yes,scrollbars=yes,status=yes,"
                  "toolbar=no');\">pic.png</a>");
    (void)key;
}

TEST_F(DBFileValueViewerTest, InlineImagesWhenTheSystemAllowsThem)
{
    HDBField* files = NewField("File");
    // The field's own Inline is one of two switches; the system's, in config, must be on as well
    // before an image replaces the name.
    files->SetProperty("Inline", 1);
    record->SetValue(files->GetID(), Str("pic.png"));
    HObject* png = AddFile(files, "pic.png", true, 6);
    HDBRecordValueViewer* viewer = ViewerOf(files);
    const std::string link = "<div><a href=\"qv.cgi?page=DBDownload&amp;" + Ids(files, png) + "&amp;ct=1&amp;ext=.png\">";
    EXPECT_EQ(Show(viewer, record), link + "pic.png</a></div>") << "the system's Inline is off";
    config->SetProperty("Inline", 1);
    // The image starts hidden at 1 by 1 pixel and is handed to TX7.ResizeImage once loaded; the
    // typeof test skips the call on pages that have no such function. The class comes from the
    // item's orientation, 6.
    const std::string image = "<img src=\"qv.cgi?page=DBDownload&amp;" + Ids(files, png) +
                              "&amp;ct=1&amp;inline=1&amp;ext=.png\" border=\"0\" style=\"margin-right: 0; width: 1px; "
                              "height: 1px; visibility: hidden;\" class=\"rotate90cw-image-orientation\" "
                              "onload=\"if(typeof TX7.ResizeImage !== 'undefined'){TX7.ResizeImage(this,-1,-1,1,1);}\">";
    // The viewer was made before config changed, so this also shows that the system setting is
    // read when a value is shown, not when the viewer is made.
    EXPECT_EQ(Show(viewer, record), link + image + "</a></div>");

    // The option travels as two arguments, first its name and then its value.
    HArgs args;
    args.Add(Str("rserver"));
    args.Add(Str("https://other.example/qv.cgi"));
    viewer->SetOption(args);
    const std::string other = Show(viewer, record);
    EXPECT_NE(other.find("<a href=\"https://other.example/qv.cgi?page=DBDownload"), std::string::npos) << other;
    EXPECT_NE(other.find("<img src=\"qv.cgi?page=DBDownload"), std::string::npos) << "the image keeps our address";
}

TEST_F(DBFileValueViewerTest, FileValueWithoutItemsShowsItsText)
{
    HDBField* files = NewField("File");
    record->SetValue(files->GetID(), Str("<old> & name"));
    // The two calls differ in the lone ampersand: Show leaves it as it is, while ShowText escapes
    // it. Both escape the angle brackets.
    EXPECT_EQ(Show(ViewerOf(files), record), "&lt;old&gt; & name");
    EXPECT_EQ(ShowText(ViewerOf(files), record), "&lt;old&gt; &amp; name");
    record->SetValue(files->GetID(), HValue());
    // An empty value gives a line break, not an empty string.
    EXPECT_EQ(Show(ViewerOf(files), record), "<br>");
}

TEST_F(DBFileValueViewerTest, ImagesByAddress)
{
    HDBField* image = NewField("Image");
    image->SetProperty("Thumbnail", 0);
    const std::string key = std::to_string(image->GetID()) + "_" + std::to_string(Number());
    // The http address becomes a linked image. Script, data and mail addresses and a bare file
    // name come out as plain text, with neither link nor image.
    const struct {
        const char* address;
        bool lightbox;
        const char* expected;
    } cases[] = {
        {"http://a.example/img/pic.png?v=2", false,
         "<a href=\"http://a.example/img/pic.png?v=2\"><img src=\"http://a.example/img/pic.png?v=2\" border=\"0\"></a>"},
        {"javascript:alert(1)", false, "javascript:alert(1)"},
        {"data:image/png;base64,AAAA", true, "data:image/png;base64,AAAA"},
        {"mailto:a@example.com", false, "mailto:a@example.com"},
        {"pic.png", false, "pic.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShowValue(image, Str(c.address)), c.expected);
    host->SetParameter("LoadLightbox", "1");
    // The lightbox ID is the field's ID and the record number joined by an underscore. The caption
    // "pic.png" is the last part of the address without its query.
    EXPECT_EQ(ShowValue(image, Str("https://a.example/pic.png?v=2")),
              "<div class=\"vn-lightbox-link\" onClick=\"vn_initLightBox('" + key +
                  "', 'https:\\u002f\\u002fa.example\\u002fpic.png?v=2', 'pic.png', '', 0, this);\">"
                  "<img src=\"https://a.example/pic.png?v=2\" border=\"0\"></div>");
    // The query is dropped first, then all up to the last slash. When that leaves nothing, as with
    // "?x" or "dir/", the whole input comes back.
    EXPECT_EQ(Text(ImageFileNameOf("/a/pic.png?v=2")), "pic.png");
    EXPECT_EQ(Text(ImageFileNameOf("?x")), "?x");
    EXPECT_EQ(Text(ImageFileNameOf("dir/")), "dir/");
}

TEST_F(DBFileValueViewerTest, ThumbnailSizesFromFieldAndView)
{
    FieldSettings field;
    // A field with no Thumbnail object, and no view entry either, leaves thumbnails off.
    HDBThumbnail none = ReadThumbnail(&field, nullptr);
    EXPECT_FALSE(none.on);
    HObject* stored = store->CreateObject("Object");
    stored->SetProperty("Width", 80);
    stored->SetProperty("Height", 60);
    HDBField* image = NewField("Image");
    // The later reads need this object in place, so a failure ends the test here.
    ASSERT_EQ(image->SetObject("Thumbnail", stored), 1);
    HDBThumbnail fromField = ReadThumbnail(image, nullptr);
    EXPECT_TRUE(fromField.on);
    EXPECT_EQ(fromField.width, 80);
    HObject* entry = store->CreateObject("Object");
    HObject* shown = store->CreateObject("Object");
    ASSERT_EQ(dynamic_cast<HTarget*>(entry)->SetObject("Thumbnail", shown), 1);
    shown->SetProperty("Thumbnail", 1);
    // The width is stored as text here, and is still read as the number 120.
    shown->SetProperty("Width", "120");
    HDBThumbnail fromView = ReadThumbnail(image, entry);
    EXPECT_TRUE(fromView.on);
    EXPECT_EQ(fromView.width, 120);
    // The view entry replaces the field's setting as a whole: it has no height, and the field's 60
    // is not mixed in.
    EXPECT_EQ(fromView.height, 0);
}

TEST_F(DBFileValueViewerTest, CountButtonInteractiveAndPlain)
{
    HDBField* button = NewField("CountButton");
    // The quote tests two kinds of escaping: in the double-quoted value attribute it stays as it
    // is, in the script string it gets a backslash.
    button->SetProperty("CountButtonOn", "Like's");
    button->SetProperty("CountButtonOff", "Unlike");
    As(owner);
    HDBRecordValueViewer* viewer = ViewerOf(button);
    const std::string key = std::to_string(button->GetID()) + "-" + std::to_string(Number());
    const std::string ids = std::to_string(did) + ", " + std::to_string(Number()) + ", " + std::to_string(button->GetID());
    // At 0 the link to the list of users is present but hidden, and a plain count is shown beside
    // it. Both hold a count, so the hidden one's ID ends in two underscores to keep the IDs
    // distinct.
    EXPECT_EQ(ShowValue(button, Int(0)),
              "<span class=\"vn_countButtonCount\"><a style=\"display: none;\" id=\"countbutton-anchor-" + key +
                  "\" href=\"#\" onclick=\"vn_showCountButtonUsers(" + ids + ", 'Like\\'s');return false;\">"
                  "<span id=\"countbutton-count-" + key + "__\">0</span><span>名</span></a>"
                  "<span id=\"countbutton-count-" + key + "\">0</span><span>名</span></span>"
                  "<input id=\"countbutton-" + key + "\" type=\"button\" class=\"vr_stdButton\" value=\"Like's\" "
                  "onclick=\"vn_countButton(this, " + ids + ", 0, false)\" tx-countbutton-cancel=\"false\">");
    (void)viewer;

    // Those who pressed are kept under the record, in a list named after the button field's ID.
    // With the owner in it, the label changes to "Unlike" and the cancel attribute to true.
    HObject* users = GetChildObject(record, ("CountButtonUsers_" + std::to_string(button->GetID())).c_str(),
                                    IFACE_VECTOR, "Items");
    InterfaceOf<HVector>(users)->Add(Int(static_cast<int32_t>(owner->GetID())));
    host->SetParameter("page", "dbviewpreview");
    // On the preview page the link and the button stay but have no onclick. The count of 2 comes
    // from the field's value, not from the user list, to which one ID was added.
    EXPECT_EQ(ShowValue(button, Int(2)),
              "<span class=\"vn_countButtonCount\"><a id=\"countbutton-anchor-" + key + "\" href=\"#\">"
                  "<span id=\"countbutton-count-" + key + "\">2</span><span>名</span></a></span>"
                  "<input id=\"countbutton-" + key + "\" type=\"button\" class=\"vr_stdButton\" value=\"Unlike\" "
                  "tx-countbutton-cancel=\"true\">");

    // The page is still the preview here, so printing takes precedence and leaves just the number
    // and its unit.
    host->SetParameter("IsPrint", "1");
    EXPECT_EQ(ShowValue(button, Int(2)), "2名");
}

TEST_F(DBFileValueViewerTest, CountButtonWithoutWriteRightHasNoButton)
{
    HDBField* button = NewField("CountButton");
    HDBAccess* access = Grant(button, HDBBaseAccess::kRead);
    // The owner has an entry with the write right; the second user is given none and is left with
    // the read right granted for the field.
    Entry(access, owner, HDBBaseAccess::kRead | HDBBaseAccess::kWrite);
    As(second);
    const std::string shown = ShowValue(button, Int(1));
    EXPECT_EQ(shown.find("<input"), std::string::npos) << shown;
    As(owner);
    // The same value shown to the owner does have the button, so its absence above comes from the
    // right and not from the count.
    EXPECT_NE(ShowValue(button, Int(1)).find("<input"), std::string::npos);
}

TEST_F(DBFileValueViewerTest, ApplicationItemsAsLinksOrNotes)
{
    // The hooks are plain function pointers, so their lambdas cannot capture. Static objects can
    // be used without a capture, and the returned pointers stay valid after the call.
    static FieldSettings company;
    company.Set("LongName", "Acme & <Sons>");
    static FieldSettings file;
    // The subject is empty, so the link text expected below is the file name.
    file.Set("Subject", "").Set("FileName", "plan.pdf");
    static bool readable = true;
    // The return type is spelled out because the conditional alone would give a FieldSettings
    // pointer, and the lambda would then not convert to the hook's type. The book and the read
    // right are filled in even when no company matches.
    GetDBViewerHooks().findCompany = [](uint32_t id, uint32_t& book, bool& canRead) -> HObject* {
        book = 7;
        canRead = readable;
        return id == 5 ? &company : nullptr;
    };
    GetDBViewerHooks().findCabinetFile = [](uint32_t id, uint32_t& folder, bool& canRead) -> HObject* {
        folder = 9;
        canRead = readable;
        return id == 6 ? &file : nullptr;
    };
    HDBField* address = NewField("AppAddress");
    HDBField* cabinet = NewField("AppFile");
    const char* icon = "<img align=\"absmiddle\" style=\"border: 0px none;\" src=\"/img/company16.png\">";
    const char* fileIcon = "<img align=\"absmiddle\" style=\"border: 0px none;\" src=\"/img/file16.png\">";
    // BID is the book the hook filled in, 7, and aCID is the field's own value, 5.
    EXPECT_EQ(ShowValue(address, Int(5)),
              std::string("<a href=\"qv.cgi?page=AddressCompanyView&amp;BID=7&amp;aCID=5\">") + icon +
                  "Acme &amp; &lt;Sons&gt;</a>");
    EXPECT_EQ(ShowValue(cabinet, Int(6)),
              std::string("<a href=\"qv.cgi?page=FileView&amp;fCID=9&amp;fFID=6\">") + fileIcon + "plan.pdf</a>");
    // Text in place of an ID is shown as the name, escaped, with a link that leads nowhere.
    EXPECT_EQ(ShowValue(address, Str("Old <name>")), std::string("<a href=\"#\">") + icon + "Old &lt;name&gt;</a>");
    EXPECT_EQ(ShowValue(address, Int(0)), "<br>");
    // An ID the hook does not know gives no output, unlike 0, which counts as empty and gives a
    // line break.
    EXPECT_EQ(ShowValue(address, Int(4)), "") << "no such company";
    // The hooks still find both items but now deny reading, so a note replaces the link and
    // neither name appears.
    readable = false;
    EXPECT_EQ(ShowValue(address, Int(5)), "<font size=\"2\">※この会社情報を閲覧する権限はありません。</font>");
    EXPECT_EQ(ShowValue(cabinet, Int(6)), "<font size=\"2\">※このファイルを閲覧する権限はありません。</font>");
    // The right is given back before printing, so the plain name below is due to IsPrint alone.
    // The variable is static and would otherwise keep false if the test ran again in the same
    // process.
    readable = true;
    host->SetParameter("IsPrint", "1");
    EXPECT_EQ(ShowValue(cabinet, Int(6)), "plan.pdf");
}

} // namespace
