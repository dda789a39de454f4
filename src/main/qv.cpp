// Program entry of qv: the CGI program and the command-line maintenance tool.
// The page runner and the command objects are registered before the run;
// neither reads anything until a request runs a page.
#include "QV/command/HQVCommand.h"
#include "QV/dbcommand/HDBCommandObjects.h"
#include "QV/program/ProgramEntry.h"
#include "QV/system/root/HQVPageScript.h"

int main(int argc, char** argv)
{
    HQVPageScript pageScript;
    pageScript.Install();
    InstallCommandObjects();
    InstallDBCommandObjects();
    return RunProgram(argc, argv);
}
