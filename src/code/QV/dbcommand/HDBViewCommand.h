// HDBViewCommand: the command object "View", through which the database
// pages choose the view a record list shows and edit views: their columns,
// cell formats and access, their condition formats, and their calendar and
// category settings. The view logic checks the design right of every
// change; the command adds the form-key check.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBViewCommand : public HCommandBase {
public:
    ~HDBViewCommand() override = default;
    const HValue* Call(const char* method, HArgs& args) override;

    // (view id or "all", script id): the view to show, or "all".
    const HValue* CheckViewID(HArgs& args);
    const HValue* IsUsableView(HArgs& args);
    // (view id or "all", column): null for older browsers.
    const HValue* IsNoWrapFieldName(HArgs& args);
    // The record list's style rules of one column, written to the page.
    const HValue* RecordListCSS(HArgs& args);
    const HValue* RecordListCondCSS(HArgs& args);
    const HValue* RecordListPrintCSS(HArgs& args);
    const HValue* RecordListPrintCondCSS(HArgs& args);
    const HValue* CategoryFieldCSS(HArgs& args);
    const HValue* CategoryFieldPrintCSS(HArgs& args);
    const HValue* Add(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* Copy(HArgs& args);
    const HValue* SetName(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* Format(HArgs& args);
    const HValue* SetAllView(HArgs& args);
    const HValue* SetAccess(HArgs& args);
    const HValue* AddField(HArgs& args);
    const HValue* RemoveField(HArgs& args);
    const HValue* AddCondFormat(HArgs& args);
    const HValue* ModifyCondFormat(HArgs& args);
    const HValue* DeleteCondFormat(HArgs& args);
    const HValue* CopyCondFormat(HArgs& args);
    const HValue* SetFormatsFlag(HArgs& args);
    const HValue* SetFormats(HArgs& args);
    const HValue* GetStartDate(HArgs& args);
    const HValue* GetCalendarRecordIDArray(HArgs& args);
    const HValue* GetCalendarListRecordIDArray(HArgs& args);
    const HValue* SetCalendarView(HArgs& args);
    const HValue* SetCategoryView(HArgs& args);
    const HValue* IsEnableCategoryField(HArgs& args);
    const HValue* ExistEnableCategoryField(HArgs& args);
    // The declarations of one part of a cell, for a style attribute.
    const HValue* InlineStyle(HArgs& args);
    const HValue* RowCondFormatCSS(HArgs& args);
    const HValue* RowCondFormatPrintCSS(HArgs& args);
    const HValue* AddRowCondFormat(HArgs& args);
    const HValue* ModifyRowCondFormat(HArgs& args);
    const HValue* CopyRowCondFormat(HArgs& args);
    // (database id, view id, row format id).
    const HValue* DeleteRowCondFormat(HArgs& args);
    // (database id, view id, record): the class of the first row format the
    // record meets, or the empty text.
    const HValue* GetHitRowCondClass(HArgs& args);
};
