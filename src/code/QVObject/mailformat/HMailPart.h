// The MIME parts of a received mail as page-script objects: HMailPart (one
// part, with its kind, names, sizes, text, card and sub-parts), HMailParts
// (the owned parts of a mail or of a multipart part) and HMailPartTmpList (a
// list of parts that someone else owns). They are built on demand from the
// entity tree of the stored mail and live for one request.
#pragma once

#include <memory>
#include <vector>

#include "QVObject/mailformat/HMailCore.h"
#include "QVObject/mailformat/HVCard.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

class HMailPart;

// The list operations both part lists share.
class HMailPartList : public HObject, public HCollection, public HIterator {
public:
    void* GetInterface(int kind) override;
    int32_t GetCount() override { return static_cast<int32_t>(m_items.size()); }
    int IsEmpty() override { return GetCount() <= 0; }
    HIterator* GetIterator() override;
    int HasNext() override { return m_cursor < m_items.size() ? 1 : 0; }
    // Throws HInvalidArgumentException past the last part.
    HObject* GetNext() override;
    // The part at a 0-based index; null outside the list.
    HMailPart* GetAt(int32_t index);

protected:
    std::vector<HMailPart*> m_items;
    size_t m_cursor = 0;
};

class HMailParts : public HMailPartList {
public:
    ~HMailParts() override;
    // Once: one part per child of entity, numbered prefix + "." + index.
    // Throws HToolsException 2 when a part cannot be made.
    void Fill(MimeEntity* entity, HObject* owner, const char* prefix);
    bool IsFilled() const { return m_entity != nullptr; }

private:
    MimeEntity* m_entity = nullptr;
};

class HMailPartTmpList : public HMailPartList {
public:
    using HMailPartList::Add;
    void Add(HMailPart* part) { m_items.push_back(part); }
    void RemoveAll() override { m_items.clear(); m_cursor = 0; }
};

class HMailPart : public HObject, public HMailCore {
public:
    HMailPart(MimeEntity* entity, HObject* owner, const char* partNumber);

    const HValue* GetProperty(const char* name) override;
    HObject* GetObject(const char* name) override;
    const HValue* Call(const char* method, HArgs& args) override;

    HMailParts* GetParts();
    // Writes the transfer-decoded body (of the kind named by the first
    // argument, else the part's own) to the response.
    void WriteContents(HArgs& args);
    const HBasicString<>& GetPartNumber() const { return m_partNumber; }

    // What the program shell does to let go of the user's personal store
    // before a body is streamed to the response; none until it installs it.
    static void SetPersonalStoreRelease(void (*release)());

private:
    bool IsInline() const;
    // The transfer-decoded body's length, with convert after its conversion
    // to UTF-8 (the text then goes to text when given).
    uint32_t BodySize(HBasicString<>* text, bool convert);

    HMailParts m_parts;
    HObject* m_owner;
    HVCard m_card;
    HBasicString<> m_partNumber;
    HValue m_answer;
};
