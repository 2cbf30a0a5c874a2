#pragma once
// Scanning a growing text log for new lines that hold a text: each call reads only what was appended
// since the position the previous call left in the state, and only whole lines.
#include <cstdint>
#include <string>

#include "core/model/test_classes.h"

namespace nv {

// Searches the lines appended to fileName since state.Position for pattern (a plain text, or with
// useExpression a text expression), case-sensitive and whole-word as asked.
// - The first call (state not started) only marks the end of the file and returns 0.
// - Nothing changed since the last call (same size, write stamp and file): 0 at once.
// - A file shorter than the position, or another file under the name (rotated), is read from its start.
// - A line counts once its line end (CR or LF) is written; a trailing partial line is read again later.
// Returns 0 (no match), the 1-based file offset of the match (without findAll the first new matching
// line, which leaves the position right after it so the next call goes on from there; with findAll the
// last one), or -1 with error set ("File "<name>" not found" for a missing file). Never throws.
int64_t TextLogSearch(const std::string& fileName, const std::string& pattern, TTextLogPosition& state,
                      bool useExpression, bool findAll, bool caseSensitive, bool wholeWord, std::string& matchedLine,
                      std::string& error, int64_t& sizeAtMatch);

}  // namespace nv
