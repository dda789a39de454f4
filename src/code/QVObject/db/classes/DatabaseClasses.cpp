// Registration of the database application's classes (see DatabaseClasses.h).
#include "QVObject/db/classes/DatabaseClasses.h"

#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/calc/DBCalculator.h"
#include "QVObject/db/catalogue/DBImportConversion.h"
#include "QVObject/db/catalogue/DBSmallClasses.h"
#include "QVObject/db/catalogue/DBStoreClasses.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "QVObject/db/comments/HDBRecordComments.h"
#include "QVObject/db/convert/HDBVanto80ToQuaden90.h"
#include "QVObject/db/copy/HDBRecordCopier.h"
#include "QVObject/db/feeds/HDBFeeds.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/formats/HDBRowConditionFormats.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/index/DBCompositeIndex.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/links/HDBDefault.h"
#include "QVObject/db/links/HDBMyLinks.h"
#include "QVObject/db/links/HDBScripts.h"
#include "QVObject/db/logs/HDBLibraryLogConf.h"
#include "QVObject/db/mailimport/HDBMailRecordConf.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/templates/HDBTemplate.h"
#include "QVObject/db/totals/HDBTotalings.h"
#include "QVObject/db/views/HDBView.h"
#include "objects/model/HObjectRegistry.h"

// Makes the application's stored classes known by name and hooks the import steps of higher layers
// into the catalogue, which cannot call them directly. The registrations run between setting and
// clearing an observer, so that the classes are also noted as allowed in a database store. The
// registering objects are function-local statics: they are constructed on the first call, live
// until the process ends and are skipped by later calls. A later call merely sets the same hooks
// again and switches the observer on and off.
void RegisterDatabaseClasses()
{
    // The lambda asks for the converter only when an import runs, so registration does not create
    // it.
    SetDBImportConverter([](HObject* inner) { GetVanto80ToQuaden90().ConvertApplication(inner); });
    // Joins two clearing steps into the one hook the catalogue offers; both act on the inner
    // object of the imported database.
    SetDBImportTargetClearer([](HObject* inner) {
        ClearConditionTargets(inner);
        ClearRemindTargets(inner);
    });
    // The database stores that come from outside may hold these classes.
    SetClassRegistrationObserver(NoteDatabaseStoreClass);
    // A new stored class belongs between this line and the clearing of the observer. Registered
    // after that point, it could still be re-created by name but would not be noted, and
    // RequireDatabaseStoreClasses judges uploaded stores by the noted classes.
    static const HObjectRegister<HDBFolder> folder;
    static const HObjectRegister<HDBDatabase> database;
    // The access classes are registered one by one, because registration goes by the exact class
    // name; registering a base class does not cover the classes derived from it.
    static const HObjectRegister<HDBAccess> access;
    static const HObjectRegister<HDBAllAccess> allAccess;
    static const HObjectRegister<HDBCreateAccess> createAccess;
    static const HObjectRegister<HDBAdvancedAccess> advancedAccess;
    // An index is stored as a map object and its node objects, and the relation forms have nodes
    // of their own. Each needs its registration, or a store holding such an index could not be
    // re-created completely.
    static const HObjectRegister<HDBIndexMap> indexMap;
    static const HObjectRegister<HDBIndexNode> indexNode;
    static const HObjectRegister<HDBIndexRelation> indexRelation;
    static const HObjectRegister<HDBIndexRelationNode> indexRelationNode;
    static const HObjectRegister<HDBCompositeIndexMap> compositeIndexMap;
    static const HObjectRegister<HDBCompositeIndexNode> compositeIndexNode;
    static const HObjectRegister<HDBCompositeIndexRelation> compositeIndexRelation;
    static const HObjectRegister<HDBCompositeIndexRelationNode> compositeIndexRelationNode;
    static const HObjectRegister<HDBField> field;
    static const HObjectRegister<HDBFields> fields;
    static const HObjectRegister<HDBRecord> record;
    static const HObjectRegister<HDBRecords> records;
    static const HObjectRegister<HDBRecordsRelation> recordsRelation;
    static const HObjectRegister<HDBCalculator> calculator;
    static const HObjectRegister<HDBTimeCalculator> timeCalculator;
    // From here on many entries come in pairs, a list class and the class of its items. Both
    // halves are needed: the list alone could not bring back what it holds.
    static const HObjectRegister<HDBQueries> queries;
    static const HObjectRegister<HDBQuery> query;
    static const HObjectRegister<HDBFormViews> formViews;
    static const HObjectRegister<HDBFormView> formView;
    static const HObjectRegister<HDBDividers> dividers;
    static const HObjectRegister<HDBConditionFormats> conditionFormats;
    static const HObjectRegister<HDBConditionFormat> conditionFormat;
    static const HObjectRegister<HDBRowConditionFormats> rowConditionFormats;
    static const HObjectRegister<HDBRowConditionFormat> rowConditionFormat;
    static const HObjectRegister<HDBViews> views;
    static const HObjectRegister<HDBView> view;
    static const HObjectRegister<HDBFieldRelations> fieldRelations;
    static const HObjectRegister<HDBFieldRelation> fieldRelation;
    static const HObjectRegister<HDBRecordCopiers> recordCopiers;
    static const HObjectRegister<HDBRecordCopier> recordCopier;
    static const HObjectRegister<HDBFeeds> feeds;
    static const HObjectRegister<HDBFeed> feed;
    static const HObjectRegister<HDBRecordComments> recordComments;
    static const HObjectRegister<HDBRecordComment> recordComment;
    static const HObjectRegister<HDBWstPortlets> portlets;
    static const HObjectRegister<HDBWstPortlet> portlet;
    static const HObjectRegister<HDBAppLinks> appLinks;
    static const HObjectRegister<HDBAppLink> appLink;
    // A class without the database prefix, registered here as well so that it is noted along with
    // the others while the observer is set.
    static const HObjectRegister<HAgent> agent;
    // Registers its classes in a function of its own. The call has to stay inside the observed
    // stretch so that those classes are noted too.
    RegisterMailRecordClasses();
    static const HObjectRegister<HDBTotalings> totalings;
    static const HObjectRegister<HDBTotaling> totaling;
    static const HObjectRegister<HDBGraphs> graphs;
    static const HObjectRegister<HDBGraph> graph;
    static const HObjectRegister<HDBNotificationConditionList> notificationConditions;
    static const HObjectRegister<HDBNotificationCondition> notificationCondition;
    static const HObjectRegister<HDBMyLinks> myLinks;
    static const HObjectRegister<HDBMyLink> myLink;
    static const HObjectRegister<HDBScripts> scripts;
    static const HObjectRegister<HDBScript> script;
    // Named in the plural because "default" is a C++ keyword; "template" is one as well, hence
    // databaseTemplate below.
    static const HObjectRegister<HDBDefault> defaults;
    static const HObjectRegister<HDBTemplates> templates;
    static const HObjectRegister<HDBTemplate> databaseTemplate;
    static const HObjectRegister<HDBLibraryLogConf> libraryLogConf;
    // Ends the noting. Left set, the observer would also take in classes that other parts of the
    // program register later, and stores from outside would then be allowed to hold them.
    SetClassRegistrationObserver(nullptr);
}
