// The cells of the record list columns and their script methods.
#include "QVObject/db/viewers/HDBRecordTagViewer.h"

#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/viewers/HDBRecordValueViewer.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HArgs.h"
#include "script/HtmlOutput.h"
#include "script/ScriptObjectSupport.h"
#include "script/ScriptOutput.h"

// Names are tried in turn by IsMethod, and an unknown one answers NoResult. View and ViewValue
// write straight to the page output, so their result carries nothing; HitConditionFormat, FieldID
// and SetOpt answer through their result.
const HValue* HDBRecordTagViewer::Call(const char* method, HArgs& args)
{
    if (IsMethod(method, "View")) {
        // Set on each View, even before the record is checked, so a class given for one cell does
        // not stay on for the next.
        m_extraClass = args.GetCount() >= 4 ? ArgumentText(args, 3).GetText() : "";
        HObject* record = Argument(args, 0).GetObject();
        if (!record)
            return NoResult();
        // With fewer than three arguments the viewer keeps the plain setting of an earlier call.
        // Given 1 it turns on; a 0 or 2 turns it off.
        if (args.GetCount() >= 3)
            m_viewer->SetPlain(Argument(args, 2).GetInt() == 1 ? 1 : 0);
        const HValue& mode = Argument(args, 1);
        if (!mode.IsEmpty() && mode.GetInt() != 0)
            WriteCellText(record);
        else
            WriteCell(record);
        return NoResult();
    }
    if (IsMethod(method, "HitConditionFormat")) {
        HObject* record = Argument(args, 0).GetObject();
        return record ? HitConditionFormat(record) : NoResult();
    }
    if (IsMethod(method, "FieldID"))
        return GetFieldID();
    if (IsMethod(method, "ViewValue")) {
        // Writes the bare value: no td, no CSS class, no relation links.
        if (HObject* record = Argument(args, 0).GetObject())
            m_viewer->Write(record);
        return NoResult();
    }
    if (IsMethod(method, "SetOpt"))
        return m_viewer->SetOption(args);
    return NoResult();
}

void HDBRecordTagViewer::WriteCell(HObject* record)
{
    WriteCellStart(record, true);
    m_viewer->Write(record);
    WriteAfterValue(record);
    WriteCellEnd();
    WriteOutput("\n");
}

// Differs from WriteCell in three ways: the viewer's text form, no extra class, and no
// WriteAfterValue.
void HDBRecordTagViewer::WriteCellText(HObject* record)
{
    WriteCellStart(record, false);
    m_viewer->WriteText(record);
    WriteCellEnd();
    WriteOutput("\n");
}

const HValue* HDBRecordTagViewer::HitConditionFormat(HObject* record)
{
    return &GetScriptResult().SetObject(FindConditionFormat(record));
}

void HDBRecordTagViewer::WriteCellStart(HObject* record, bool withExtraClass)
{
    std::string cssClass = GetCSSClass(record);
    if (withExtraClass && !m_extraClass.empty())
        cssClass += " " + m_extraClass;
    PutTagStart("td");
    PutAttribute("class", cssClass.c_str());
    PutAttribute("id", GetCSSID(record));
    if (IsNoWrap())
        WriteOutput(" nowrap");
    PutTagEnd();
    if (IsTeleType())
        WriteOutput("<tt>");
}

void HDBRecordTagViewer::WriteCellEnd()
{
    // Must test the same condition as WriteCellStart, or the tt tags would not pair up.
    if (IsTeleType())
        WriteOutput("</tt>");
    PutEndTag("td");
}

