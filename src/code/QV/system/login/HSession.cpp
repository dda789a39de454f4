// A session's object store (see HSession.h).
#include "QV/system/login/HSession.h"

#include "QV/system/root/HSystem.h"
#include "TXTools/files/PathNames.h"
#include "objects/model/HPersist.h"
#include "platform/FileTimes.h"

namespace {

// Ties one object store to the path it was opened under and to the id taken from that path's file
// name. Create and Open record both only once the store has succeeded, so a failed attempt leaves
// the earlier values. Closing does not clear them either, so the id can still be read afterwards.
constexpr int kReadWrite = 3;
constexpr int kUnknownClass = 502;

} // namespace

HSession::HSession() : m_store(HOdbDatabase::kSessionGrowth, HOdbDatabase::kNodeSize) {}

HSession::~HSession()
{
    Close();
}

void HSession::TakePath(const char* path)
{
    m_path = path;
    GetFileName(path, m_id);
}

bool HSession::Create(const char* path, HDatabaseException* error)
{
    if (m_store.IsOpen() || !m_store.Create(path, kReadWrite, error))
        return false;
    TakePath(path);
    return true;
}

bool HSession::Open(const char* path, HDatabaseException* error)
{
    if (!m_store.Open(path, kReadWrite, error))
        return false;
    TakePath(path);
    return true;
}

void HSession::Close()
{
    if (m_store.IsOpen())
        m_store.Close(nullptr);
}

void HSession::Save()
{
    m_store.Commit(0);
    if (m_store.IsOpen())
        SetPathTimes(m_path.GetText(), 0);
}

void HSession::CommitAndReload()
{
    if (m_store.IsOpen())
        m_store.CommitAndReload(0);
}

HPersist* HSession::CreateObject(const char* className)
{
    if (!m_store.IsOpen())
        return nullptr;
    HPersist* object = m_store.CreateObject(className);
    if (!object)
        HTHROW(HServerException, kUnknownClass);
    return object;
}

bool HSession::Owns(HObject* object)
{
    auto* stored = InterfaceOf<HPersist>(object);
    // Ownership is decided by the address of the store, so an object that is not persistent, or
    // that lives in another session's store, is not owned.
    return stored && stored->GetStore() == &m_store;
}

bool HSession::MoveFileOut(int32_t number, const char* destination)
{
    if (m_id.IsEmpty())
        return false;
    HBasicString<> source;
    GetFilePath(m_path.GetText(), number, source);
    // The move is only queued here, so true means that it was requested, not that the file has
    // already moved.
    HSystem::GetInstance().GetFileActions().QueueFileMove(source.GetText(), destination, false);
    return true;
}

void HSession::GetFilePath(const char* sessionPath, int32_t number, HBasicString<>& path)
{
    // No separator stands before "files", so the folder is a sibling of the session file: "/s/ab"
    // and 7 give "/s/abfiles/7". RemoveSessionFiles and MoveSession build the folder name the same
    // way and must change with it.
    path.Format("%sfiles/%ld", sessionPath, static_cast<long>(number));
}

HObject* HSession::GetRoot()
{
    return m_store.IsOpen() ? m_store.GetRoot() : nullptr;
}
