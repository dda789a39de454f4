// The viewers of File, Image and CountButton values, which write more than
// a formatted value: one link or inline image per attached file, an image
// with its link or lightbox, and the count of a record's button with the
// button itself. A stored image address is shown as an image only for the
// schemes http and https.
#pragma once

#include <cstdint>

#include "QVObject/db/viewers/HDBRecordValueViewer.h"
#include "TXTools/strings/HBasicString.h"

class HDBField;

// The thumbnail size of a file or image field: the settings field's child
// "Thumbnail" ("Width", "Height", on when both are set), overridden by the
// view's format entry when its "Thumbnail" child is switched on.
struct HDBThumbnail {
    bool on = false;
    long width = 0;
    long height = 0;
};
HDBThumbnail ReadThumbnail(HObject* settings, HObject* entry);

class HDBFileValueViewer : public HDBRecordValueViewer {
public:
    // settings: the looked-up field of a lookup field, else the field.
    HDBFileValueViewer(HDBValueGetter* getter, HDBField* settings, HDBField* field, HObject* entry);
    void Write(HObject* record) override;
    // The value's text in the page's output mode.
    void WriteText(HObject* record) override;
    // "RServer", address: file links lead to that address.
    const HValue* SetOption(HArgs& args) override;

private:
    int32_t m_inline;
    uint32_t m_did;
    uint32_t m_fid;
    uint32_t m_lookupFid = 0;
    HDBThumbnail m_thumbnail;
    HObject* m_lookupInner = nullptr;
    HObject* m_lookupRelation = nullptr;
    HBasicString<> m_server;
};

class HDBImageValueViewer : public HDBRecordValueViewer {
public:
    HDBImageValueViewer(HDBValueGetter* getter, HDBField* settings, HDBField* field, HObject* entry);
    void Write(HObject* record) override;

private:
    HDBThumbnail m_thumbnail;
    uint32_t m_fid;
};

// The lightbox title of an image address: after the last "/", cut before a
// "?" that is not its first character.
HBasicString<> ImageFileNameOf(const char* address);
bool IsViewableImageURL(const char* url);

class HDBCountButtonValueViewer : public HDBRecordValueViewer {
public:
    HDBCountButtonValueViewer(HDBValueGetter* getter, HDBField* field);
    void Write(HObject* record) override;

private:
    void WriteButton(HObject* record, uint32_t count);

    uint32_t m_did;
    uint32_t m_fid;
    HDBField* m_field;
    bool m_categoryView = false;
};
