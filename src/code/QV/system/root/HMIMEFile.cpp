// The MIME file object (see HMIMEFile.h). Only the last "." of the whole
// name counts, even inside a folder part, and an extension the table does
// not know is dropped rather than kept beside the generic type.
#include "QV/system/root/HMIMEFile.h"

#include <cstring>

#include "QV/server/HMimeTypeTable.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "script/ScriptObjectSupport.h"

void HMIMEFile::Clear()
{
    m_set = 0;
    m_mainType.Empty();
    m_subType.Empty();
    m_extension.Empty();
}

void HMIMEFile::SetOctetStream()
{
    m_mainType = "application";
    m_subType = "octet-stream";
    m_extension.Empty();
}

void HMIMEFile::SetFileName(const char* name)
{
    Clear();
    if (!name || !name[0])
        return;
    m_set = 1;
    const char* dot = std::strrchr(name, '.');
    if (!dot || !dot[1]) {
        SetOctetStream();
        return;
    }
    m_extension = dot + 1;
    if (!m_table.GetMimeTypeByExtension(m_extension.GetText(), m_mainType, m_subType))
        SetOctetStream();
}

bool HMIMEFile::IsValid() const
{
    return !m_mainType.IsEmpty() && !m_subType.IsEmpty() && m_set == 1;
}

const HValue* HMIMEFile::GetProperty(const char* name)
{
    if (!IsValid())
        return NoResult();
    if (StrICmp(name, "Type") == 0) {
        HBasicString<> type;
        type.Format("%s/%s", m_mainType.GetText(), m_subType.GetText());
        return ResultText(type);
    }
    if (StrICmp(name, "MainType") == 0)
        return ResultText(m_mainType);
    if (StrICmp(name, "SubType") == 0)
        return ResultText(m_subType);
    if (StrICmp(name, "Ext") == 0)
        return ResultText(m_extension);
    return NoResult();
}

int HMIMEFile::SetProperty(const char* name, const HValue& value)
{
    if (StrICmp(name, "FileName") != 0)
        return 0;
    HBasicString<> text(value.GetTag() == HValue::kEmpty ? "" : value.GetString());
    SetFileName(text.GetText());
    return 1;
}
