#pragma once
// The folder comment as the comment grid edits it: one line per row, lines joined with CR LF, and the
// macro name each row gives its line in alert texts.
#include <string>
#include <vector>

namespace nv {

// The lines of a comment: split at CR LF (a lone LF counts too); a break at the very end starts no
// further line, and an empty comment has none.
std::vector<std::string> CommentLines(const std::string& comment);
// The lines joined with CR LF, without a break after the last one.
std::string JoinCommentLines(const std::vector<std::string>& lines);
// "%FCommentLine<row>%".
std::string CommentMacroName(int row);
// How many lines at the end hold nothing but blanks; the first line never counts.
int TrailingEmptyCommentLines(const std::vector<std::string>& lines);

}  // namespace nv
