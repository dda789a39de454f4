// HQVDataSystemLayer: the layer of the system object that owns the
// installation's stores: the main store, the thirteen application stores and
// the message stores' manager. It decides each store's open mode, opens
// stores when the object tree reaches them, and at the end of the request
// commits them in a fixed order, and only then touches files, so that a
// failed commit leaves both stores and stored files as they were.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "QV/system/root/HDatabaseAccessGate.h"
#include "QV/system/root/HGeneralSystemLayer.h"

class HDistDatabaseManager;

class HDBDraftKey;

class HQVDataSystemLayer : public HGeneralSystemLayer {
public:
    enum StoreIndex {
        kPersonal,
        kCalendar,
        kCabinet,
        kForum,
        kMessage,
        kAddress,
        kProject,
        kWorkFlow,
        kBiz,
        kReport,
        kDB,
        kSyslog,
        kJob,
        kStoreCount
    };

    HQVDataSystemLayer();
    ~HQVDataSystemLayer() override;

    // An application store's root child of its own name ("Personal" only for
    // a logged-in user, in that user's store; "Syslog" and "Job" made when
    // missing), else the general layer's children and the main store's.
    HObject* GetObject(const char* name) override;
    int SetObject(const char* name, HObject* object) override;
    int RemoveObject(const char* name) override;
    // A new object of the class in the store of that name (case-sensitive):
    // "Quaden", one of the thirteen, or "Dummy" (never stored); null for
    // other names. HServerException 401 when the store cannot be opened.
    HPersist* CreateObject(const char* className, const char* storeName) override;
    const char* GetSessionCookieName() override { return "QVSESSID"; }

    // "Quaden", the thirteen names, "MessageMgr" (the message catalogue);
    // any case; null for other names.
    HDatabase* GetStore(const char* name) override;
    StoreEntry* FindStoreEntry(const char* name) override;
    // True when an open store holds rows the request has written but not
    // committed: a store opened now would end their transaction early.
    bool HasUncommittedWrites();
    // The request's personal store is the logged-in user's, so another
    // owner's is never opened into it: the answer is null.
    HObject* GetStoredObject(uint32_t id, const char* storeName, uint32_t ownerId) override;
    // "GetObject" with an id and "Personal" reads the logged-in user's own
    // store; "ChangeDatabaseMode" (store, "rw" or "r") sets a closed store's
    // mode ("library": the database application's); "RestoreDatabase"
    // (name, id) opens and closes a store so that an interrupted transaction
    // is rolled back; "Access" of the database application's kinds goes to
    // its gate; "ConfirmedConvertResult" (ConfirmConvertResult); other
    // names go to the layers below.
    const HValue* Call(const char* method, HArgs& args) override;
    // 0 when there is no such store or it is open already (a mode cannot
    // change then); otherwise the mode is set and 1 returned.
    int SetStoreMode(const char* name, int mode);
    // The store opened for writing from now on: a store open for reading is
    // closed first, so objects taken from it before must be fetched again.
    // 0 for no such store or one that does not close.
    int ReopenStoreForWriting(const char* name);
    // Every store but "Personal" is opened for reading only, the message
    // store's numbered files among them.
    void SetReadOnlyExceptPersonal();
    HSQLiteDatabase* GetTransactionDatabase() override;

    // Read-only system: the generic commit only. Otherwise the free-space
    // check, then every store open for writing (main, the thirteen in order,
    // the database application's, the message stores), the notification
    // queue's files, and only then the generic commit (session, file
    // actions), the message, time card and presence status files and the
    // removals queued for after the commit. A failing store raises
    // HServerException 403 (recorded for the error page); nothing after it
    // is committed or run. A store opened read-only that the page changed
    // fails the same way, before anything is committed, rather than letting
    // the change vanish unnoticed.
    void Commit() override;
    // The main store and the generic close, then the thirteen stores and the
    // message stores. When nothing was committed since the last close, what
    // the stores had written into their transactions is rolled back first.
    void Close() override;

    HDistDatabaseManager& GetMessageManager();
    // The checks of the database application's rights for this request.
    HDatabaseAccessGate& GetDatabaseAccessGate() { return m_databaseGate; }
    HDistDatabaseManager* GetMessageStoreManager() override { return &GetMessageManager(); }

    // --- Stores of the database application, one file db/<id>.dbmx each,
    // opened for the request and kept until Close.
    // The open mode of every such store (0 follow the request, 1, 2).
    void SetDatabaseOpenMode(int mode) { m_databaseMode = mode; }
    int GetDatabaseOpenMode() const { return m_databaseMode; }
    // The root child "Database" of the store of that id, opened in mode
    // (-1: the common mode) when it is not yet; null for id 0, a missing
    // file (named for the error page) or a store without that child.
    HObject* GetDatabaseObject(uint32_t dbid, int mode);
    // The id of the opened database store holding the object; 0 for none.
    uint32_t GetDatabaseID(HObject* object);
    // Closes the store of that id; 0 when it was not open. The same for the
    // store of a database template.
    int CloseDatabase(uint32_t dbid);
    int CloseTemplateDatabase(uint32_t dbid) { return CloseDatabase(dbid); }
    // A new store file with an empty root child "Database"; a file already
    // there is moved aside to "<path>-bak<process id>". False (recorded for
    // the error page, no file left) when it cannot be made.
    bool CreateDatabaseStoreFile(uint32_t dbid);
    // The store file and the database's stored files and thumbnails go once
    // the request has committed.
    void DeleteDatabaseFiles(uint32_t dbid);

    // --- Removals carried out once the request has committed (after the
    // process-wide ones of PendingDatabaseRemovals); their failures are
    // ignored. A store file goes with its SQLite companions, and with
    // withMirror with its ".mrr" mirror journal.
    void RemoveStoreFileAfterCommit(const char* path, bool withMirror);
    void RemoveFolderAfterCommit(const char* path);
    // The folder is emptied and kept.
    void EmptyFolderAfterCommit(const char* path);
    // The folder of that name below the thumbnail folder, with its
    // contents, at once (retry: up to 5 tries 100 ms apart); true when
    // there was no such folder or it is gone.
    bool RemoveThumbnail(const char* name, bool retry);

    // --- The database application's editing drafts: below the user's
    // "Personal" "Draft" (admin: the main store's "Quaden" "AdminDraft",
    // for the administrator only), the slot of the request's "SSID", the
    // key itself, then the child of "DRKey" when given; missing levels are
    // made. Null without an "SSID" of a valid key or without the parent.
    // When the key is of the current slot, the drafts of the slot whose
    // turn comes next are dropped.
    HObject* GetDraftObject(bool admin) override;
    HObject* GetDraftObjectByKey(const char* key, const char* name, bool admin) override;
    // The same object removed ("DRKey"'s child, else the key's object),
    // with the same turn of the slots; nothing is made.
    void DeleteDraftObject(bool admin);
    // When the main store's "Config" has a non-zero
    // "UnconfirmedConvertResult" and the administrator asks, the property
    // goes and the main store is committed (opened for writing first when
    // its mode is read) and closed.
    void ConfirmConvertResult();
    // The main store, open read-only, reads on from a copy in memory for
    // the rest of the request, and the logged-in user is looked up again
    // in it: what the pages change there is dropped at the end, not
    // refused. HServerException 101 when the copy cannot be made (the
    // store is then closed and nobody is logged in) or the user is gone.
    void CopyMainStoreToMemory();

    // --- The personal store of another user than the logged-in one, for
    // the administration's imports and conversions (HQVDataSystemPersonal).
    // The open personal store committed (HServerException 403 when that
    // fails) and closed; the next look-up opens the logged-in user's.
    void ClosePersonalStore();
    // The open personal store closed without writing what it holds
    // uncommitted (a dry run's or a failed step's changes).
    void DiscardPersonalStore();
    // The open personal store committed and closed, then the user's opened
    // in its place for the rest of the request, made when missing
    // (HServerException 402 when it cannot be); true when it holds its root
    // "Personal".
    bool SwitchPersonalStore(uint32_t userId);
    // The user the request acts as from now on (null: nobody), without a
    // login or session of his: only the system's own conversions call it,
    // after their administrator check, and they set the administrator back.
    void SetActingUser(HObject* user) { SetLoginUser(user); }

    // --- The stores given up during a long wait of the request (a mail
    // server's session, another request's receive lock) and taken back.
    // What the request wrote so far is committed first, so that the wait
    // loses none of it; a failing store raises HServerException 403.
    // Every store committed and closed, then the queued file actions run
    // (as after the end-of-request commit). The main store stays closed
    // until ReopenStoresAs; meanwhile the login user is a stand-in that
    // answers only his id, so no object of the closed store is held.
    void ReleaseStores();
    // The main store alone committed and closed, the login user a stand-in
    // as above; the other stores stay open.
    void ReleaseMainStore();
    // Every store closed without writing what it holds uncommitted, and the
    // queued file actions dropped unrun; then as after ReleaseStores, until
    // ReopenStoresAs. A batch run's failed step for one user leaves nothing
    // of it behind this way.
    void DropStores();
    // The main store back, with the user of that id logged in, and his
    // personal store; HServerException 401 when the store or the user
    // cannot be had.
    void ReopenStoresAs(uint32_t userID);
    // While the main store is given up: work runs with the main store
    // opened for writing on a connection of its own and the user of that
    // id logged in again (only the one logged in when it was given up);
    // then that store is committed and closed, so nothing the other open
    // stores hold is committed with it. False when the store or the user
    // cannot be had or the commit fails; what work throws is thrown on,
    // with nothing of it kept.
    bool WorkInOwnMainStore(uint32_t userID, const std::function<void()>& work);
    // Before a wait that ends in writes to one application store alone
    // (the portal's fetch): every store and the session closed without
    // writing what the request has not committed, the main store closed
    // for the rest of the request, and nobody logged in any more.
    void CloseStoresWithoutWriting();
    // The named application store closed without writing, opened for
    // writing on a connection of its own, work run on its root and, when
    // work answers true, committed and closed at once; from then on the
    // store opens for writing. False when the store cannot be opened for
    // writing, work declines or the commit fails.
    bool WriteStoreNow(const char* name, const std::function<bool(HObject* root)>& work);
    // Work once for every user of "Users", in collection order, with that
    // user logged in and his own personal store as "Personal"; what work
    // wrote there is committed (HServerException 403 when that fails) and
    // the store closed before the next user. Nobody is logged in afterwards;
    // when work throws, that user's personal store is closed unwritten.
    void ForEachUserLoggedIn(const std::function<void(HObject* user)>& work);
    // The main store closed unwritten so that its file can be replaced; the
    // next use opens the file anew for writing.
    void ReleaseMainStoreFile() { ReopenMainStore(kWriteMode); }

protected:
    // The main store closed, to open next in that mode; a logged-in user
    // is looked up again (which opens it).
    void ReopenMainStore(int mode);

private:
    HObject* GetStoreRoot(StoreEntry& entry, int index, const char* name);
    bool OpenEntry(StoreEntry& entry, int index);
    // A store file holding only a root "Object" registered under the
    // entry's name, made and committed, then opened as the entry.
    void CreateEntryStore(StoreEntry& entry, uint32_t id);
    void CommitStore(HSQLiteDatabase& store);
    // CommitStore, then the close that ends the store's transaction, which
    // is where a written store meets a full disk (HServerException 403).
    void CommitAndCloseStore(HSQLiteDatabase& store);
    // Commits the stores, then closes them (HServerException 403 when a
    // written one fails); the main store among them counts as given up.
    void GiveUpStores(const std::vector<HSQLiteDatabase*>& stores);
    void RefuseChangesToReadOnlyStores();
    void DiscardUncommittedChanges();

    void RunRemovalsAfterCommit();
    // The store files of databases made by a request that did not commit.
    void RemoveNewStoreFiles();
    // The message read status, then the time card, then presence. The stores
    // are committed by then, so a status file that cannot be written is
    // logged and the request still succeeds.
    void FlushStatusFiles();
    // The draft root, or null; made when create.
    HObject* GetDraftRoot(bool admin, bool create);

    void RestoreDatabase(const char* encodedName, uint32_t id);

    StoreEntry m_stores[kStoreCount];
    // Never opened: its objects are never stored and live until the
    // system object goes.
    HSQLiteDatabase m_scratchStore;
    std::map<uint32_t, std::unique_ptr<HSQLiteDatabase>> m_databases;
    int m_databaseMode = kFollowRequest;
    struct StoreFileRemoval {
        HBasicString<> path;
        bool withMirror;
    };
    std::vector<StoreFileRemoval> m_storeFilesToRemove;
    std::vector<HBasicString<>> m_foldersToRemove;
    std::vector<HBasicString<>> m_foldersToEmpty;
    bool m_committed = false;
    // The login user (his id alone) while the main store is given up.
    std::unique_ptr<HObject> m_releasedUser;
    HDatabaseAccessGate m_databaseGate{*this};
};
