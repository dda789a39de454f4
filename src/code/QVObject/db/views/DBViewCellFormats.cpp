// Cell format entries of views (see DBViewCellFormats.h).
#include "QVObject/db/views/DBViewCellFormats.h"

#include <cstdio>
#include <string>

#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Stores the format settings of one cell entry, making or dropping child objects as settings come
// and go. SetOrRemoveChildProperty and its integer twin decide for one setting whether it is
// stored or removed. SetCellFormat, SetViewFont and SetViewStyle run several of these inside
// SetChildSettings, which drops the child if none stored a value. SetFieldNameFormat and
// SetThumbnailFormat instead make their child on every call. CopyCellFormat reads a source entry
// and sends it through the same setters, so a copied entry follows the same storage rules.
HObject* MakeChild(HObject* entry, const char* name)
{
    return GetChildObject(entry, name, IFACE_TARGET, HTarget::kClassName);
}

// Where a setting is read and written: the given child, else the named
// child when it exists, else the entry itself when no name is given; null
// while the named child does not exist yet.
HObject* Holder(HObject* entry, HObject* child, const char* childName)
{
    if (child)
        return child;
    if (!childName)
        return entry;
    // Null here tells the setters that the child is missing: storing then makes it, and removing
    // has nothing to do.
    return entry->GetObject(childName);
}

const char* TextOf(HObject* object, const char* name)
{
    const char* text = object ? object->GetProperty(name)->GetText() : nullptr;
    return text ? text : "";
}

int32_t IntOf(HObject* object, const char* name)
{
    return object ? object->GetProperty(name)->GetInt() : 0;
}

// Runs the setters of one child and drops the child when none stored
// anything.
template <class Apply>
void SetChildSettings(HObject* entry, const char* childName, Apply apply)
{
    // Read before apply runs, because apply may make the child. A child made by apply holds a
    // stored value, so only one that existed before can be left without any. With "Font" holding
    // just "Size" 3, SetViewFont(entry, 0, "") removes the size, changed stays false and "Font"
    // goes. The whole child is removed, along with any property these setters don't handle.
    const bool existed = entry->GetObject(childName) != nullptr;
    bool changed = false;
    apply(changed);
    if (existed && !changed)
        entry->RemoveObject(childName);
}

} // namespace

HTarget* GetNamedFormat(HObject* view, const char* name)
{
    // The name "CTime" gives the child "FormatCTime"; a null name gives plain "Format".
    const std::string childName = std::string("Format") + (name ? name : "");
    return dynamic_cast<HTarget*>(MakeChild(view, childName.c_str()));
}

HTarget* FindNamedFormat(HObject* view, const char* name)
{
    const std::string childName = std::string("Format") + (name ? name : "");
    // Unlike GetNamedFormat this accepts a null view and makes nothing, so it suits reading.
    return view ? dynamic_cast<HTarget*>(view->GetObject(childName.c_str())) : nullptr;
}

void SetOrRemoveChildProperty(HObject* entry, HObject* child, const char* childName, const char* name,
                              const char* text, bool& changed)
{
    HObject* holder = Holder(entry, child, childName);
    if (text && *text) {
        // The holder can be null only when a child name was given, so childName is not null here.
        if (!holder)
            holder = MakeChild(entry, childName);
        holder->SetProperty(name, text);
        // The flag is set but never cleared, so one flag can gather the results of several setters
        // in a row.
        changed = true;
        return;
    }
    // A holder without a stored text is left alone, and a missing child is not made just to remove
    // something from it.
    if (holder && *TextOf(holder, name))
        holder->RemoveProperty(name);
}

void SetOrRemoveChildIntProperty(HObject* entry, HObject* child, const char* childName, const char* name,
                                 int32_t value, bool& changed, int32_t defaultValue)
{
    HObject* holder = Holder(entry, child, childName);
    if (value != defaultValue) {
        if (!holder)
            holder = MakeChild(entry, childName);
        holder->SetProperty(name, static_cast<int>(value));
        changed = true;
        return;
    }
    // Tag 0 means no value is stored. A stored value that already reads as the default is left in
    // place by this function.
    if (holder && holder->GetProperty(name)->GetTag() != 0 && IntOf(holder, name) != defaultValue)
        holder->RemoveProperty(name);
}

void SetCellFormat(HObject* entry, int32_t width, const char* bgColor, const char* align, const char* vAlign,
                   int32_t noWrap, int32_t chop)
{
    // The six settings share one flag, so a single stored one keeps the child: width 120 with
    // everything else empty or 0 leaves a "Cell" holding just "Width".
    SetChildSettings(entry, "Cell", [&](bool& changed) {
        SetOrRemoveChildIntProperty(entry, nullptr, "Cell", "Width", width, changed, 0);
        SetOrRemoveChildProperty(entry, nullptr, "Cell", "BgColor", bgColor, changed);
        SetOrRemoveChildProperty(entry, nullptr, "Cell", "Align", align, changed);
        SetOrRemoveChildProperty(entry, nullptr, "Cell", "VAlign", vAlign, changed);
        SetOrRemoveChildIntProperty(entry, nullptr, "Cell", "NoWrap", noWrap, changed, 0);
        SetOrRemoveChildIntProperty(entry, nullptr, "Cell", "Chop", chop, changed, 0);
    });
}

void SetViewFont(HObject* entry, int32_t size, const char* color)
{
    SetChildSettings(entry, "Font", [&](bool& changed) {
        SetOrRemoveChildIntProperty(entry, nullptr, "Font", "Size", size, changed, 0);
        SetOrRemoveChildProperty(entry, nullptr, "Font", "Color", color, changed);
    });
}

void SetViewStyle(HObject* entry, int32_t bold, int32_t italic, int32_t underline)
{
    SetChildSettings(entry, "Style", [&](bool& changed) {
        SetOrRemoveChildIntProperty(entry, nullptr, "Style", "Bold", bold, changed, 0);
        SetOrRemoveChildIntProperty(entry, nullptr, "Style", "Italic", italic, changed, 0);
        SetOrRemoveChildIntProperty(entry, nullptr, "Style", "Underline", underline, changed, 0);
    });
}

void SetFieldNameFormat(HObject* entry, const char* bgColor, int32_t size, const char* color, int32_t noWrap)
{
    // The child is made at once and three settings are written even when "" or 0, so after this
    // call the entry has a "FieldName" whatever was passed.
    HObject* name = MakeChild(entry, "FieldName");
    name->SetProperty("BgColor", bgColor ? bgColor : "");
    name->SetProperty("Size", static_cast<int>(size));
    name->SetProperty("Color", color ? color : "");
    if (noWrap)
        name->SetProperty("NoWrap", GetTrueValue());
    else
        name->RemoveProperty("NoWrap");
}

void SetThumbnailFormat(HObject* entry, int32_t thumbnail, int32_t width, int32_t height)
{
    HObject* child = MakeChild(entry, "Thumbnail");
    child->SetProperty("Thumbnail", static_cast<int>(thumbnail));
    for (const auto& [name, value] : {std::pair{"Width", width}, std::pair{"Height", height}}) {
        // Zero and negative sizes count as not given. Width 80 and height 0 store "Width" as the
        // text "80" and remove "Height".
        if (value < 1) {
            child->RemoveProperty(name);
            continue;
        }
        // Large enough for every value that gets here: the largest, 2147483647, takes ten digits
        // and the terminator.
        char text[16];
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
        child->SetProperty(name, text);
    }
}

void CopyCellFormat(HObject* target, HObject* source)
{
    // The right is checked on the target, the entry that changes, and before the first write.
    RequireDesignRightOf(target);
    // A child missing in the source leaves the target's own child untouched. One that exists
    // replaces the target's settings completely, because its missing properties read as "" or 0
    // and are removed.
    if (HObject* cell = source->GetObject("Cell"))
        SetCellFormat(target, IntOf(cell, "Width"), TextOf(cell, "BgColor"), TextOf(cell, "Align"),
                      TextOf(cell, "VAlign"), IntOf(cell, "NoWrap"), IntOf(cell, "Chop"));
    if (HObject* font = source->GetObject("Font"))
        SetViewFont(target, IntOf(font, "Size"), TextOf(font, "Color"));
    if (HObject* style = source->GetObject("Style"))
        SetViewStyle(target, IntOf(style, "Bold"), IntOf(style, "Italic"), IntOf(style, "Underline"));
    if (HObject* name = source->GetObject("FieldName"))
        SetFieldNameFormat(target, TextOf(name, "BgColor"), IntOf(name, "Size"), TextOf(name, "Color"),
                           IntOf(name, "NoWrap"));
    if (HObject* thumbnail = source->GetObject("Thumbnail"))
        SetThumbnailFormat(target, IntOf(thumbnail, "Thumbnail"), IntOf(thumbnail, "Width"),
                           IntOf(thumbnail, "Height"));
    // Copied as the value it is, without passing through text or a number and without the test for
    // a default.
    target->SetProperty("EnableRichText", *source->GetProperty("EnableRichText"));
    bool changed = false;
    // With no child and no child name the setting goes on the entry itself; a source without
    // "Type" removes the target's.
    SetOrRemoveChildProperty(target, nullptr, nullptr, "Type", TextOf(source, "Type"), changed);
    SetOrRemoveChildIntProperty(target, nullptr, nullptr, "Inline", IntOf(source, "Inline"), changed, 0);
    // The target's own conditions stay in front, and copying the same source again appends its
    // conditions again.
    if (HDBConditionFormats* conditions = FindChildOfClass<HDBConditionFormats>(source, "Conditions"))
        conditions->AppendCopiesTo(*GetOrCreateListChild<HDBConditionFormats>(target, "Conditions"));
}
