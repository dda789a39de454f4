// The names that tie the message code to its stores: the stored class of a
// message, the name shared by the distributed store's folder, file prefix
// and root object, and the database type of its messages.
#pragma once

class HDistDatabaseManager;

inline constexpr const char* kMessageClassName = "Message";
inline constexpr const char* kMessageStoreName = "Message";
inline constexpr const char* kMessageCatalogueName = "MessageMgr";
inline constexpr const char* kDistributedType = "Distributed";

// Names the manager's catalogue "MessageMgr" in the folder "Message" and its
// numbered files message/message<N> with the root object "Message".
void ConfigureMessageStoreManager(HDistDatabaseManager& manager);
