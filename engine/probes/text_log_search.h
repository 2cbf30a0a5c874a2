#pragma once
// The scan of a growing text log for new matching lines. The caller (the text-log test) keeps the scan
// state between calls and passes it in and out each time.
#include <cstdint>
#include <functional>
#include <string>

#include "core/model/test_classes.h"

namespace nv {

struct TTextLogScanState {
    int64_t Position = 0;    // byte offset up to which the log has been read
    int64_t SavedSize = 0;   // the log's size at the last finished scan, 0 for none
    int64_t SavedStamp = 0;  // its write stamp then (100 ns units since 1601), 0 for none
    // Which file the position belongs to (device and inode, 0 when not known): a log rotated to a new file
    // is read from its start even when the new file is already longer than the old position.
    uint64_t Device = 0;
    uint64_t Inode = 0;
    bool Started = false;  // a call was made before, whatever the values above say
};

struct TTextLogMatch {
    std::string Line;        // the matched line
    std::string ErrorText;   // why the result is -1
    int64_t SizeAtMatch = 0; // the log's size when the match was found
};

// Reads the complete lines added since the last call and looks for pattern in each (a plain text, or with
// useExpression a text expression). Returns 0 when nothing matched, -1 on an error (ErrorText says which),
// else (the offset of the matched line, line ends before it included) + (the 1-based position of the match
// in the line, 1 for an expression). Without findAll it stops at the first match and the next call goes on
// after it; with findAll the result is the last match. The first call for a log only notes where it ends
// (an empty log: its start). A line is read only once its line end has been written. Never raises.
// A name that leads to a FIFO, device or socket is refused at once, unread, with "File "<name>" is not a
// regular file" (a folder is not found, as before). A call reads no further than the log was long when
// opened, what is written meanwhile being left to the next call; stopped, when given, is asked before
// every block and ends the call with -1.
int64_t TextLogSearch(const std::string& fileName, const std::string& pattern, TTextLogScanState& state,
                      bool useExpression, bool findAll, bool caseSensitive, bool wholeWord, TTextLogMatch& match,
                      const std::function<bool()>& stopped = {});

// The same over the text-log test's run-time position (started, position, size, stamp, file identity).
// Once started, a call never takes itself for the first one, even when nothing was noted yet.
int64_t TextLogSearch(const std::string& fileName, const std::string& pattern, TTextLogPosition& position,
                      bool useExpression, bool findAll, bool caseSensitive, bool wholeWord, std::string& matchedLine,
                      std::string& errorText, int64_t& sizeAtMatch, const std::function<bool()>& stopped = {});

}  // namespace nv
