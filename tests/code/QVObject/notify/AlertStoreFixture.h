// Test fixture of the personal alerts: the personal-store fixture with the
// system's "Config" beside the users, and makers of events.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../common/PersonalStoreTest.h"
#include "../common/StoreSnapshot.h"
#include "../common/StoredUsers.h"
#include "QVObject/common/HInternalAlertData.h"
#include "TXTools/values/HValue.h"
#include "ThrownCode.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HTarget.h"

// Supplies a store with a committed "Config" child before a test body runs, events that differ
// only in application, key, object id and time, and a reader that turns a stored property back
// into text. A test passes an event to the store, then compares the entry's properties through
// that reader.
class AlertStoreFixture : public PersonalStoreTest {
protected:
    AlertStoreFixture()
    {
        RegisterBTreeApplicationClasses();
        AddRootChild(store, "Config");
        Commit();
    }

    static HInternalAlertData Event(const char* app, const char* key, const char* oid, int32_t time)
    {
        // CTime and MTime both take the one time given, so a test that needs them apart changes
        // the field afterwards.
        HInternalAlertData alert;
        alert.AppName = app;
        alert.DBKey.SetString(key);
        alert.OID = oid;
        alert.CreateorID = 7;
        alert.Creator = "creator";
        alert.CTime = time;
        alert.ModifierID = 8;
        alert.Modifier = "modifier";
        alert.MTime = time;
        alert.Subject = "subject";
        alert.Data = "data";
        alert.URL = "https://example.invalid/item";
        return alert;
    }

    // Texts as they are, integers in decimal.
    static std::string Text(HObject* object, const char* name)
    {
        // A null object reads like a property without text.
        if (!object)
            return "";
        const HValue* value = object->GetProperty(name);
        if (value->GetTag() == HValue::kInteger)
            return std::to_string(value->GetInt());
        const char* text = value->GetString();
        return text ? text : "";
    }
};
