#pragma once
// What the page checks read in a fetched page: its comments removed, and the links of its frame and
// image tags found in one pass over the page, each resolved against the page's address.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace nv {

// Removes "<!--" ... "-->" blocks, then turns tabs and line ends into blanks.
void StripHtmlComments(std::string& text);

// Where lowerText (lower case) first stands in text at or after from, ignoring the case of ASCII letters;
// npos when nowhere.
size_t FindNoCase(std::string_view text, size_t from, std::string_view lowerText);

// The links of one tag ("<frame " or "<img ") of a page, in page order. A tag's attribute text runs from
// the end of its name to the next ">"; its link is the value after the first "src" there (after blanks
// and "="): quoted ('...' or "...", the closing quote before the ">") or the first blank-separated word,
// combined with the page's address. A tag without "src", without a value or whose value does not combine
// gives none; a tag with no ">" after it ends the links. One pass over the page whatever it holds: a
// "src" or ">" that many tags share is read once.
class TPageLinkScanner {
public:
    // page must outlive the scanner. stop (may be empty) is asked now and then; once it answers true the
    // scan ends and Stopped() tells so.
    TPageLinkScanner(std::string_view page, std::string_view tag, std::string baseURL,
                     std::function<bool()> stop = {});
    // The next link as an absolute URL, empty when there is none left. A link equal to the one given
    // last is not given again: tags one after another with the same link (many tags sharing one "src",
    // say) give it once.
    std::string Next();
    bool Stopped() const { return stopped_; }

private:
    bool SrcValue(size_t src, std::string& value) const;

    std::string_view text_;
    std::string tag_;  // lower case
    std::string base_;
    std::function<bool()> stop_;
    size_t pos_ = 0;         // where the next tag is looked for
    size_t close_ = 0;       // the first ">" at or after pos_ once known (npos: none)
    bool closeKnown_ = false;
    size_t src_ = 0;         // the first "src" at or after pos_ once known (npos: none)
    bool srcKnown_ = false;
    size_t lastSrc_;         // the "src" whose value was read last
    std::string lastValue_;  // the value combined last
    std::string lastLink_;   // the link given last
    bool haveValue_ = false;
    bool done_ = false;
    bool stopped_ = false;
    unsigned sinceAsked_ = 0;
};

}  // namespace nv
