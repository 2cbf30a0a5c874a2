/*
 * Converts a folder comment between its stored text and one line per row, and supplies the row
 * macro names and the trailing blank count.
 */
#include "dialogs/folder_properties/comment_lines.h"

#include "core/base/strings.h"

namespace nv {

std::vector<std::string> CommentLines(const std::string& comment) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < comment.size()) {
        const size_t lf = comment.find('\n', start);
        size_t end = lf == std::string::npos ? comment.size() : lf;
        const size_t next = lf == std::string::npos ? comment.size() : lf + 1;
        // "a\r\n\r\nb\r\n" yields "a", "" and "b"; the end > start test keeps an empty line from
        // looking at the character before it.
        if (end > start && comment[end - 1] == '\r') --end;
        lines.push_back(comment.substr(start, end - start));
        start = next;
    }
    return lines;
}

std::string JoinCommentLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "\r\n";
        text += lines[i];
    }
    return text;
}

std::string CommentMacroName(int row) { return "%FCommentLine" + std::to_string(row) + "%"; }

int TrailingEmptyCommentLines(const std::vector<std::string>& lines) {
    int n = 0;
    // {"a", "", " "} gives 2, while {"", ""} gives 1.
    for (size_t i = lines.size(); i > 1 && Trim(lines[i - 1]).empty(); --i) ++n;
    return n;
}

}  // namespace nv
