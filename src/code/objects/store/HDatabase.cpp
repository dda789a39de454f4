// The store bookkeeping that every store kind shares (see HDatabase.h).
#include "objects/store/HDatabase.h"

#include "TXTools/files/FileOperations.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/model/HPersist.h"

bool HDatabase::Exists(const char* path)
{
    return path && FileExists(path);
}

bool HDatabase::HasChanges()
{
    return m_modified.GetCount() > 0 || m_removed.GetSize() > 0;
}

HPersist* HDatabase::CreateObject(const char* className)
{
    HPersist* object = CreateRegisteredObject(className, this);
    if (!object)
        return nullptr;
    try {
        object->SetListPosition(m_newObjects.AddTail(object));
    } catch (...) {
        delete object;
        throw;
    }
    return object;
}

void HDatabase::CreateRoot()
{
    m_root = CreateObject("Object");
    if (m_root)
        m_root->Attach();
}

HObject* HDatabase::GetObject(const char* name)
{
    return m_root ? m_root->GetObject(name) : nullptr;
}

int HDatabase::SetObject(const char* name, HObject* object)
{
    return m_root ? m_root->SetObject(name, object) : 0;
}

int HDatabase::RemoveObject(const char* name)
{
    return m_root ? m_root->RemoveObject(name) : 0;
}

bool HDatabase::CommitAndReload(int flag)
{
    if (!Commit(flag))
        return false;
    Reset();
    m_root = LoadRoot();
    return m_root != nullptr;
}

void HDatabase::Reset()
{
    NoteChange();
    m_removed.SetSize(0);
    for (HPtrList::Node* node = m_newObjects.GetHeadPosition(); node; node = node->pNext)
        delete static_cast<HPersist*>(node->item);
    m_newObjects.RemoveAll();
    for (HPtrList::Node* node = m_modified.GetHeadPosition(); node; node = node->pNext)
        static_cast<HPersist*>(node->item)->ClearModified();
    m_modified.RemoveAll();
    UnloadAll();
    m_root = nullptr;
}

void HDatabase::QueueAttached(HPersist* object)
{
    HPtrList::Node* position = object->GetListPosition();
    object->SetListPosition(position ? m_modified.MoveToTail(m_newObjects, position) : m_modified.AddTail(object));
}
