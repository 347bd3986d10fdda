#include "ResourceRoot.h"
#include "SelfTest.h"

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The self-test reports a failure in one line of its own. The image decoders write their own complaints
// about a broken file straight to standard error, so while the test runs, standard error goes nowhere
// and the report goes to a copy of the original.
int selfTest()
{
    const int original = dup(STDERR_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::FILE* report = original >= 0 ? fdopen(original, "w") : nullptr;
    if (!report || nowhere < 0 || dup2(nowhere, STDERR_FILENO) < 0) {
        if (report)
            std::fclose(report);
        if (nowhere >= 0)
            close(nowhere);
        return runSelfTest(bundleResourceRoot(), stdout, stderr);
    }
    close(nowhere);
    const int status = runSelfTest(bundleResourceRoot(), stdout, report);
    std::fclose(report);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // The program path counts too: any whole argument equal to the flag selects the self-test.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--self-test") == 0)
            return selfTest();
    }
    std::fputs("Tumblefur: the desktop interface is not built yet; run with --self-test.\n", stderr);
    return 1;
}
