/*
 * Entry point: sets up the process heap, then hands control to runClient.
 */
#include "bulkmemory.h"
#include "startup.h"

int main(int argc, char *argv[])
{
    platform::restartWithHugePageHeap(argv);
    platform::keepFreedHeap();
    // runClient returns 0 on every path, so the exit status is always 0.
    return runClient(argc, argv);
}
