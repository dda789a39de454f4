/*
 * Writes a linked item's value as empty output, a dead link, a refusal note or a live link. The
 * viewer keeps only the database and field ids and finds the field again at each View; the field's
 * type then picks the icon, the wording and the target page. A text value is settled before the
 * number is read, and a number goes through GetAppLinkedItem, which supplies the item, its owner
 * and whether it may be read.
 */
#include "QVObject/db/viewers/HDBApplicationValueViewer.h"

#include <cstdio>
#include <string>

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "QVObject/db/viewers/DBFileValueOutput.h"
#include "TXTools/values/HValue.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralServer.h"
#include "script/HtmlOutput.h"
#include "script/ScriptNames.h"
#include "script/ScriptOutput.h"

namespace {

std::string IconOf(int32_t type)
{
    const char* name = type == HDBFieldDefs::kAppAddress ? "/company16.png"
                       : type == HDBFieldDefs::kAppFile  ? "/file16.png"
                                                         : nullptr;
    if (!name)
        return "";
    // The looked-up value is held in a local because path may point into it until the string is
    // built.
    const HValue folder = LookupValue("IMG_PATH");
    const char* path = folder.GetString();
    return std::string(path ? path : "") + name;
}

void PutIcon(const std::string& icon)
{
    PutTagStart("img");
    PutAttribute("align", "absmiddle");
    PutAttribute("style", "border: 0px none;");
    PutAttribute("src", icon.c_str());
    PutTagEnd();
}

// The icon belongs to the link: with link false, as in print output, only the escaped text is
// written, and href and icon go unused.
void PutLinkedText(const char* href, const std::string& icon, const char* text, bool link)
{
    if (link) {
        PutTagStart("a");
        PutAttribute("href", href);
        PutTagEnd();
        PutIcon(icon);
    }
    PutHtmlEscaped(text ? text : "", true, false);
    if (link)
        PutEndTag("a");
}

const char* TextOf(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    const char* text = value ? value->GetString() : nullptr;
    return text ? text : "";
}

} // namespace

HDBApplicationValueViewer::HDBApplicationValueViewer(HDBFieldValueGetter* getter, HDBField* field)
    : HDBRecordValueViewer(getter), m_did(GetDatabaseIDOf(field)), m_fid(field->GetID())
{
}

void HDBApplicationValueViewer::View(HObject* record)
{
    HObject* inner = FindDatabase(m_did) ? GetDatabaseInner(m_did, 1) : nullptr;
    HDBField* field = inner ? FindField(inner, m_fid) : nullptr;
    // A database or field that is not found gives type -1, which has no icon; a text value is
    // still shown then.
    const int32_t type = field ? field->GetType() : -1;
    const HValue& value = m_getter->GetValue(record);
    if (value.IsEmpty())
        return PutEmptyValue();
    const std::string icon = IconOf(type);
    if (value.GetText())
        return PutLinkedText("#", icon, value.GetText(), true);
    const uint32_t id = value.GetDWord();
    if (id == 0)
        return PutEmptyValue();
    uint32_t owner = 0;
    bool readable = false;
    HObject* item = GetAppLinkedItem(type, id, owner, readable);
    // No item means no output at all, not even the empty value; owner and readable are used only
    // past this point.
    if (!item)
        return;
    // Neither the item's name nor a link is written here; the note alone fills the cell.
    if (!readable) {
        PutTagStart("font");
        PutNumberAttribute("size", 2);
        PutTagEnd();
        WriteOutput(type == HDBFieldDefs::kAppAddress ? "※この会社情報を閲覧する権限はありません。"
                                                      : "※このファイルを閲覧する権限はありません。");
        PutEndTag("font");
        return;
    }
    const char* script = GetGeneralServer()->GetScriptFileName();
    char href[600];
    const char* text;
    if (type == HDBFieldDefs::kAppAddress) {
        std::snprintf(href, sizeof href, "%s?page=AddressCompanyView&BID=%lu&aCID=%lu", script ? script : "",
                      static_cast<unsigned long>(owner), static_cast<unsigned long>(id));
        text = TextOf(item, "LongName");
    } else {
        std::snprintf(href, sizeof href, "%s?page=FileView&fCID=%lu&fFID=%lu", script ? script : "",
                      static_cast<unsigned long>(owner), static_cast<unsigned long>(id));
        text = TextOf(item, "Subject");
        // A file without a subject falls back to its file name, so that the link has something to
        // show.
        if (!*text)
            text = TextOf(item, "FileName");
    }
    PutLinkedText(href, icon, text, !IsPrintOutput());
}
