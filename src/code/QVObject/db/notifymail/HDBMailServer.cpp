// HDBMailServer (see HDBMailServer.h).
#include "QVObject/db/notifymail/HDBMailServer.h"

#include <memory>

#include "QVObject/common/PropertyText.h"
#include "objects/model/HObject.h"

namespace {

// Takes the value from the registered secret reader when there is one, and falls back to the plain
// property text otherwise.
std::string Secret(HObject* config, const char* name)
{
    const SystemMailSecretReader reader = GetSystemMailSecretReader();
    return reader ? reader(config, name) : PropertyText(config, name);
}

int32_t IntOf(HObject* config, const char* name)
{
    return config->GetProperty(name)->GetInt();
}

} // namespace

HDBMailServer::HDBMailServer(HObject* config)
{
    if (config == nullptr)
        return;
    sender = PropertyText(config, "Mail");
    smtpHost = PropertyText(config, "SMTP");
    if (smtpHost.empty())
        return;
    // The sender address is read before the host check, so an account without an SMTP host still
    // carries it. What follows keeps the defaults of the header in that case.
    smtpPort = PortOf(config, "SMTPPort", 25);
    smtpEncryption = IntOf(config, "SMTPEncryptionType");
    popBeforeSmtp = IntOf(config, "POPBeforeSMTP") != 0;
    apop = IntOf(config, "APOP") != 0;
    waitBeforeSmtp = IntOf(config, "WaitingTimeBeforeSMTP");
    pop3Host = PropertyText(config, "POP3");
    pop3Port = PortOf(config, "POP3Port", 110);
    pop3Encryption = IntOf(config, "POP3EncryptionType");
    pop3User = PropertyText(config, "Name");
    pop3Password = Secret(config, "_Password");
    auth = GetSmtpAuthSettings(config);
}

HDBMailServer::~HDBMailServer()
{
    // The copies of the secrets do not outlive the object.
    for (std::string* secret : {&pop3Password, &auth.password})
        secret->assign(secret->size(), '\0');
}

// Builds a new object on each call and hands its ownership to the request's list, so the caller
// must not delete the pointer and should keep it rather than call again.
HDBMailServer* GetDBMailServer()
{
    return RecordRequestObject(std::make_unique<HDBMailServer>(GetMailConfig()));
}
