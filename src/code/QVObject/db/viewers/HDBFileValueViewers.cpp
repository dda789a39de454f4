/*
 * Writes three sorts of cell: the files attached to a record, an image given by its address, and a
 * count with a button. In each, Write asks the getter for the record's value, hands an empty one
 * to PutEmptyValue and otherwise puts the markup straight on the page. What does not depend on the
 * record, such as ids, thumbnail size, lookup data and the category view test, is worked out in
 * the constructors, so one viewer can serve many records. Element ids are made from field and
 * record numbers to keep the cells of a page apart.
 */
#include "QVObject/db/viewers/HDBFileValueViewers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/relations/DBRelatedRecords.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "QVObject/db/viewers/DBFileValueOutput.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "script/HScriptHost.h"
#include "script/HtmlOutput.h"
#include "script/ScriptOutput.h"
#include "script/TextEscapes.h"

namespace {

int32_t IntOf(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    return value ? value->GetInt() : 0;
}

const char* TextOf(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    const char* text = value ? value->GetString() : nullptr;
    return text ? text : "";
}

// A size kept as text: read only when not empty.
long SizeText(HObject* object, const char* name)
{
    const char* text = TextOf(object, name);
    return *text ? std::strtol(text, nullptr, 10) : 0;
}

uint32_t RecordNumber(HObject* record)
{
    const HValue* number = record ? record->GetProperty("RNumber") : nullptr;
    return number ? number->GetDWord() : 0;
}

std::string Key(const char* format, unsigned long a, unsigned long b)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

void PutImage(const char* address, const HDBThumbnail& thumbnail)
{
    PutTagStart("img");
    PutAttribute("src", address);
    PutAttribute("border", "0");
    if (thumbnail.on) {
        PutNumberAttribute("width", thumbnail.width);
        PutNumberAttribute("height", thumbnail.height);
    }
    PutTagEnd();
}

} // namespace

// The column entry's size, when switched on and not zero on both sides, replaces the field's size
// as a whole; the two are never merged side by side. The field's own size counts only with both
// sides set: 120 by 0 leaves the thumbnail off.
HDBThumbnail ReadThumbnail(HObject* settings, HObject* entry)
{
    HDBThumbnail thumbnail;
    if (HObject* stored = settings ? settings->GetObject("Thumbnail") : nullptr) {
        thumbnail.width = IntOf(stored, "Width");
        thumbnail.height = IntOf(stored, "Height");
        thumbnail.on = thumbnail.width != 0 && thumbnail.height != 0;
    }
    HObject* shown = entry ? entry->GetObject("Thumbnail") : nullptr;
    if (shown && IntOf(shown, "Thumbnail") != 0) {
        const long width = SizeText(shown, "Width");
        const long height = SizeText(shown, "Height");
        if (width != 0 || height != 0)
            thumbnail = {true, width, height};
    }
    return thumbnail;
}

HDBFileValueViewer::HDBFileValueViewer(HDBValueGetter* getter, HDBField* settings, HDBField* field, HObject* entry)
    : HDBRecordValueViewer(getter),
      m_inline(IntOf(settings, "Inline")),
      m_did(GetDatabaseIDOf(settings)),
      m_fid(settings->GetID()),
      m_thumbnail(ReadThumbnail(settings, entry))
{
    // A field other than settings is a lookup: settings then describes the field that holds the
    // files, and field supplies the relation leading to their record. Both ids are kept, since
    // Write needs one for the file links and the other for the element ids.
    if (field != settings) {
        m_lookupInner = GetDatabaseInnerOf(field);
        m_lookupRelation = field->GetLookupRelation();
        m_lookupFid = field->GetID();
    }
}

void HDBFileValueViewer::Write(HObject* record)
{
    const HValue& value = m_getter->GetValue(record);
    if (value.IsEmpty())
        return PutEmptyValue();
    // The key names the cell being shown, while number and m_fid name where the file is kept. For
    // lookup field 12 on record 7 whose related record 40 holds item 3 in field 5, the element is
    // "12_7_3" but the link is made for record 40 and field 5. Two records showing the same file
    // thus get different elements.
    std::string key;
    HObject* source = record;
    if (m_lookupRelation) {
        key = Key("%lu_%lu", m_lookupFid, RecordNumber(record));
        source = FindRelatedRecords(m_lookupInner, m_lookupRelation, record);
    } else {
        key = Key("%lu_%lu", m_fid, RecordNumber(record));
    }
    HCollection* items = source ? GetFileItems(source, m_fid, false) : nullptr;
    if (!items)
        return PutValueText(value, false, true);
    const uint32_t number = RecordNumber(source);
    const char* server = m_server.GetLength() > 0 ? m_server.GetText() : nullptr;
    for (HIterator* walk = items->GetIterator(); walk && walk->HasNext();) {
        HObject* item = walk->GetNext();
        if (!item)
            continue;
        const std::string element = key + "_" + std::to_string(item->GetID());
        const std::string name = TextOf(item, "FileName");
        const HValue orientation(*item->GetProperty("ExifOrientation"));
        PutTagStart("div");
        PutTagEnd();
        if (m_inline)
            PutInlineImage(m_did, number, m_fid, item->GetID(), name.c_str(), element.c_str(), orientation, m_plain != 0,
                           m_thumbnail.on ? m_thumbnail.width : 0, m_thumbnail.on ? m_thumbnail.height : 0, server);
        else
            PutFileLink(m_did, number, m_fid, item->GetID(), name.c_str(), element.c_str(), orientation, server);
        PutEndTag("div");
    }
}

// Writes the value's text and never walks the file items, so the lookup data and the "RServer"
// option have no effect here.
void HDBFileValueViewer::WriteText(HObject* record)
{
    const HValue& value = m_getter->GetValue(record);
    if (value.IsEmpty())
        return PutEmptyValue();
    const char* text = value.GetString();
    PutEmbeddedText(text ? text : "", -1);
}

const HValue* HDBFileValueViewer::SetOption(HArgs& args)
{
    // The count is tested first because GetAt(1) needs a second argument. A null server text
    // clears the setting, and Write then passes a null server; other option names are ignored,
    // with the same null result.
    if (args.GetCount() >= 2 && StrICmp(args.GetAt(0)->GetString(), "RServer") == 0) {
        const char* server = args.GetAt(1)->GetString();
        m_server = server ? server : "";
    }
    return &HValue::GetNullValue();
}

HDBImageValueViewer::HDBImageValueViewer(HDBValueGetter* getter, HDBField* settings, HDBField* field, HObject* entry)
    : HDBRecordValueViewer(getter), m_thumbnail(ReadThumbnail(settings, entry)), m_fid(field->GetID())
{
}

bool IsViewableImageURL(const char* url)
{
    if (!IsViewableLinkURL(url))
        return false;
    // Leading blanks and control characters are skipped so that " mailto:x" is refused too. The
    // unsigned cast keeps bytes above 127 from counting as negative and being skipped.
    while (*url && static_cast<unsigned char>(*url) <= ' ')
        ++url;
    return StrNICmp(url, "mailto:", 7) != 0;
}

// "/img/a.png?v=2" gives "a.png". A trailing slash leaves the whole text in place, because nothing
// would remain after it, and a question mark in first position is kept for the same reason.
HBasicString<> ImageFileNameOf(const char* address)
{
    std::string name = address ? address : "";
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos && slash + 1 < name.size())
        name = name.substr(slash + 1);
    const size_t query = name.find('?');
    if (query != std::string::npos && query > 0)
        name.resize(query);
    return HBasicString<>(name.c_str());
}

void HDBImageValueViewer::Write(HObject* record)
{
    const HValue& value = m_getter->GetValue(record);
    if (value.IsEmpty())
        return PutEmptyValue();
    const std::string address = value.GetString();
    // An address of another scheme is shown as text, never loaded.
    if (!IsViewableImageURL(address.c_str()))
        return PutHtmlEscaped(address.c_str(), true, false, static_cast<int>(address.size()));
    if (GetLoadLightbox() != 0) {
        HBasicString<> script;
        MakeImageLightboxScript(Key("%lu_%lu", m_fid, RecordNumber(record)).c_str(), address.c_str(),
                                ImageFileNameOf(address.c_str()).GetText(), script);
        PutTagStart("div");
        PutAttribute("class", "vn-lightbox-link");
        PutAttribute("onClick", script.GetText());
        PutTagEnd();
        PutImage(address.c_str(), m_thumbnail);
        PutEndTag("div");
        return;
    }
    PutTagStart("a");
    PutAttribute("href", address.c_str());
    PutTagEnd();
    PutImage(address.c_str(), m_thumbnail);
    PutEndTag("a");
}

HDBCountButtonValueViewer::HDBCountButtonValueViewer(HDBValueGetter* getter, HDBField* field)
    : HDBRecordValueViewer(getter), m_did(GetDatabaseIDOf(field)), m_fid(field->GetID()), m_field(field)
{
    // Category mode needs the request's "VID" to name a view of this database with "Type" 3 whose
    // "CategoryFID" is this very field. A missing parameter or view leaves it false, and Write can
    // then show the button.
    const HProperty* vid = GetScriptHost().GetRequestParameters().Find("VID");
    HDBViews* views = vid ? FindViewsByDID(m_did) : nullptr;
    HDBView* view = views ? views->GetView(vid->GetValue().GetDWord()) : nullptr;
    m_categoryView = view && IntOf(view, "Type") == 3 && static_cast<uint32_t>(IntOf(view, "CategoryFID")) == m_fid;
}

void HDBCountButtonValueViewer::Write(HObject* record)
{
    const HValue& value = m_getter->GetValue(record);
    if (value.IsEmpty())
        return PutEmptyValue();
    const uint32_t count = value.GetDWord();
    // Print output and category mode get bare text, such as "5名" for a count of 5, with no link or
    // script.
    if (!IsPrintOutput() && !m_categoryView)
        return WriteButton(record, count);
    const std::string text = std::to_string(count) + "名";
    PutHtmlEscaped(text.c_str(), true, false, static_cast<int>(text.size()));
}

// The count comes first, whether or not the field is writable; the button follows only for a
// writable one. In a preview the same elements appear without their onclick calls.
void HDBCountButtonValueViewer::WriteButton(HObject* record, uint32_t count)
{
    const uint32_t rid = RecordNumber(record);
    const HProperty* vidParameter = GetScriptHost().GetRequestParameters().Find("VID");
    // Only an integer "VID" is taken; text or nothing gives 0, which goes into the button's call
    // as it is.
    const uint32_t vid =
        vidParameter && vidParameter->GetValue().GetTag() == HValue::kInteger ? vidParameter->GetValue().GetDWord() : 0;
    const bool preview = StrICmp(RequestParameterText("page"), "DBViewPreview") == 0;
    const std::string usersName = "CountButtonUsers_" + std::to_string(m_fid);
    const uint32_t user = LoginUserID();
    // Read only: a viewer must not make the list.
    const bool pressed = user != 0 && VectorHoldsId(record->GetObject(usersName.c_str()), user);
    const std::string key = std::to_string(m_fid) + "-" + std::to_string(rid);
    auto countBlock = [&](const std::string& id, uint32_t shown) {
        PutTagStart("span");
        PutAttribute("id", id.c_str());
        PutTagEnd();
        const std::string number = std::to_string(shown);
        PutHtmlEscaped(number.c_str(), true, false);
        PutEndTag("span");
        PutTagStart("span");
        PutTagEnd();
        WriteOutput("名");
        PutEndTag("span");
    };
    WriteOutput("<span class=\"vn_countButtonCount\">");
    PutTagStart("a");
    if (count == 0)
        PutAttribute("style", "display: none;");
    PutAttribute("id", ("countbutton-anchor-" + key).c_str());
    PutAttribute("href", "#");
    if (!preview) {
        HBasicString<> label(TextOf(m_field, "CountButtonOn"));
        // The label stands between single quotes in the script, so it is escaped as a JavaScript
        // string first. It is joined outside call because its length has no limit here, whereas
        // the three numbers fit the buffer.
        EscapeJavaScriptString(label);
        char call[200];
        std::snprintf(call, sizeof call, "vn_showCountButtonUsers(%lu, %lu, %lu, '", static_cast<unsigned long>(m_did),
                      static_cast<unsigned long>(rid), static_cast<unsigned long>(m_fid));
        const std::string script = std::string(call) + label.GetText() + "');return false;";
        PutAttribute("onclick", script.c_str());
    }
    PutTagEnd();
    // With a count of 0 two blocks are written: the one in the hidden link gets "__" after its id,
    // and the visible one below takes the plain id. For field 12 and record 7 these are
    // "countbutton-count-12-7__" and "countbutton-count-12-7", so the two ids differ.
    countBlock("countbutton-count-" + key + (count == 0 ? "__" : ""), count);
    PutEndTag("a");
    if (count == 0)
        countBlock("countbutton-count-" + key, 0);
    WriteOutput("</span>");
    if (!IsObjectWritable(m_field))
        return;
    // The button's captions come from the field as found now by its ids, not from m_field. If it
    // is gone, HServerException 501 ends the call after the count has already been written.
    HObject* inner = FindDatabase(m_did) ? GetDatabaseInner(m_did, 1) : nullptr;
    HDBField* field = inner ? FindField(inner, m_fid) : nullptr;
    if (!field)
        HTHROW(HServerException, 501);
    PutTagStart("input");
    PutAttribute("id", ("countbutton-" + key).c_str());
    PutAttribute("type", "button");
    PutAttribute("class", "vr_stdButton");
    PutAttribute("value", TextOf(field, pressed ? "CountButtonOff" : "CountButtonOn"));
    if (!preview) {
        char call[200];
        std::snprintf(call, sizeof call, "vn_countButton(this, %lu, %lu, %lu, %lu, false)",
                      static_cast<unsigned long>(m_did), static_cast<unsigned long>(rid),
                      static_cast<unsigned long>(m_fid), static_cast<unsigned long>(vid));
        PutAttribute("onclick", call);
    }
    PutAttribute("tx-countbutton-cancel", pressed ? "true" : "false");
    PutTagEnd();
}
