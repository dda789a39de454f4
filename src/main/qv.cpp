// Program entry of qv: the CGI program and the command-line maintenance tool.
#include "QV/ProgramEntry.h"

int main(int argc, char** argv)
{
    return RunProgram(argc, argv);
}
