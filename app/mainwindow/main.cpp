#include "app/mainwindow/ProgramEntry.h"

int main() { return RunQuendrix(); }
