// HNotifyMailPersonal: reads the notification mails that other products send
// to a user's mail account (header lines "X-Tarvex-Notify-...") and posts
// each accepted one as an external notification of the signed-in user, so
// that the mail client files it as a notification mail instead of an
// ordinary one. A mail is trusted when its digest header is valid or when its
// link lies under an allowed prefix of Config/"Notify"/"AllowDomains".
// One reader lives for one receiving run.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QVObject/mail/HNotifyMail.h"

class HNotifyMailPersonal : public HNotifyMail {
public:
    // What the last mail carried.
    struct Fields {
        std::string appName, appVer, appUniqueID, url;
        std::string name, subject, abstract;
        std::string dateText;
        time_t cTime = 0;
        time_t rTime = 0;
        std::string iconURL;
        int32_t delay = 0;
        bool hasAppName = false, hasAppVer = false, hasAppUniqueID = false, hasAppURL = false;
        bool hasName = false, hasSubject = false, hasDate = false, hasAbstract = false, hasIconURL = false;
        std::string digest;
        std::string version = "1.0";
        // The mail's own header values, decoded.
        std::string mailFrom, mailDate, mailSubject, contentType, charset, transferEncoding;
    };

    // digestKey: the text shared with the sending products that is mixed
    // into the digest; empty trusts no digest.
    explicit HNotifyMailPersonal(std::string digestKey);

    // Links that begin with prefix (protocol and domain) are trusted.
    void AddAllowedPrefix(const std::string& prefix);

    bool Recognise(const char* headerBlock, uint32_t headerLength, const char* bodyExcerpt, uint32_t excerptLength,
                   time_t now, int32_t mode) override;
    void Reset() override;
    // Posts the mail read last as an external notification; true when it
    // was taken.
    bool IsForUser() override;

    // The notification mail is read and accepted.
    bool Parse(const char* headerBlock, uint32_t headerLength, const char* body, uint32_t bodyLength, time_t receiveTime);
    bool VerifyDigest() const;
    bool IsAllowedURL(const std::string& url) const;
    const Fields& GetFields() const { return m_fields; }
    const std::string& GetDigestInput() const { return m_digestInput; }

private:
    bool ParseHeaders(const char* block, uint32_t length);
    bool HandleHeaderLine(const char* line, uint32_t length);
    bool HandleHeader(const std::string& name, const char* value, uint32_t length);
    bool HandleNotifyHeader(const std::string& name, const std::string& value);
    void BuildDigestInput();
    void CompleteDefaults();
    bool CheckURLs();
    void SetAbstract(const std::string& text);
    void SetNotifyDate(const std::string& text);
    std::string DecodeBody() const;

    std::string m_digestKey;
    std::vector<std::string> m_allowedPrefixes;
    Fields m_fields;
    std::string m_body;
    // Every "X-Tarvex-" header in mail order, with its raw value.
    std::vector<std::pair<std::string, std::string>> m_makerHeaders;
    std::string m_digestInput;
};

// The reader of a receiving run of the signed-in user: null when external
// notifications are switched off for everybody or by the user; otherwise
// it trusts the allowed prefixes of Config/"Notify".
std::unique_ptr<HNotifyMail> MakePersonalNotifyMailReader(const std::string& digestKey);
