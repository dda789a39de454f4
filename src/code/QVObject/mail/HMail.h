// Notes on this folder (QVObject/mail):
//
// What this folder holds: the mail application, so far: the stored and sent
// mail, the user's mail object, a downloaded message saved as a mail, the
// notification-mail reader, mail secrets sealed with AES-256-GCM
// (`MailSecrets`), the access checks (`MailAccess`), accounts (saved with
// live POP3 and SMTP checks at the address the deny list passed) and their
// receive state, the receive and send account copies (`ReceiveAccounts`,
// opened secrets overwritten when freed), settings and signatures, the
// system's mail servers with their presets and checks, an account's SMTP
// settings, mail folders, elements and Trash, filters, spam filters and
// forwarding rules (`MailFilters`), size counters, limits and the folder size
// index (`MailSizes`), mbox import and export (`MailMbox`), the per-user
// receive lock (`MailReceiveLock`), compose state and line wrapping
// (`MailCompose`), drafts (`MailDrafts`), forwarded-mail files
// (`MailForwardFiles`), schedule events as vCalendar (`MailScheduleEvents`),
// the mail history per address (`MailHistory`), links in notice mails
// (`MailLinks`), the session half of the OAuth sign-in (`MailOAuthSession`),
// the deletion-log texts, receiving over POP3 (`MailReceive`: downloads named
// by UID, mails and UID lists committed before any DELE), oversized mails and
// the new-mail count (`MailNewCount`), automatic receiving for every user
// (`MailAutoReceive`, batch job "MailAutoReceive"), automatic forwarding
// (`MailAutoForward`), sending a composed mail (`MailSend`), the phone memos'
// route through the recipient's account (`MailServiceBindings`), the search
// of the signed-in user's mails (`HMailSearchCollection`).
//
// Mail receives over POP3 (stored and committed before the server deletes
// anything), by request and for every user through the batch job
// "MailAutoReceive", and sends composed mails from the user's own accounts; a
// draft's attachments are files of the user's hidden cabinet folder
// "Personal". A failed automatic receive for one user drops what that user's
// run left uncommitted, and the cloud's mail queue takes no mail (a send
// through it fails). Mail passwords and tokens are sealed with qv.ini's
// `[Server] MailSecretKey` (64 hex digits, written fresh by
// `scripts/new-installation.sh`), those of the system's own mail account too;
// without the key no mail secret can be saved. `[Server] Cloud=1` switches
// cloud mode on.
//
// HMail: one received mail of a user, stored as class "Mail". Its stored
// properties are the header texts written when the mail was received and
// the bodies derived from the raw message on first need (the scheme
// upgrade); the raw message stays in its own file below the file folder,
// read once per object, and its MIME reading is that of HMailCore. As a
// collection it walks its leaf parts. The stored data is exactly that of
// HTarget.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/mailformat/HMailCore.h"
#include "QVObject/mailformat/HMailPart.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"

class HMail : public HTarget, public HMailCore, public HCollection, public HIterator {
public:
    static constexpr const char* kClassName = "Mail";
    // "MailSchemeVer" once the derived properties are computed.
    static constexpr int32_t kSchemeVersion = 3;
    // Nesting the part walk and the leaf iteration go into.
    static constexpr int kMaxPartDepth = 10;

    // Called for each leaf part of WalkParts; 0 stops the walk.
    class MultiPartFunctor {
    public:
        virtual int operator()(HMailPart* part) = 0;

    protected:
        ~MultiPartFunctor() = default;
    };

    explicit HMail(HDatabase* store);
    ~HMail() override;

    using HTarget::SetProperty;
    // Kind 5: the leaf parts; other kinds as HTarget.
    void* GetInterface(int kind) override;
    // The script properties of a mail ("Unread", "SizeKB", "Type", "Data",
    // "ReplyCc", ...); names compared without regard to ASCII case; others
    // as HTarget.
    const HValue* GetProperty(const char* name) override;
    // "Prefix" and "Key" name the folder of the raw message below the file
    // folder (kept in memory only); other names as HTarget.
    int SetProperty(const char* name, const HValue& value) override;
    // "Parts": the part list; other names as HTarget.
    HObject* GetObject(const char* name) override;
    // "Contents", "Reload", "GetPartFromPath", "GetAllAttachmentParts";
    // other methods the empty value.
    const HValue* Call(const char* method, HArgs& args) override;
    const char* ClassName() const override { return kClassName; }

    // The raw message: file folder / Prefix [/ Key] / object id, read once;
    // null without Prefix, without a readable non-empty file, or when a
    // script named a folder the acting user may not read. HToolsException 2
    // when memory runs out.
    MimeEntity* GetEntity() override;
    MimeEntity* GetSource() { return GetEntity(); }

    // Computes "Data", "HtmlData", their part paths, "CharSet",
    // "ConvertFailure", "ContentParts", "ToRaw", "CcRaw" and "MailSchemeVer"
    // from the raw message (charset empty: the declared or a detected one);
    // at once 1 when already done and not forced; 0, nothing changed,
    // without raw message.
    int UpgradeScheme(bool force, const char* charset);
    // Records the charset of core's last decoding as "CharSet" (when one is
    // known) and, when that decoding failed, "ConvertFailure" 1.
    void SetCharSetFromCore(const HMailCore& core);
    // The part tree, parsed on first use (empty without raw message).
    HMailParts* GetPartList();
    // The part at a path (".1.0": the first sub-part of the second part;
    // "": the mail itself); null when no part has it.
    HObject* GetPartFromPath(const char* path);
    // The n-th leaf part (0-based, depth first); null past the last.
    HMailPart* FindLeafPart(int32_t n);
    // Calls functor with every leaf part, depth first, skipping inline parts
    // with excludeInline and the parts a body came from with
    // excludeBodyParts; false when the functor stopped the walk.
    bool WalkParts(MultiPartFunctor& functor, bool excludeInline, bool excludeBodyParts);
    // Prefix "Personal", Key userKey: where the receiving stored the raw
    // message of that user (not a page's choice, so no read check).
    void SetPersonalOwner(const char* userKey);
    // SetPersonalOwner(userKey); the decoded size of the first part of
    // mimeType, 0 when there is none.
    uint32_t GetContentLength(const char* userKey, const char* mimeType);

    HBasicString<> GetCharSet();
    HBasicString<> GetReplyTo();
    HBasicString<> GetReplyCc();

    // Where ReplyCc finds the address the mail was received at: the login
    // user's account of that id (0: the user's older account) or the
    // default account; unbound, nothing is left out of a reply.
    static void SetOwnAddressLookup(HBasicString<> (*lookup)(uint32_t mailAccountID));

    // The leaf parts depth first (at most 10 nested lists suspended).
    HIterator* GetIterator() override;
    int HasNext() override;
    HObject* GetNext() override;

private:
    // The raw message's buffer, freed after the parts that point into it.
    struct OwnedEntity {
        OwnedEntity() { entity.Init(); }
        ~OwnedEntity() { entity.Free(); }
        MimeEntity entity;
    };

    const HValue* Text(const HBasicString<>& text);
    const HValue* UpgradedProperty(const char* name);
    bool MayReadScriptSource();
    void StoreBodies(MailBodyAccumulator& plain, MailBodyAccumulator& html, const HStringArray& bodyParts);
    void StoreRawAddresses();
    void Reload(HArgs& args);
    HMailPartTmpList* GetAllAttachmentParts(HArgs& args);

    OwnedEntity m_source;
    HMailParts m_parts;
    HMailPartTmpList m_attachments;
    HBasicString<> m_prefix;
    HBasicString<> m_key;
    bool m_keyFromScript = false;
    HIterator* m_walk = nullptr;
    HObject* m_pendingPart = nullptr;
    std::vector<HIterator*> m_suspended;
    HValue m_answer;
};

// Shared by the stored and the sent mail: "SizeKB" of a stored "Size"
// (empty without one), and the display name ("FromName", the address when
// there is no name) or the address ("FromMail") of a "From" text.
const HValue* MailSizeKB(HTarget* mail, HValue& answer);
HBasicString<> MailFromPart(const char* from, bool name);
