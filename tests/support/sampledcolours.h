#pragma once
// How many colours a picture shows: a blank or unpainted screenshot shows one or two.
#include <QImage>

namespace clienttest {
// Distinct colours among the pixels sampled every `step` pixels across and down.
int sampledColours(const QImage &image, int step);
} // namespace clienttest
