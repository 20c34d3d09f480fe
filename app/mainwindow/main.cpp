// The program's entry point.
#include "app/mainwindow/ProgramEntry.h"

int main(int argc, char** argv) { return RunQuendrix(argc, argv); }
