// HVCard: one business card as eighteen named text fields for the page
// scripts. It reads a vCard received as a mail part (Shift_JIS, or UTF-8
// when the part says so; values decoded as their lines say) and writes the
// sender's card as vCard 2.1 in Shift_JIS with quoted-printable values.
#pragma once

#include <string>
#include <vector>

#include "QVObject/mailformat/VObjectLines.h"
#include "TXTools/strings/HBasicString.h"
#include "objects/model/HObject.h"

class HMailPart;

class HVCard : public HObject {
public:
    enum Field {
        kLastName, kFirstName, kLastYomi, kFirstYomi, kPersonalMail, kPersonalURL, kCompanyName, kCompanyYomi,
        kPostName1, kPostName2, kCompanyAddress, kCompanyMail, kCompanyURL, kCompanyTel, kCompanyFax,
        kCompanyMemo, kCompanyZip, kTitle, kFieldCount
    };

    // A card read from its part's body at once.
    explicit HVCard(HMailPart* owner);
    // An empty card; an owner may be set later.
    HVCard() = default;

    const HValue* GetProperty(const char* name) override;
    int SetProperty(const char* name, const HValue& value) override;
    using HObject::SetProperty;

    void SetOwner(HMailPart* owner) { m_owner = owner; }
    // Reads the owner's card once; a failed read may be tried again.
    bool Load();
    bool Parse();
    // Reads a card from a part body (transfer encoding already undone) and
    // the part's Content-Transfer-Encoding and Content-Type values.
    bool ParseBody(const char* body, size_t length, const char* transferEncoding, const char* contentType);
    // out becomes the card text; 1.
    int Write(HBasicString<0, char>& out) const;

    const HBasicString<>& GetField(Field field) const { return m_fields[field]; }
    void SetField(Field field, const char* text) { m_fields[field] = text; }

    // The index-th piece of text between separators; false (out unchanged)
    // for an empty text.
    static bool GetComponent(int index, const char* text, HBasicString<>& out, char separator);

private:
    struct Line {
        std::string name;  // normalised, with its colon
        HBasicString<> value;
        std::string raw;
    };

    void MapFields();
    bool Matches(const Line& line, const char* word) const;
    HBasicString<> Component(const Line& line, int index) const;

    HMailPart* m_owner = nullptr;
    int32_t m_loaded = 0;
    HBasicString<> m_fields[kFieldCount];
    std::vector<Line> m_lines;
    HValue m_answer;
};
