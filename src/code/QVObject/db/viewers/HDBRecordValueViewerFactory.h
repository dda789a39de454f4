// HDBRecordValueViewerFactory: makes the value viewer of a field (by its
// type) or of a piece of record information, wires it to a value getter
// and keeps it for the life of the process, so a viewer a cell writer holds
// stays valid. A field the user may not read, and a lookup whose target is
// gone or unreadable, get the empty viewer. Preview viewers read their
// values straight from the object handed to Write.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "QVObject/db/values/DBValueGetterFactory.h"

class HDBField;
class HDBRecordValueViewer;
class HDBView;

// Getters that take the object they are given as the record and the field
// they were made for as the field.
class HDBPreviewFieldValueGetter : public HDBFieldValueGetter {
public:
    explicit HDBPreviewFieldValueGetter(HDBField* field) : HDBFieldValueGetter(field), m_field(field) {}
    HObject* GetRecord(HObject* record) override { return record; }
    HDBField* GetField() override { return m_field; }

private:
    HDBField* m_field;
};

class HDBPreviewURLValueGetter : public HDBURLValueGetter {
public:
    explicit HDBPreviewURLValueGetter(HDBField* field) : HDBURLValueGetter(field), m_field(field) {}
    HObject* GetRecord(HObject* record) override { return record; }
    HDBField* GetField() override { return m_field; }

private:
    HDBField* m_field;
};

class HDBPreviewCalculateValueGetter : public HDBCalculateValueGetter {
public:
    explicit HDBPreviewCalculateValueGetter(HDBField* field) : HDBCalculateValueGetter(field), m_field(field) {}
    HObject* GetRecord(HObject* record) override { return record; }
    HDBField* GetField() override { return m_field; }

private:
    HDBField* m_field;
};

class HDBPreviewValueGetterFactory : public HDBValueGetterFactory {
public:
    HDBFieldValueGetter* CreateFieldGetter(HDBField* field) override;
    HDBURLValueGetter* CreateURLGetter(HDBField* field) override;
    HDBFieldValueGetter* CreateCalculateGetter(HDBField* field) override;
};

HDBPreviewValueGetterFactory& GetDBPreviewValueGetterFactory();

class HDBRecordValueViewerFactory {
public:
    // The field's viewer; a lookup field shows its looked-up field's type
    // (the empty viewer when that is missing or unreadable). Readability
    // of other fields is the caller's. HServerException 101 for a type
    // without viewer; HToolsException 2 when one cannot be made.
    HDBRecordValueViewer* Create(HDBField* field, HDBView* view, int preview);
    // The empty viewer when the user may not read the field; no lookup
    // resolution.
    HDBRecordValueViewer* CreateChecked(HDBField* field, HDBField* unused, HDBView* view, int preview);
    HDBRecordValueViewer* CreateByType(int32_t type, HDBField* field, HDBField* settings, HDBView* view,
                                       int preview);
    // Kinds 1 record number, 2 creation and 4 modification time, 3 creator
    // and 5 modifier; HServerException 101 for another kind.
    HDBRecordValueViewer* CreateForRecordInfo(uint32_t kind, HDBView* view);
    // The key column of a calendar view, from its "DateFID".
    HDBRecordValueViewer* CreateCalendarKey(HDBView* view);
    // The shared viewer that writes "<br>".
    HDBRecordValueViewer* CreateEmpty();

    // Keeps a viewer made elsewhere (the file, image and application
    // viewers); HToolsException 2 when it cannot be kept.
    template <class Viewer, class... Arguments>
    Viewer* Make(Arguments&&... arguments);

private:
    HDBRecordValueViewer* CreateTimeCalcInner(int32_t resultType, HDBFieldValueGetter* getter, HDBField* settings);
    HDBRecordValueViewer* Keep(std::unique_ptr<HDBRecordValueViewer> viewer);

    std::vector<std::unique_ptr<HDBRecordValueViewer>> m_made;
};

HDBRecordValueViewerFactory& GetDBRecordValueViewerFactory();

// The field a lookup field shows: "RFID" of the relation's "RDID"
// database; null when either is missing.
HDBField* FindLookedUpField(HDBField* field);

[[noreturn]] void ThrowViewerNotMade();

template <class Viewer, class... Arguments>
Viewer* HDBRecordValueViewerFactory::Make(Arguments&&... arguments)
{
    try {
        return static_cast<Viewer*>(Keep(std::make_unique<Viewer>(std::forward<Arguments>(arguments)...)));
    } catch (const std::bad_alloc&) {
        ThrowViewerNotMade();
    }
}
