// HGeneralSystemLayer: the layer of the system object that knows users and
// stores: the request's logged-in user, whether an object is readable to
// that user, and the primitives that open and create store files for the
// request (read or write by the store's mode and the request, attached to
// the request's transaction store where stores must commit together). It
// owns the main store "Quaden", opened on demand when the object tree asks
// for one of its named roots.
#pragma once

#include <initializer_list>

#include "QV/HSystem.h"
#include "objects/HSQLiteDatabase.h"

class HSQLiteDatabase;

class HGeneralSystemLayer : public HSystem {
public:
    // Open modes of a store entry.
    enum StoreMode { kFollowRequest = 0, kReadMode = 1, kWriteMode = 2 };

    // A store the system opens on demand, with its name and open mode; the
    // mode can change only while the store is closed.
    struct StoreEntry {
        HSQLiteDatabase store;
        int mode = kFollowRequest;
        const char* name = "";
    };

    HGeneralSystemLayer();
    ~HGeneralSystemLayer() override;

    int IsLoggedIn() override { return m_loginUser != nullptr; }
    HObject* GetLoginUser() override { return m_loginUser; }

    // "Login": the logged-in user (null for a guest); then the children of
    // the generic layer; then, unless the script closed it, the main store's
    // root child of that name (the store opened on demand).
    HObject* GetObject(const char* name) override;
    // Closes the main store, then the generic layer's close.
    void Close() override;

    // "Access" ("Login": a guest is switched to the login page; "Admin":
    // HServerException 10104 unless in administrator mode), "CloseDatabase"
    // (a store closed for the rest of a request that is no POST) and
    // "Readable"; other names go to the generic layer.
    const HValue* Call(const char* method, HArgs& args) override;
    // HServerException 10104 unless in administrator mode.
    virtual void RequireAdmin();
    // A guest is switched to the page "Login".
    virtual void RequireLogin();

    // The session's form key (32 lower-case hexadecimal digits), made with
    // its redirect key when the session has none yet. Without a session:
    // false, or with create a new session and its cookie (HServerException
    // 101 when none can be made).
    bool GetFormKey(HBasicString<>& key, bool create);
    // A non-empty key equal to the form key of the existing session; never
    // makes a session or a key.
    bool CheckFormKey(const char* key);

    // Same, switching to the page prefix + "Login".
    void RequireLoginPage(const char* prefix);
    // For a guest only: the named root object may ask for a login to be
    // read ("vr"), written ("vw", "OW") or viewed ("vc", "oc"); then the
    // guest is switched to the login page.
    void CheckGuestRead(const char* name);
    void CheckGuestWrite(const char* name);
    void CheckGuestView(const char* name);

    // Readable by the logged-in user: an object that is not "Private", or a
    // private one whose group ("GID") holds the user.
    bool IsReadable(HObject* object);
    // Groups are readable to everyone; other objects as IsReadable says.
    virtual bool CanRead(HObject* object, const char* kind);

    // --- Store primitives (see HStoreServices).
    int OpenDatabase(HDatabase* store, const char* name, int mode, uint32_t id, const char* extension, int fullPath,
                     int retrySeconds, int attach) override;
    // OpenDatabase with the entry's own name and mode.
    int OpenStore(StoreEntry& entry, uint32_t id, const char* extension, int retrySeconds, int attach);
    void CreateDatabase(HDatabase* store, const char* name, uint32_t id, const char* extension) override;
    // The request's transaction store when stores opened for writing must
    // commit together; null when a store commits alone.
    virtual HSQLiteDatabase* GetTransactionDatabase() = 0;

    // Only for a logged-in user; guests read no stored object by id.
    HObject* GetStoredObject(uint32_t id, const char* storeName, uint32_t ownerId) override;
    // The entry of a store name (any case): here the main store only.
    virtual StoreEntry* FindStoreEntry(const char* name);

    StoreEntry& GetMainStore() { return m_main; }
    // Opens the main store when it is not open and the script did not close
    // it; false when it cannot be opened (no file).
    bool OpenMainStore();
    // The main store closed for the rest of the request, as the script's
    // "CloseDatabase" asks: it is not reopened on demand.
    void CloseMainStoreForRequest();

protected:
    void CheckGuest(const char* name, std::initializer_list<const char*> flags);
    void SetLoginUser(HObject* user) { m_loginUser = user; }
    // True when a store of that mode is opened for writing in this request.
    bool OpensForWriting(int mode);

private:
    StoreEntry m_main;
    int32_t m_mainStoreClosed = 0;
    HObject* m_loginUser = nullptr;
};
