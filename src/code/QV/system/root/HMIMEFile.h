// HMIMEFile: the content type of a file name as script properties, the root
// object "MIME". A template assigns "FileName" and reads "Type", "MainType",
// "SubType" or "Ext"; the shell's own code calls SetFileName and reads the
// fields directly. The last name's type stays until the next assignment.
#pragma once

#include "TXTools/strings/HBasicString.h"
#include "objects/model/HObject.h"

class HMimeTypeTable;

class HMIMEFile : public HObject {
public:
    // Types come from table (not owned; it outlives the object).
    explicit HMIMEFile(const HMimeTypeTable& table) : m_table(table) {}
    ~HMIMEFile() override = default;

    void Clear();
    // An empty name leaves the object invalid; a name without a known
    // extension is "application/octet-stream" with an empty extension.
    void SetFileName(const char* name);
    bool IsValid() const;

    const HBasicString<>& GetMainType() const { return m_mainType; }
    const HBasicString<>& GetSubType() const { return m_subType; }
    const HBasicString<>& GetExtension() const { return m_extension; }

    // Read properties answer the shared script result, or the shared empty
    // value when the object is invalid or the name unknown.
    const HValue* GetProperty(const char* name) override;
    // Only "FileName" is written, with the value's text form.
    int SetProperty(const char* name, const HValue& value) override;
    using HObject::SetProperty;

private:
    void SetOctetStream();

    const HMimeTypeTable& m_table;
    HBasicString<> m_mainType;
    HBasicString<> m_subType;
    HBasicString<> m_extension;
    int32_t m_set = 0;
};
