// Program entry of qv: the CGI program and the command-line maintenance tool.
// The page runner is registered before the run; it reads nothing until a
// request runs a page.
#include "QV/program/ProgramEntry.h"
#include "QV/system/root/HQVPageScript.h"

int main(int argc, char** argv)
{
    HQVPageScript pageScript;
    pageScript.Install();
    return RunProgram(argc, argv);
}
