#pragma once
// A server port as the files the program keeps per login name it.
#include <QString>

namespace ServerPort {
// The port as typed, in one spelling: blanks around it dropped and, for a number, the zeros
// before it ("09000" and " 9000" are 9000); any other text as it stands.
QString canonical(const QString &typed);
} // namespace ServerPort
