// HGeneralSystemLayer: the layer of the system object that knows users and
// stores: the request's logged-in user, whether an object is readable to
// that user, and the primitives that open and create store files for the
// request (read or write by the store's mode and the request, attached to
// the request's transaction store where stores must commit together). It
// owns the main store "Quaden", opened on demand when the object tree asks
// for one of its named roots. The login itself (HGeneralSystemLogin.cpp)
// lives in the session: a login replaces the session by a fresh one holding
// the user id and the scrambled login text with the user's stored digest,
// so that a later password change ends every other session's login.
#pragma once

#include <functional>
#include <initializer_list>

#include "QV/system/root/HSystem.h"
#include "objects/store/HSQLiteDatabase.h"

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
    // The login user's id and "Name" as they were when the login was taken,
    // without reading any store; false without a login user.
    bool GetKnownLoginUser(uint32_t& id, HBasicString<>& name) const;
    HObject* GetLoginUser() override;

    // "Login": the logged-in user (null for a guest); then the children of
    // the generic layer; then, unless the script closed it, the main store's
    // root child of that name (the store opened on demand).
    HObject* GetObject(const char* name) override;
    // Closes the main store, then the generic layer's close.
    void Close() override;

    // "Access" ("Login": a guest is switched to the login page; "Admin":
    // HServerException 10104 unless in administrator mode), "CloseDatabase"
    // (in a request that is no POST: a store closed for the rest of the
    // request, or "Session" saved and closed until its next use) and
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
    // The browser's request is a POST (whatever "_SystemMethod" made of it
    // for the stores) whose "csrf_ticket" is the session's form key; a
    // command-line run, which no other site can start, passes too.
    bool IsFormPost() override;
    // The login forms' token, which another site can neither read nor
    // make the browser keep: a browser with a session has the session's
    // form key; one without gets a random seed in an HttpOnly cookie, made
    // at the start of the request, before any header block goes out, and
    // its token is a salted digest of the seed.
    void PrepareLoginToken();
    // The token of this browser's seed, else the session's form key; false
    // with neither.
    bool GetLoginToken(HBasicString<>& token);

    // --- Login. A guest's request restores the login its session holds;
    // the product's layer adds its cookies around these.
    virtual bool InitLogin() { return RestoreLogin(); }
    // The session's login: the user of the stored id, while the digest the
    // session holds is still the user's stored one.
    virtual bool RestoreLogin();
    // "Login": the user login of the request; "Admin": the administrator's;
    // false for anything else, else true once handled.
    bool HandleLoginRequest(const char* kind);
    virtual void HandleAdminLogin() {}
    // "_Login" (and neither "Change" nor "_Change"): the user named by the
    // request logs in with the request's "Password" from the login form
    // (RequirePasswordForm), else HServerException 10101; "_Logout": HandleLogout; "_Update": the post-login work again.
    virtual void HandleUserLogin();
    // A login by password: the password never in the URL (HServerException
    // 10101), and only from a login form posted with the login token
    // (HQVException 14011), so another site cannot log the browser into an
    // account of its choosing.
    void RequirePasswordForm();
    // Whether an API login may run: as the login form, a POST with the login
    // token of this browser (a client without a page fetches it first), or
    // a POST whose body is a JSON document or a SOAP envelope. Another
    // site's page makes a browser send those types only after asking this
    // server first (a CORS preflight), which it never allows, so neither
    // can log a browser into the sender's account. A command-line run
    // passes.
    bool IsApiLoginRequest();
    virtual void HandleLogout() { Logout(); }
    // The session and its cookie go, and nobody is logged in.
    virtual void Logout();
    // Logs the user of that id in when the digest is the user's stored one
    // (compared in constant time); HServerException 10107 for a suspended
    // user. False (nobody logged in) for an unknown user or another digest.
    bool LoginUser(uint32_t userID, const char* digest);
    // The same with the password itself. A stored digest of the older
    // unsalted form is replaced by a salted one when the main store is open
    // for writing, or, with mayReopen (only while no page holds objects of
    // the store), after reopening it for writing: once per user.
    bool LoginWithPassword(uint32_t userID, const char* password, bool mayReopen);
    // The main store reopened for writing for the rest of the request;
    // false for a read-only request.
    bool ReopenMainStoreForWriting();
    // The API login of the JSON pages: the current login ends, the user of
    // the account logs in with the password into a session of its own
    // (its cookie sent with setCookie); its id in sessionId. False when the
    // account or password is wrong or no session can be made, and, with
    // nothing changed, for a request that IsApiLoginRequest refuses.
    bool LoginApiSession(const char* account, const char* password, bool setCookie, HBasicString<>& sessionId);
    // The current login ends; with a user, that user is logged in by the
    // stored digest into a fresh session.
    void SwitchUser(HObject* user);
    // The logged-in user's login kept in a fresh session (or, with
    // keepSession, in the current one); HServerException 10102 without a
    // login.
    void SaveLogin(const char* digest, bool keepSession);
    // User 0 ends the session with its cookie; any other: the session
    // (fresh unless keepSession) holds "_UID" and "_Login".
    virtual void StoreLoginInSession(uint32_t userID, const char* loginText, bool keepSession);
    // The session's "_Login"; false without a session or login text.
    bool GetSessionLogin(HBasicString<>& out);
    // The user the request names by "_ID" or "_Account" (in the group
    // "_GID" when given, by the property "_PropName" or "Account"); 0 for
    // an account no user has, so that it is refused only after a password
    // check of the same cost. HServerException 10101 without either
    // parameter.
    uint32_t GetLoginUserID();
    // The "TXAccount" cookie of a login by "_Account": the account for 5
    // days with "SaveAccount", else cleared.
    void RememberAccount();
    // LoginWithPassword under the slowing of failed logins (see
    // LoginThrottle.h), by the user's id, or by account for a user that
    // does not exist: an attempt that comes too early is refused without
    // looking at the password.
    bool TryPassword(uint32_t userID, const char* account, const char* password, bool mayReopen);
    // A password check under the same slowing, counted for that account
    // name and the client's address: false without calling check while
    // either must wait, else check's answer. The administrator's login
    // uses it too.
    bool ThrottledPasswordCheck(const char* account, const std::function<bool()>& check);
    virtual void PrepareLogin() {}
    virtual void OnLogin(bool /*done*/) {}
    virtual void OnLogout() {}
    virtual bool LoginWithoutSession() { return false; }

    // --- Passwords.
    // A fresh salted digest of the password; false for an empty one.
    bool HashPassword(const char* password, HBasicString<>& out);
    // The user's stored digest ("_md5").
    bool GetPasswordHash(HObject* user, HBasicString<>& out);
    bool CheckPasswordHash(HObject* user, const char* digest);
    // "_PasswordTimeStamp" when it is a time stamp, else 0.
    static int32_t GetPasswordTimeStamp(HObject* user);
    // The object's "MTime" when it is a time stamp, else 0.
    static int32_t GetModifiedTime(HObject* object);
    // The user's "_LogoutTime" (the last logout) when it is a time stamp,
    // else 0.
    static int32_t GetLogoutTime(HObject* user);
    // The logged-in user's "_LogoutTime" becomes the request time, and
    // always later than the one before (the main store is reopened for
    // writing when it must be); false when nobody is logged in or the store
    // cannot be written.
    bool RecordLogoutTime();
    // The same for any user, in a store open for writing: every login
    // cookie of the user issued before stops working.
    void StampLogoutTime(HObject* user);
    // Checks a new password and its retype (HServerException 10201 missing
    // or over 64 bytes, 10203 different); false for the form's unchanged
    // placeholders and for the user's current password; else true with the
    // new digest in out.
    bool CheckNewPassword(HObject* user, const char* password, const char* retype, HBasicString<>& out);
    // The password is the user's stored one (the empty one for a user
    // left without a password).
    bool IsCurrentPassword(HObject* user, const char* password);
    // Stores a checked new password (a given current password must be the
    // stored one, else HServerException 10202); true when stored.
    virtual bool SetPassword(HObject* user, const char* password, const char* retype, const char* current);
    // The logged-in user's change from the request's "Password", "Retype"
    // and "Current" (or current when given), which must be the stored
    // password (HServerException 10202); false with "Cancel". Only a form
    // posted with the form key (RequireFormPost).
    virtual bool ChangePassword(const char* current);
    // "_md5" = digest, "_PasswordTimeStamp" = the request time.
    void StorePassword(HObject* user, const char* digest);
    // The scrambled login text "<id>:<digest>:" ("<id>:" without digest).
    static bool MakeLoginText(uint32_t userID, const char* digest, HBasicString<>& out);
    static bool ParseLoginText(const char* text, uint32_t& userID, HBasicString<>& digest);
    // The root collection "Users"; null when the main store has none.
    HObject* GetUsers() { return GetObject("Users"); }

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

    // Only for a logged-in user whom the store's read rule lets read the
    // object (StoredReadRules.h); null otherwise, as for a missing object.
    HObject* GetStoredObject(uint32_t id, const char* storeName, uint32_t ownerId) override;
    // The entry of a store name (any case): here the main store only.
    virtual StoreEntry* FindStoreEntry(const char* name);

    StoreEntry& GetMainStore() { return m_main; }
    // Opens the main store when it is not open and the script did not close
    // it; false when it cannot be opened (no file).
    bool OpenMainStore();
    // True when the main store is open or its file exists; asking does not
    // record a missing store for the error page.
    bool HasMainStore();
    // The main store closed for the rest of the request, as the script's
    // "CloseDatabase" asks: it is not reopened on demand.
    void CloseMainStoreForRequest();
    // The main store given up during a long wait of the request (see
    // HQVDataSystemLayer::ReleaseStores): not opened on demand until it is
    // taken back.
    bool IsMainStoreReleased() const { return m_mainStoreReleased; }

protected:
    void CheckGuest(const char* name, std::initializer_list<const char*> flags);
    void SetLoginUser(HObject* user);
    void SetMainStoreReleased(bool released) { m_mainStoreReleased = released; }
    // True when a store of that mode is opened for writing in this request.
    bool OpensForWriting(int mode);

private:
    // The browser's request method is POST.
    bool IsPost();
    // The request's "csrf_ticket" is this browser's login token.
    bool HasLoginToken();

    StoreEntry m_main;
    int32_t m_mainStoreClosed = 0;
    bool m_mainStoreReleased = false;
    HObject* m_loginUser = nullptr;
    // The login user as an object of the main store: found again by its id
    // once the store has freed its objects (a row's rollback, a reload).
    uint32_t m_loginUserID = 0;
    bool m_loginUserStored = false;
    uint64_t m_loginUnloadCount = 0;
    HBasicString<> m_loginUserName;
    HBasicString<> m_loginSeed;
};
