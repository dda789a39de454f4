// The page error list (see HQVErrorList.h).
#include "QV/system/root/HQVErrorList.h"

#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"

void* HQVErrorList::GetInterface(int kind)
{
    // The cast matters: the HCollection part lies at its own offset within the object, and a void
    // pointer carries no type to correct that later.
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
}

void HQVErrorList::RemoveAll()
{
    m_items.DeleteAll();
    // The position would otherwise still refer to a deleted entry; null makes HasNext answer
    // false.
    m_position = nullptr;
}

HIterator* HQVErrorList::GetIterator()
{
    // The list has this one read position, so starting a second walk inside a first sends both
    // back to the first entry.
    m_position = m_items.GetHeadPosition();
    return this;
}

HObject* HQVErrorList::GetNext()
{
    if (!m_position)
        HTHROW(HInvalidArgumentException);
    return static_cast<HQVErrorItem*>(m_items.GetNext(m_position));
}

void HQVErrorList::AddEntry(int32_t line, int32_t code, const char* label)
{
    HQVErrorItem* item = m_items.AddNew();
    item->SetProperty("Line", HValue().SetInt(line));
    item->SetProperty("Code", HValue().SetInt(code));
    if (label && *label)
        item->SetProperty("Label", HValue().SetString(label));
}

// Entries are added to those already in the list, while the counts replace those of the import
// before.
void HQVErrorList::SetImportReport(const HCsvImportReport& report, bool complete)
{
    for (const HCsvRowFailure& failure : report.failures)
        AddEntry(failure.row, failure.code, failure.label.c_str());
    // The order must match the names in m_import, as values are paired by index. With 8 rows
    // taken, "Committed" is 8 when complete and 0 otherwise.
    const int32_t values[] = {report.rows,      report.taken, static_cast<int32_t>(report.failures.size()),
                              complete ? report.taken : 0, report.lastLine, complete ? 1 : 0};
    for (size_t i = 0; i < std::size(m_import); ++i)
        m_import[i].value = values[i];
    m_hasImport = true;
}

const HValue* HQVErrorList::GetProperty(const char* name)
{
    if (m_hasImport) {
        for (const ImportCounts& count : m_import) {
            if (StrICmp(name, count.name) == 0)
                return &m_result.SetInt(count.value);
        }
    }
    return &HValue::GetNullValue();
}
