#pragma once
// The one-phrase description of what a text-log test replies with, shown by its editor.
#include <string>

#include "core/model/test_classes.h"

namespace nv {

// "line offset", "file size", or "found line" with the part of the line taken: " [n]" from word n,
// " [-n]" up to word n, " [n..m]" words n to m, " (n..m)" characters n to m.
std::string GetReplyModeText(const TTextLogTest& test);

}  // namespace nv
