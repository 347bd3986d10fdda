#include "ResourceRoot.h"
#include "SelfTest.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // The program path counts too: any whole argument equal to the flag selects the self-test.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--self-test") == 0)
            return runSelfTest(bundleResourceRoot(), stdout, stderr);
    }
    std::fputs("Tumblefur: the desktop interface is not built yet; run with --self-test.\n", stderr);
    return 1;
}
