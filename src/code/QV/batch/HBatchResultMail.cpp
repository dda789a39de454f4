// The result mail of a batch job: after the run, one text mail through the
// system's mail account (its SMTP server, authentication and sender, and a
// POP3 login first where the account asks for POP before SMTP) to the
// address of the job's entry file, the result log attached. A mail that
// cannot go is logged and leaves the job's state as it was.
#include "QV/batch/HBatchCommandBase.h"

#include <cstdint>
#include <string>
#include <vector>

#include "QV/system/root/HGeneralSystemLayer.h"
#include "QV/system/root/HSystem.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "QVObject/mailclient/SystemMail.h"
#include "TXTools/files/HFile.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HRegex.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

constexpr uint16_t kDefaultSmtpPort = 25;
constexpr int kPopLoginFailed = 1113;
constexpr const char* kMailer = "Tarvex Quaden 10.8";

std::string TextOf(HObject* settings, const char* key)
{
    const HValue* value = settings->GetProperty(key);
    return value && !value->IsEmpty() ? value->GetString() : "";
}

const char* BodyKeyOf(int state)
{
    switch (state) {
    case HBatchCommandBase::kError:
        return "resultMail.resultError";
    case HBatchCommandBase::kTerminated:
        return "resultMail.resultTerminate";
    case HBatchCommandBase::kLimit:
        return "resultMail.resultLimit";
    case HBatchCommandBase::kComplete:
        return "resultMail.resultComplete";
    default:
        return "resultMail.resultContents";
    }
}

bool IsCloudMode()
{
    HGeneralServer* server = GetGeneralServer();
    return server && server->IsCloudMode();
}

// Reading the mail settings opens the main store, and reading their
// passwords may seal them in its objects. A store open for reading only is
// closed again afterwards, so that the rest of the run neither holds it nor
// finds that change in a store it may not write; one open for writing stays
// as the job left it.
class HMainStoreCloser {
public:
    HMainStoreCloser() : m_system(dynamic_cast<HGeneralSystemLayer*>(&HSystem::GetInstance())) {}
    ~HMainStoreCloser()
    {
        HSQLiteDatabase* main = m_system ? &m_system->GetMainStore().store : nullptr;
        if (main && main->IsOpen() && main->GetOpenMode() == HDatabase::kReadOnly && !m_system->GetLoginUser())
            main->Close(nullptr);
    }
    HMainStoreCloser(const HMainStoreCloser&) = delete;
    HMainStoreCloser& operator=(const HMainStoreCloser&) = delete;

private:
    HGeneralSystemLayer* m_system = nullptr;
};

} // namespace

bool HBatchCommandBase::SendResultMail()
{
    if (m_noMail)
        return false;
    m_resultMailEnabled = false;
    HBasicString<> to;
    if (!GetResourceSetting("resultMail.to", to) || to.IsEmpty())
        return false;
    HBasicString<> attachment;
    GetResultLogPath(attachment, false);
    HBasicString<> command;
    if (!GetResourceSetting("resultMail.commandName", command) || command.IsEmpty())
        command = m_name;
    HBasicString<> subject;
    if (GetResourceSetting("resultMail.subject", subject) && !subject.IsEmpty()) {
        // An old release number in a stored subject is not this release's.
        HRegex number("Quaden\\s*\\d", false);
        HBasicString<> replaced;
        number.ReplaceAll(subject.GetText(), "Quaden", replaced);
        subject = replaced;
    } else {
        subject.Format("Tarvex Quaden %s task result", command.GetText());
    }
    HBasicString<> body;
    if (!GetResourceSetting(BodyKeyOf(m_state), body) || body.IsEmpty())
        body.Format("%s task complete.\r\n", command.GetText());
    try {
        const HMainStoreCloser closer;
        HObject* config = GetMailConfig();
        if (!config || TextOf(config, "SMTP").empty()) {
            LogMessage("Notice : System mail account not found");
            return false;
        }
        HSmtpServer server;
        if (IsCloudMode()) {
            server.host = TextOf(config, "SMTP");
            server.port = PortOf(config, "SMTPPort", kDefaultSmtpPort);
            server.encryption = config->GetProperty("SMTPEncryptionType")->GetInt();
        } else {
            try {
                server = PrepareSystemSmtp(config);
            } catch (const HMailException& e) {
                if (e.GetCode() != kPopLoginFailed)
                    throw;
                LogError(0, "Failed to send mail, cannot login POP server");
                return false;
            }
        }
        const SmtpAuthSettings authentication = GetSmtpAuthSettings(config);
        return SendMail(server.host.c_str(), server.port, server.encryption, authentication,
                        TextOf(config, "Mail").c_str(), to.GetText(), subject.GetText(), body.GetText(),
                        attachment.GetText());
    } catch (const HException& e) {
        LogException(e, "Failed to send mail");
    } catch (...) {
        LogError(1, "Failed to send mail");
    }
    return false;
}

bool HBatchCommandBase::SendMail(const char* host, uint16_t port, int32_t encryption,
                                 const SmtpAuthSettings& authentication, const char* from, const char* to,
                                 const char* subject, const char* body, const char* attachmentPath)
{
    HSmtpClient client;
    const std::string checked = CheckMailServerHostAllowed(host, port);
    const auto failed = [this](const char* message) {
        LogError(0, "%s", message);
        return false;
    };
    if (!client.SetServer(host, port, encryption) || (!checked.empty() && !client.SetCheckedAddress(checked.c_str())))
        return failed("Failed to send mail, cannot load SMTP server configuration");
    if (!from || !*from || !client.SetFrom(from))
        return failed("Failed to send mail, cannot set FROM");
    if (!to || !*to || !client.AddTo(to))
        return failed("Failed to send mail, cannot set TO");
    if (!client.SetSubject(subject))
        return failed("Failed to send mail, cannot set subject");
    if (!client.SetBody(body, "text/plain", nullptr))
        return failed("Failed to send mail, cannot set data");
    if (attachmentPath && *attachmentPath && !AttachFile(client, attachmentPath))
        return failed("Failed to send mail, cannot set appendix");
    client.SetMailer(kMailer);
    if (authentication.enabled &&
        client.SetAuth(authentication.type, authentication.user.c_str(), authentication.password.c_str()) < 0)
        return failed("Failed to send mail");
    if (!client.Send(nullptr, nullptr))
        return failed("Failed to send mail");
    return true;
}

bool HBatchCommandBase::AttachFile(SmtpClient& client, const char* path)
{
    HFile file;
    if (!file.Open(path, HFile::OpenRead | HFile::TypeBinary))
        return true;
    const int64_t length = file.GetLength();
    if (length < 0 || length > INT32_MAX)
        return false;
    std::vector<char> bytes(static_cast<size_t>(length));
    const int32_t read = length > 0 ? file.Read(bytes.data(), static_cast<int32_t>(length)) : 0;
    file.Close();
    if (read != length)
        return false;
    HBasicString<> name;
    GetFileName(path, name);
    return client.AddAttachment(bytes.data(), static_cast<uint32_t>(length), MailContentTypeOf(name.GetText()).c_str(),
                                name.GetText(), false);
}
