// Fixture of the value viewer tests: the one database of DBCalcTest with a
// record, a script host that collects the page output and answers the
// request parameters ("IMG_PATH" is "/img"), a server whose script address
// is "qv.cgi", and the system's "Config".
#pragma once

#include <memory>
#include <string>

#include "../../../script/ScriptTestHost.h"
#include "db/DBCalcTestSupport.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/viewers/DBFileValueOutput.h"
#include "QVObject/db/viewers/HDBRecordValueViewer.h"
#include "QVObject/db/viewers/HDBRecordValueViewerFactory.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"

class ViewerTestServer : public HGeneralServer {
public:
    const char* GetScriptFileName() override { return "qv.cgi"; }
};

class DBValueViewerTest : public DBCalcTest {
protected:
    void SetUp() override
    {
        DBCalcTest::SetUp();
        SetServer(&server);
        host = std::make_unique<ScriptTestHost>();
        host->SetParameter("IMG_PATH", "/img");
        config = AddRootChild(main, "Config");
        record = NewRecordInDatabase(inner, 0);
        system.fileDirectory = scratch / "files";
    }
    void TearDown() override
    {
        host.reset();
        SetServer(nullptr);
        GetDBViewerHooks() = HDBViewerHooks();
        DBCalcTest::TearDown();
    }

    std::string Show(HDBRecordValueViewer* viewer, HObject* shown)
    {
        return host->Written([&] { viewer->Write(shown); });
    }
    std::string ShowText(HDBRecordValueViewer* viewer, HObject* shown)
    {
        return host->Written([&] { viewer->WriteText(shown); });
    }
    static HDBRecordValueViewer* ViewerOf(HDBField* field, HDBView* view = nullptr)
    {
        return GetDBRecordValueViewerFactory().Create(field, view, 0);
    }
    // The record's value of the field set, then written by a new viewer.
    std::string ShowValue(HDBField* field, const HValue& value, HDBView* view = nullptr)
    {
        record->SetValue(field->GetID(), value);
        return Show(ViewerOf(field, view), record);
    }
    static HValue Str(const char* text) { return HValue().SetString(text); }
    static HValue Int(int32_t number) { return HValue().SetInt(number); }

    ViewerTestServer server;
    std::unique_ptr<ScriptTestHost> host;
    HTarget* config = nullptr;
    HDBRecord* record = nullptr;
};
