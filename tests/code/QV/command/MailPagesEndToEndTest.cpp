// The default mail folder, filter, mbox and signature pages through a real
// lighttpd with stored users: an mbox file sent on the page and imported
// into the Inbox (each stored mail compared with Python's mailbox), the
// folder listed two mails a page, a mail moved into a new folder, a filter
// and a forwarding rule made, a search, the folder exported as mbox (read
// back by Python's mailbox and email under policy.strict), a mail deleted
// to the Trash and the Trash emptied. Each run is checked by taro's
// personal store as the requests left it.
#include <gtest/gtest.h>
#include <picojson.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "QVObject/mail/MailClasses.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRelation.h"
#include "objects/model/HTarget.h"
#include "objects/store/HSQLiteDatabase.h"
#include "program/LoginBrowser.h"

namespace browser_tests {
namespace {

class MailPages : public LoginThroughLighttpd {
protected:
    // Lines about taro's mail as his personal store holds it: "<folder>
    // <count> <subjects>" for the special folders and his own folders, and
    // "filters <count>", "rules <count>".
    std::vector<std::string> StoredMail()
    {
        const std::string out = Home() + "/mail.txt";
        std::filesystem::remove(out);
        EXPECT_TRUE(RunInChildProcess([&] {
            RegisterMyFolderClasses();
            RegisterMailClasses();
            HSQLiteDatabase store;
            const std::string path = Home() + "/tx5/data/personal/" + m_ids["taro"] + ".odbx";
            if (!store.Open(path.c_str(), 1, nullptr, 10, nullptr))
                return false;
            std::ofstream lines(out);
            auto* mail = InterfaceOf<HTarget>(store.GetObject("Personal")->GetObject("Mail"));
            const auto describe = [&](const std::string& name, HObject* folder) {
                auto* target = InterfaceOf<HTarget>(folder);
                auto* elements = dynamic_cast<HTimeStampMap*>(
                    target ? target->GetRelation("Elements", RELATION_MAP, nullptr) : nullptr);
                lines << name << " " << (elements ? elements->GetEntryCount() : 0);
                std::vector<std::string> subjects;
                if (elements) {
                    HValue on;
                    elements->SetProperty("CanIterate", on.SetInt(1));
                    for (HIterator* it = elements->Iterate(); it && it->HasNext();) {
                        HObject* element = it->GetNext();
                        subjects.emplace_back(element ? element->GetProperty("Subject")->GetString() : "(lost)");
                    }
                }
                std::sort(subjects.begin(), subjects.end());
                for (const std::string& subject : subjects)
                    lines << " " << subject;
                lines << "\n";
            };
            for (const char* name : {"Inbox", "Trash"})
                describe(name, mail->GetRelation(name));
            auto* folders = InterfaceOf<HCollection>(mail->GetObject("Folders"));
            for (HIterator* it = folders ? folders->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* folder = it->GetNext();
                const std::string name = folder->GetProperty("Name")->GetString();
                if (!name.empty())
                    describe(name, folder);
            }
            for (const char* list : {"Filters", "AutoForward"}) {
                auto* items = InterfaceOf<HCollection>(mail->GetObject(list));
                lines << list << " " << (items ? items->GetCount() : 0) << "\n";
            }
            return store.Close(nullptr);
        }));
        std::vector<std::string> lines;
        std::ifstream file(out);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    std::vector<BrowserAnswer> AsTaro(std::vector<Step> steps)
    {
        steps.insert(steps.begin(), Login("taro", "secret1", "&page=QVIndex"));
        return Browse(steps);
    }
    // The id shown as "mail [<id>] <subject>" on a folder page.
    static std::string MailId(const BrowserAnswer& page, const std::string& subject)
    {
        std::smatch found;
        const std::regex pattern("mail \\[([0-9]+)\\] " + subject);
        return std::regex_search(page.body, found, pattern) ? found[1].str() : "";
    }
    static std::string Shown(const BrowserAnswer& page, const std::string& pattern)
    {
        std::smatch found;
        return std::regex_search(page.body, found, std::regex(pattern)) ? found[1].str() : "";
    }
};

TEST_F(MailPages, MailIsImportedListedMovedFilteredSearchedExportedAndThrownAway)
{
    // The mbox file sent through the page's upload form, then imported.
    const std::string mbox =
        "From boss@example.com Mon Jul  1 09:00:00 2024\n"
        "From: Boss <boss@example.com>\nSubject: alpha report\nDate: Mon, 1 Jul 2024 09:00:00 +0900\n"
        "Message-ID: <alpha@example.com>\n\nThe alpha figures.\n>From the top.\n\n"
        "From friend@example.com Tue Jul  2 09:00:00 2024\n"
        "From: friend@example.com\nSubject: beta\nDate: Tue, 2 Jul 2024 09:00:00 +0900\n"
        "Message-ID: <beta@example.com>\n\nHello.\n\n"
        "From boss@example.com Wed Jul  3 09:00:00 2024\n"
        "From: Boss <boss@example.com>\nSubject: gamma report\nDate: Wed, 3 Jul 2024 09:00:00 +0900\n"
        "Message-ID: <gamma@example.com>\n\nThe gamma figures.\n";
    const std::string upload = Home() + "/tx5/file/Mail/" + m_ids["taro"] + ".mbox";
    Step send = Posted("page=MailMbox&Do=Upload", "?page=MailMbox");
    send.files["File"] = {"archive.mbox", mbox};
    const auto sent = AsTaro({send});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].error, "") << sent[1].body;
    EXPECT_EQ(FileBytes(upload), mbox) << "the upload lies where the import reads it";
    // Another site's form sends no file.
    Step forgedUpload{"POST", "", "page=MailMbox&Do=Upload"};
    forgedUpload.files["File"] = {"forged.mbox", "From x Mon Jul  1 09:00:00 2024\nSubject: forged\n\nx\n"};
    const auto refusedUpload = AsTaro({forgedUpload});
    ASSERT_EQ(refusedUpload.size(), 2u);
    EXPECT_EQ(refusedUpload[1].error, "14011");
    EXPECT_EQ(FileBytes(upload), mbox);
    const std::string reference = Home() + "/upload-reference.mbox";
    std::ofstream(reference, std::ios::binary) << mbox;

    const auto imported = AsTaro({
        Posted("rw=1&page=MailMbox&Do=Import&FID=Inbox", "?page=MailMbox"),
        Posted("rw=1&page=MailFolder&Do=AddFolder&Name=Work&Memo=", "?page=MailFolder"),
        {"GET", "?page=MailFolder&FID=Inbox&Rows=2"},
    });
    ASSERT_EQ(imported.size(), 4u);
    EXPECT_EQ(imported[1].error, "") << imported[1].body;
    EXPECT_FALSE(std::filesystem::exists(upload)) << "the upload goes once it is read";
    const std::string work = Shown(imported[2], "done \\[AddFolder\\] id \\[([0-9]+)\\]");
    ASSERT_FALSE(work.empty()) << imported[2].body;
    EXPECT_EQ(StoredMail(), (std::vector<std::string>{"Inbox 3 alpha report beta gamma report", "Trash 0",
                                                       "Work 0", "Filters 0", "AutoForward 0"}));
    // Each stored mail is one message of the file, as Python's mailbox
    // reads the file and its email package the stored mail.
    picojson::array files;
    for (const auto& entry : std::filesystem::directory_iterator(Home() + "/tx5/file/Personal/" + m_ids["taro"])) {
        // A stored mail's file is named by its element id; the folder holds
        // the receive lock too.
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos)
            files.emplace_back(entry.path().string());
    }
    picojson::object request;
    request["mbox"] = picojson::value(reference);
    request["files"] = picojson::value(files);
    const std::string compared = RunPythonReference("mbox_import_reference.py", picojson::value(request).serialize());
    picojson::value readBack;
    ASSERT_TRUE(picojson::parse(readBack, compared).empty() && readBack.is<picojson::object>()) << compared;
    ASSERT_FALSE(readBack.contains("error")) << compared;
    const auto importRows = [&](const char* name) {
        std::vector<std::string> lines;
        for (const picojson::value& row : readBack.get(name).get<picojson::array>()) {
            const picojson::array& fields = row.get<picojson::array>();
            lines.push_back(fields[1].get<std::string>() + "|" + fields[0].get<std::string>() + "|" +
                            fields[2].get<std::string>());
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    ASSERT_EQ(importRows("mbox").size(), 3u) << compared;
    EXPECT_EQ(importRows("files"), importRows("mbox")) << compared;

    // Two a page, newest first.
    const BrowserAnswer& first = imported[3];
    EXPECT_EQ(first.error, "") << first.body;
    const std::string gamma = MailId(first, "gamma report");
    const std::string beta = MailId(first, "beta");
    EXPECT_FALSE(gamma.empty()) << first.body;
    EXPECT_FALSE(beta.empty()) << first.body;
    EXPECT_EQ(MailId(first, "alpha report"), "") << "only two a page";
    // The next page, from the link the page gives.
    const std::string head = Shown(first, "next \\[([^\\]]+)\\]");
    const std::string headID = Shown(first, "next \\[[^\\]]+\\] \\[([0-9]+)\\]");
    ASSERT_FALSE(headID.empty()) << first.body;
    const auto second = AsTaro({{"GET", "?page=MailFolder&FID=Inbox&Rows=2&Head=" + head + "&HID=" + headID}});
    ASSERT_EQ(second.size(), 2u);
    EXPECT_FALSE(MailId(second[1], "alpha report").empty()) << second[1].body;
    EXPECT_EQ(MailId(second[1], "beta"), "") << second[1].body;
    EXPECT_EQ(Shown(second[1], "next \\[[^\\]]+\\] \\[([0-9]+)\\]"), "") << "the last page";
    const auto whole = AsTaro({{"GET", "?page=MailFolder&FID=Inbox&Rows=20"}});
    ASSERT_EQ(whole.size(), 2u);
    const std::string alpha = MailId(whole[1], "alpha report");
    EXPECT_FALSE(alpha.empty()) << whole[1].body;
    // Without a folder or a page size the page shows the Inbox, twenty a page.
    const auto plain = AsTaro({{"GET", "?page=MailFolder"}});
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[1].error, "") << plain[1].body;
    EXPECT_EQ(MailId(plain[1], "alpha report"), alpha) << plain[1].body;
    EXPECT_FALSE(MailId(plain[1], "beta").empty()) << plain[1].body;

    // Moved into Work, a filter and a forwarding rule made, a search.
    const auto filed = AsTaro({
        Posted("rw=1&page=MailFolder&Do=Move&FID=Inbox&PID=" + work + "&EID=" + alpha, "?page=MailFolder"),
        Posted("rw=1&page=MailFilter&Do=Add&Name=reports&FID=" + work +
                   "&ConditionCount=1&Type0=Subject&Text0=report&Expr0=CO",
               "?page=MailFilter"),
        Posted("rw=1&page=MailSignature&Do=AddRule&Name=boss&ConditionCount=1&Type0=From&Text0=boss&Expr0=CO"
               "&addressCount=1&address0=me%40elsewhere.example",
               "?page=MailSignature"),
        {"GET", "?page=MailFolder&FID=Inbox&Text=gamma"},
    });
    ASSERT_EQ(filed.size(), 5u);
    for (size_t i = 1; i < filed.size(); ++i)
        EXPECT_EQ(filed[i].error, "") << filed[i].body;
    EXPECT_EQ(MailId(filed[4], "gamma report"), gamma) << filed[4].body;
    EXPECT_EQ(MailId(filed[4], "beta"), "") << "the search shows only hits";
    // A word of the text alone, which lies in the received mail's raw message.
    const auto byText = AsTaro({{"GET", "?page=MailFolder&FID=Inbox&Text=figures"}});
    ASSERT_EQ(byText.size(), 2u);
    EXPECT_EQ(MailId(byText[1], "gamma report"), gamma) << byText[1].body;
    EXPECT_EQ(MailId(byText[1], "beta"), "") << byText[1].body;
    EXPECT_EQ(StoredMail(), (std::vector<std::string>{"Inbox 2 beta gamma report", "Trash 0", "Work 1 alpha report",
                                                       "Filters 1", "AutoForward 1"}));

    // The Work folder as an mbox download, read by Python.
    const auto exported = AsTaro({{"GET", "?page=MailMbox&Do=Export&ct=1&FID=" + work}});
    ASSERT_EQ(exported.size(), 2u);
    EXPECT_EQ(exported[1].status, 200);
    EXPECT_EQ(exported[1].headers.at("Content-Type").rfind("application/mbox", 0), 0u)
        << exported[1].headers.at("Content-Type");
    const std::string read = RunPythonReference("read_mbox.py", exported[1].body);
    picojson::value rows;
    ASSERT_TRUE(picojson::parse(rows, read).empty()) << read;
    ASSERT_TRUE(rows.is<picojson::array>()) << read;
    ASSERT_EQ(rows.get<picojson::array>().size(), 1u) << read;
    const picojson::array& row = rows.get<picojson::array>()[0].get<picojson::array>();
    EXPECT_EQ(row[0].get<std::string>(), "Boss <boss@example.com>");
    EXPECT_EQ(row[1].get<std::string>(), "alpha report");
    EXPECT_EQ(row[2].get<std::string>().rfind("The alpha figures.\n", 0), 0u) << row[2].get<std::string>();
    // Sent mail is not exported.
    const auto notExported = AsTaro({{"GET", "?page=MailMbox&Do=Export&ct=1&FID=sent"}});
    ASSERT_EQ(notExported.size(), 2u);
    EXPECT_TRUE(Shows(notExported[1], "Error code: 301")) << notExported[1].body;

    // Into the Trash, and the Trash emptied.
    const auto thrown = AsTaro({
        Posted("rw=1&page=MailFolder&Do=Delete&FID=Inbox&EID=" + beta, "?page=MailFolder"),
    });
    ASSERT_EQ(thrown.size(), 2u);
    EXPECT_EQ(thrown[1].error, "") << thrown[1].body;
    EXPECT_EQ(StoredMail()[1], "Trash 1 beta");
    const auto emptied = AsTaro({Posted("rw=1&page=MailFolder&Do=EmptyTrash", "?page=MailFolder")});
    ASSERT_EQ(emptied.size(), 2u);
    EXPECT_EQ(emptied[1].error, "") << emptied[1].body;
    EXPECT_EQ(StoredMail(), (std::vector<std::string>{"Inbox 1 gamma report", "Trash 0", "Work 1 alpha report",
                                                       "Filters 1", "AutoForward 1"}));

    // Another site's form changes no rule.
    const auto forged = AsTaro({{"POST", "", "rw=1&page=MailSignature&Do=AddRule&Name=forged&addressCount=1"
                                             "&address0=thief%40elsewhere.example"}});
    ASSERT_EQ(forged.size(), 2u);
    EXPECT_EQ(forged[1].error, "14011");
    EXPECT_EQ(StoredMail().back(), "AutoForward 1");
}

} // namespace
} // namespace browser_tests
