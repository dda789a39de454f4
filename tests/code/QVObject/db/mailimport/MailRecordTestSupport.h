// Test fixture of the mail-to-record settings and editor: the one database
// of DBDesignRightTest with a field of every type the settings map, the
// owner acting, and a server object whose mail key seals secrets.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/mailimport/HDBMailRecordConf.h"
#include "QVObject/db/mailimport/HDBMailRecordLists.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"

// The installation's qv.ini as far as mail secrets go.
class MailKeyServer : public HGeneralServer {
public:
    MailKeyServer() { SetServer(this); }
    ~MailKeyServer() override { SetServer(nullptr); }
    const char* GetMailSecretKey() override { return key.c_str(); }
    std::string key = "8f2c1e0d4b6a39587766554433221100ffeeddccbbaa99887766554433221100";
};

class DBMailRecordTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        from = NewField("String")->GetID();
        subject = NewField("String")->GetID();
        dateText = NewField("String")->GetID();
        dateTime = NewField("DateTime")->GetID();
        dateOnly = NewField("Date")->GetID();
        body = NewField("Text")->GetID();
        files = NewField("File")->GetID();
        source = NewField("File")->GetID();
        amount = NewField("Number")->GetID();
        conf = GetMailRecordConfByDID(did);
    }
    void Rebind() override
    {
        DBDesignRightTest::Rebind();
        conf = FindMailRecordConfByDID(did);
    }
    static std::string Text(HObject* object, const char* name)
    {
        const char* text = object->GetProperty(name)->GetText();
        return text ? text : "";
    }

    MailKeyServer server;
    HDBMailRecordConf* conf = nullptr;
    uint32_t from = 0, subject = 0, dateText = 0, dateTime = 0, dateOnly = 0, body = 0, files = 0, source = 0,
             amount = 0;
};
