// The view format dialog's answers into the format entries of a view's
// columns (see DBViewFormatSettings.h). Both forms share the steps; the one
// for several columns masks the attributes that do not apply.
#include "QVObject/db/views/DBViewFormatSettings.h"

#include <strings.h>
#include <vector>

#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/views/DBViewCellFormats.h"
#include "QVObject/db/views/DBViewSettings.h"
#include "QVObject/db/views/HDBView.h"
#include "QVObject/db/views/HDBViewFormatFieldChecker.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"

namespace {

// Which attributes are taken; the single-column form takes all and writes
// "Inline" too.
struct Mask {
    // The defaults let a plain Mask{} take everything, as SetViewFormat does. SetViewFormats fills
    // the mask by position, so the order of these members must match its list.
    bool wrap = true, chop = true, size = true, color = true, bold = true, italic = true, underline = true;
    bool richText = true, dateTimeFormat = true, inlineFile = true;
};

class Arguments {
public:
    // Keeps a reference and no copy, so the properties must outlive this object.
    explicit Arguments(const HProperties& args) : m_args(args) {}
    int32_t Int(const char* name) const { return ArgumentValue(m_args, name).GetInt(); }
    const char* Text(const char* name) const
    {
        // An empty value is answered as "" before GetString is asked, so callers never get null
        // and can test the first character directly.
        const HValue& value = ArgumentValue(m_args, name);
        const char* text = value.IsEmpty() ? nullptr : value.GetString();
        return text ? text : "";
    }
    // Tells an argument that was not sent from one sent as 0 or empty, which Int and Text cannot
    // do.
    bool Has(const char* name) const { return m_args.Find(name) != nullptr; }

private:
    const HProperties& m_args;
};

void ApplyFormat(HTarget* entry, const Arguments& a, const Mask& m)
{
    // The dialog sends wrapping, the entry stores its opposite: "Wrap" 0 gives 1 and "Wrap" 1
    // gives 0. Where wrapping does not apply the result is 0, the default, so no "NoWrap" is
    // stored.
    const int32_t noWrap = m.wrap && a.Int("Wrap") == 0 ? 1 : 0;
    SetCellFormat(entry, a.Int("Width"), a.Text("BgColor"), a.Text("Align"), a.Text("VAlign"), noWrap,
                  m.chop ? a.Int("Chop") : 0);
    // A masked attribute is passed as its default, which removes a stored value; it does not keep
    // the old one.
    SetViewFont(entry, m.size ? a.Int("Size") : 0, m.color ? a.Text("Color") : "");
    SetViewStyle(entry, m.bold ? a.Int("Bold") : 0, m.italic ? a.Int("Italic") : 0,
                 m.underline ? a.Int("Underline") : 0);
    SetFieldNameFormat(entry, a.Text("FieldNameBgColor"), a.Int("FieldNameSize"), a.Text("FieldNameColor"),
                       a.Int("FieldNameWrap") == 0 ? 1 : 0);
    // "FormatThumbnail" marks that the request carries the thumbnail settings. Without it the
    // entry's thumbnail child stays as it was, where calling the setter would overwrite it.
    if (a.Has("FormatThumbnail"))
        SetThumbnailFormat(entry, a.Int("Thumbnail"), a.Int("ThumbWidth"), a.Int("ThumbHeight"));
    if (m.richText) {
        // Any nonempty text turns the setting on, even "0"; only an empty or absent one removes
        // it.
        if (*a.Text("EnableRichText"))
            entry->SetProperty("EnableRichText", 1);
        else
            entry->RemoveProperty("EnableRichText");
    }
    bool changed = false;
    // Both tests must pass before "Type" is touched, so a request without the date settings leaves
    // a stored format alone.
    if (m.dateTimeFormat && a.Has("FormatType"))
        SetOrRemoveChildProperty(entry, nullptr, nullptr, "Type", a.Text("Type"), changed);
    if (m.inlineFile && a.Has("FormatFile"))
        SetOrRemoveChildIntProperty(entry, nullptr, nullptr, "Inline", a.Int("Inline"), changed, 0);
}

HDBView* DesignView(uint32_t did, uint32_t viewID)
{
    RequireDesignRight(did);
    return RequireView(GetDatabaseInner(did, 0), viewID);
}

// "12" is a field id, "CTime" an item name.
HValue ColumnOf(const HValue& argument)
{
    const char* text = argument.GetText();
    if (!text || !*text)
        return argument;
    // A single character other than a digit keeps the argument a text: "12" becomes the number 12,
    // while "12a" and "-1" remain names.
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return argument;
    return HValue().SetInt(argument.GetInt());
}

} // namespace

void SetViewFormat(uint32_t did, uint32_t viewID, const HValue& column, const HProperties& args)
{
    HDBView* view = DesignView(did, viewID);
    // Tested before GetFormatOwner, which may already make an entry in the view.
    if (column.GetTag() != HValue::kString && column.GetTag() != HValue::kInteger && column.GetTag() != HValue::kReal)
        HTHROW(HServerException, 101);
    ApplyFormat(GetFormatOwner(view, column), Arguments(args), Mask{});
    TouchMTime(GetDatabaseInner(did, 0));
}

void SetViewFormats(uint32_t did, uint32_t viewID, const HProperties& args)
{
    HDBView* view = DesignView(did, viewID);
    struct Column {
        HValue key;
        Mask mask;
    };
    // The work is done in two passes: this one collects and checks all columns, the second writes.
    // If the third column is refused, the first two have not been changed.
    std::vector<Column> columns;
    for (auto position = args.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HProperties::ItemAt(position);
        if (strcasecmp(item->GetName().GetText(), "FIDS") != 0)
            continue;
        // A fresh checker for each column keeps one column's answers out of the next one's mask.
        HDBViewFormatFieldChecker checker;
        Column column{ColumnOf(item->GetValue()), {}};
        checker.Check(did, column.key);
        // Filled by position in the order of Mask's members. The last one, inlineFile, is false,
        // so this form leaves "Inline" unchanged for every column.
        column.mask = {checker.wrap != 0,   checker.chop != 0,   checker.size != 0,
                       checker.color != 0,  checker.bold != 0,   checker.italic != 0,
                       checker.underline != 0, checker.richText != 0, checker.dateTimeFormat != 0, false};
        columns.push_back(column);
    }
    const Arguments arguments(args);
    for (const Column& column : columns)
        ApplyFormat(GetFormatOwner(view, column.key), arguments, column.mask);
    // One stamp covers all columns, and it is set even when the request names none.
    TouchMTime(GetDatabaseInner(did, 0));
}
