// The writing half of the mail-to-record import (see HDBMailRecordWriter.h).
#include "QVObject/db/mailimport/HDBMailRecordWriter.h"

#include <string>

#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/mailimport/DBMailRecordStore.h"
#include "QVObject/db/mailimport/HDBMailData.h"
#include "QVObject/db/mailimport/HDBMailRecordConf.h"
#include "QVObject/db/mailimport/HDBMailRecordEditor.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

constexpr int kNoMemory = 2;
constexpr int kNotCommitted = 101;

HDatabase* StoreOf(HObject* object)
{
    auto* stored = InterfaceOf<HPersist>(object);
    return stored ? stored->GetStore() : nullptr;
}

// The record and its mark committed for real, before the stored file goes;
// the objects stay loaded.
void CommitNow(HDatabase* store)
{
    auto* sqlite = dynamic_cast<HSQLiteDatabase*>(store);
    if (!store || !(sqlite ? sqlite->CommitNow() : store->Commit(1)))
        HTHROW(HServerException, kNotCommitted);
}

} // namespace

HDBMailImportHooks& GetDBMailImportHooks()
{
    static HDBMailImportHooks hooks;
    return hooks;
}

HDBMailRecordWriter::HDBMailRecordWriter(uint32_t did, HDBMailRecordConf& conf) : m_did(did), m_conf(conf) {}

HDBMailRecordWriter::~HDBMailRecordWriter() = default;

HDBMailRecordEditor& HDBMailRecordWriter::Editor()
{
    if (!m_editor)
        m_editor = std::make_unique<HDBMailRecordEditor>(m_did, m_conf);
    return *m_editor;
}

int32_t HDBMailRecordWriter::WriteRecord(const char* path)
{
    std::string text;
    if (!path || !ReadFileBytes(path, text))
        HTHROW(HToolsException, kNoMemory);
    HDBMailData mail(text.data(), static_cast<uint32_t>(text.size()));
    return Editor().AddRecordFromMail(mail);
}

int32_t HDBMailRecordWriter::WriteAll()
{
    std::vector<int32_t> numbers;
    const std::string folder = MailRecordStorePath(m_did, false).GetText();
    try {
        for (const std::string& name : ListMailRecordStore(m_did)) {
            // Its record was committed; the run that wrote it stopped
            // before the file went.
            if (IsMailNameImported(m_conf, name)) {
                RemoveStoredMail(m_did, name);
                continue;
            }
            HDatabase* store = StoreOf(&m_conf);
            int32_t number = 0;
            RunInStoreSavepoint(dynamic_cast<HSQLiteDatabase*>(store), "mailrecord", [&] {
                number = WriteRecord((folder + "/" + name).c_str());
                MarkMailImported(m_conf, name, ReadStoredMailUID(m_did, name));
            });
            MailRecordImportFault("record-added");
            CommitNow(store);
            MailRecordImportFault("committed");
            numbers.push_back(number);
            RemoveStoredMail(m_did, name);
            MailRecordImportFault("removed");
        }
    } catch (...) {
        NotifyImported(numbers);
        throw;
    }
    NotifyImported(numbers);
    return static_cast<int32_t>(numbers.size());
}

void HDBMailRecordWriter::NotifyImported(const std::vector<int32_t>& numbers)
{
    if (numbers.empty())
        return;
    if (const HDBMailImportHooks& hooks = GetDBMailImportHooks(); hooks.notifyMailImported)
        hooks.notifyMailImported(m_did, numbers);
}
