// The decoder stand-in as the library's tests use it: scripted answers and fault injection.
#pragma once

#include "decoderstandin.h"

using FakeDecoder = DecoderStandin;
