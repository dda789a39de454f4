// The personal-folder double of the message tests (see MessageFolderDouble.h).
#include "MessageFolderDouble.h"

#include <gtest/gtest.h>

#include <string>

#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The hook lambdas capture nothing and reach the bound double through this pointer. So one double
// is bound at a time, and it has to outlive its binding.
FolderDouble* g_folders = nullptr;

} // namespace

void FolderDouble::Bind()
{
    g_folders = this;
    map = GetChildObject(GetMessageStore(true), "TestElements", IFACE_MAP, "TimeStampMap");
    MessageHooks& hooks = GetMessageHooks();
    hooks.getElementMap = [] { return g_folders->map; };
    hooks.findElement = [](uint32_t id) {
        auto found = g_folders->elements.find(id);
        return found != g_folders->elements.end() ? found->second : nullptr;
    };
    hooks.getElementFolder = [](HObject* element) {
        const std::string folder = element->GetProperty("TestFolder")->GetText();
        // Any other name, such as "", gives nullptr, which stands for an element that lies in no
        // folder.
        return folder == "Trash" ? &g_folders->trash : folder == "Inbox" ? &g_folders->inbox : nullptr;
    };
    hooks.isTrashFolder = [](HObject* folder) { return folder == &g_folders->trash; };
    hooks.markElementRead = [](HObject* element) {
        element->SetProperty("Read", 1);
        return true;
    };
}

void FolderDouble::Unbind()
{
    // A fresh object also clears the hooks a test has set itself, not only the five of Bind.
    GetMessageHooks() = MessageHooks();
    g_folders = nullptr;
}

uint32_t FolderDouble::File(HObject* message, bool sent, const char* folder, int32_t dbid)
{
    HPersist* element = CreateObjectByClassName("Object", map);
    // The message's own creation time is the key, so the copy is found under the same time as the
    // message it stands for.
    EXPECT_EQ(InterfaceOf<HMap>(map)->Add(*message->GetProperty("CTime"), element), 1);
    element->SetProperty("ElementType", "Message");
    element->SetProperty("EID", message->GetID());
    element->SetProperty("Sent", sent ? 1 : 0);
    element->SetProperty("TestFolder", folder);
    // With 0 both properties stay unset, which is how an element of the ordinary store looks here.
    if (dbid != 0) {
        element->SetProperty("DatabaseType", "Distributed");
        element->SetProperty("DBID", dbid);
    }
    elements[element->GetID()] = element;
    return element->GetID();
}
