// The shared runner of Python reference scripts, built into this test program
// so that it runs the scripts of this folder's fixtures/.
#include "../TXTools/PythonReference.cpp"
