// HDBRecordCommand: the command object "Record", which serves the record
// pages of a database: the row sets of record lists, adding, editing and
// deleting records from the submitted form through the form's record
// editor (QVObject/db/editors), the records' edit locks, count buttons,
// the user's access times, record files, and small formatting services for
// record values. The editors and the record itself check the rights; what
// reads a record here needs the database's read right and the record's.
#pragma once

#include <string>

#include "QV/command/HCommandBase.h"

class HDBRecordCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* GetRowSet(HArgs& args);
    // True when the record meets the search, else null.
    const HValue* MatchCondition(HArgs& args);
    // The process's column collections of a record list, rebuilt by each
    // call for the database "DID": of its fields or of one of its views.
    const HValue* GetRecordTagViewers(HArgs& args);
    const HValue* GetRecordViewers(HArgs& args);
    // A new tag viewer of one field, kept until the process ends.
    const HValue* GetRecordTagViewer(HArgs& args);
    // The style class the view's tag viewer of the field gives the record's
    // cell; empty when the field, view or record is missing.
    const HValue* GetCellClass(HArgs& args);
    const HValue* Add(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* Lock(HArgs& args);
    const HValue* Unlock(HArgs& args);
    // Writes a spacer of hyphens (at most 1000) for a column heading.
    const HValue* HeaderWidth(HArgs& args);
    const HValue* ExistFile(HArgs& args);
    const HValue* GetFileNameExt(HArgs& args);
    // Who created a record decides his creator's rights on it: the
    // database's designer changes it, from a posted form.
    const HValue* ModifyCreator(HArgs& args);
    // The bulk changes need a posted form of this site.
    const HValue* DeleteAll(HArgs& args);
    const HValue* Replace(HArgs& args);
    const HValue* ReLookup(HArgs& args);
    // The draft record that refills the entry form, with the values of the
    // related record of a lookup (arg 0 the relation, arg 1 a related
    // record number) copied into its lookup fields.
    const HValue* MakeDraft(HArgs& args);
    // The first readable related record of the form's key input.
    const HValue* SearchRelationRecord(HArgs& args);
    // The replace form's input for the field's type; the type's error when
    // it does not do.
    const HValue* CheckReplaceValue(HArgs& args);
    const HValue* MakeReplaceString(HArgs& args);
    // The logged-in user's index of the records he created, by kind.
    const HValue* GetCreatorIndex(HArgs& args);
    const HValue* ForcedUnlock(HArgs& args);
    const HValue* UpdateAccessTime(HArgs& args);
    const HValue* Toggle(HArgs& args);
    const HValue* ModifyPartial(HArgs& args);
    const HValue* GetImageTitle(HArgs& args);
    const HValue* GetCurTimeCalcValue(HArgs& args);
    const HValue* GetTimeSpanValue(HArgs& args);
    const HValue* GetDateSpanValue(HArgs& args);
    const HValue* GetRoundTimeSpanSeconds(HArgs& args);
};

// The text after a file name's last ".", with the dot; false when the
// name has none.
bool FileNameExtension(const std::string& name, std::string& out);
// The title of an image path or URL: the part after the last "/" when
// something follows it, cut before the first "?" unless that begins it.
std::string ImageTitle(const std::string& path);
