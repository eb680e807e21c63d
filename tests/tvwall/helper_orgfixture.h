#pragma once
// The demo organisation loaded into a device manager, for the wall screens' name look-ups.
#include <memory>

class CDeviceManager;

struct OrgFixture
{
    OrgFixture();
    ~OrgFixture();
    std::unique_ptr<CDeviceManager> devices;
};
