#include <cstdio>

int main()
{
    std::fputs("Tumblefur: the desktop interface is not built yet; run with --self-test.\n", stderr);
    return 1;
}
