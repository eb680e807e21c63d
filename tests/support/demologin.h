#pragma once
// The demo server logged in as the operator logs in, for tests that show its organisation.
#include <QStringList>

namespace clienttest {

// Where the demo server reads its data: the folder beside the SDK, or the tests' own copy
// (which also starts the demo's decoders).
enum class DemoData { Shipped, TestCopy };
// Whether the device states are fetched after the login.
enum class DeviceInfo { Load, Skip };

// The demo server started over with its own schedule off, logged in as admin. False when the
// login failed.
bool logInToDemo(DemoData data = DemoData::Shipped, DeviceInfo info = DeviceInfo::Load);

// As the program starts: every question answered "OK", the shipped skin applied first (tree
// rows take their colours and icons when the organisation is loaded), then the login.
bool logInAfterSkin(DemoData data = DemoData::Shipped);

// The channels of the demo's devices D1001, D1002 and D2001 (up to 16 of each), for a grid of
// 16 windows with moving pictures.
QStringList gridChannels();

} // namespace clienttest
