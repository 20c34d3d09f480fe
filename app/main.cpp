#include <cstdio>

int main()
{
    std::puts("Quendrix: the main window is not built yet.");
    return 0;
}
