// HDBMailServer: the system's mail account as the notification mails of the
// database application read it, copied once from "Config"/"MailConfig" when
// the object is made, so that one event reads the settings once. Each
// instance goes to the request's object list (DBObjectCreator.h). The two
// passwords are read through the mail application's reader of the sealed
// form; they are held only for the send and never written anywhere.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/db/catalogue/DBObjectCreator.h"
#include "QVObject/mailclient/SystemMail.h"

class HObject;

class HDBMailServer : public HDBObjectCreator {
public:
    // From the mail settings; a null object or one without "SMTP" leaves
    // everything at its default.
    explicit HDBMailServer(HObject* mailConfig);
    ~HDBMailServer() override;

    bool HasSmtpHost() const { return !smtpHost.empty(); }
    HSmtpServer SmtpServer() const { return {smtpHost, smtpPort, smtpEncryption}; }

    std::string sender;  // "Mail"
    std::string smtpHost;
    uint16_t smtpPort = 25;
    int32_t smtpEncryption = 0;
    bool popBeforeSmtp = false;
    bool apop = false;
    int32_t waitBeforeSmtp = 0;  // milliseconds
    std::string pop3Host;
    uint16_t pop3Port = 110;
    int32_t pop3Encryption = 0;
    std::string pop3User;      // "Name"
    std::string pop3Password;  // "_Password"
    // "SMTPAuth", "SMTPType" and the login, as the system's mail settings
    // name it ("SMTPName"/"_SMTPPassword" unless they borrow the POP3 login).
    SmtpAuthSettings auth;
};

// A new HDBMailServer of the system's mail settings, kept in the request's
// object list.
HDBMailServer* GetDBMailServer();
