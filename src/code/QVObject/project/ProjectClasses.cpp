// Registration of the projects' stored classes (see ProjectClasses.h).
#include "QVObject/project/ProjectClasses.h"

#include "QVObject/project/HProject.h"
#include "QVObject/project/HProjectDoc.h"
#include "QVObject/project/HProjectList.h"
#include "QVObject/project/HProjectSets.h"
#include "QVObject/project/HProjectTask.h"
#include "QVObject/project/HProjectTaskRelation.h"
#include "QVObject/project/HProjectTheme.h"
#include "objects/model/HObjectRegistry.h"

void RegisterProjectClasses()
{
    static const HObjectRegister<HProjectObject> object;
    static const HObjectRegister<HProject> project;
    static const HObjectRegister<HProjectTheme> theme;
    static const HObjectRegister<HProjectTask> task;
    static const HObjectRegister<HProjectDoc> document;
    static const HObjectRegister<HProjectThemeSet> themes;
    static const HObjectRegister<HProjectTaskSet> tasks;
    static const HObjectRegister<HProjectDocSet> documents;
    static const HObjectRegister<HProjectList> list;
    static const HObjectRegister<HProjectRelationList> relationList;
    static const HObjectRegister<HProjectTaskRelation> taskRelation;
}
