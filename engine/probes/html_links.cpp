#include "engine/probes/html_links.h"

#include <algorithm>
#include <cstring>

#include "engine/net/http_transfer.h"

namespace nv {

namespace {

constexpr size_t npos = std::string_view::npos;

// Tags looked at between two questions whether the scan is to stop.
constexpr unsigned kTagsPerStopQuestion = 256;

char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

constexpr std::string_view kOpen = "<!--";

// How many characters of a "<!--" that begins in the kept text[0, write) and ends in the unread
// text[from, end) stand in the kept text (1 to 3); 0 when none stands across the two.
size_t OpenAcrossJoin(const std::string& text, size_t write, size_t from) {
    for (size_t kept = 3; kept >= 1; --kept) {
        const size_t rest = kOpen.size() - kept;
        if (write >= kept && text.size() - from >= rest &&
            std::string_view(text).substr(write - kept, kept) == kOpen.substr(0, kept) &&
            std::string_view(text).substr(from, rest) == kOpen.substr(kept))
            return kept;
    }
    return 0;
}

}  // namespace

void StripHtmlComments(std::string& text) {
    // Both steps work in place (the text only gets shorter), so a page of many MB is not copied.
    // Each time the first "<!--" goes with everything up to the first "-->" after it; the first "<!--"
    // without one ends the removal. Taking a block out joins the text before it to the text after it,
    // and the join can form a "<!--" of its own ("<<!-- a -->!--" leaves "<!--"), which is then the first
    // and goes too. Only the last three characters kept can start such a one, so the page is read once.
    size_t write = 0;  // text[0, write) is kept; it holds no "<!--"
    size_t from = 0;   // text[from, end) is not read yet
    for (;;) {
        const size_t kept = OpenAcrossJoin(text, write, from);
        size_t open = npos;
        if (kept == 0) {
            open = text.find(kOpen.data(), from, kOpen.size());
            if (open == npos) break;
        }
        const size_t close = text.find("-->", kept ? from + kOpen.size() - kept : open + kOpen.size());
        if (close == npos) break;
        if (kept) {
            write -= kept;
        } else {
            std::copy(text.begin() + static_cast<std::ptrdiff_t>(from),
                      text.begin() + static_cast<std::ptrdiff_t>(open),
                      text.begin() + static_cast<std::ptrdiff_t>(write));
            write += open - from;
        }
        from = close + 3;
    }
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
              text.begin() + static_cast<std::ptrdiff_t>(write));
    text.resize(write + (text.size() - from));
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            text[out++] = ' ';
            ++i;
        } else if (c == '\t' || c == '\r' || c == '\n') {
            text[out++] = ' ';
        } else {
            text[out++] = c;
        }
    }
    text.resize(out);
}

size_t FindNoCase(std::string_view text, size_t from, std::string_view lowerText) {
    const size_t m = lowerText.size();
    if (m == 0) return from <= text.size() ? from : npos;
    if (text.size() < m) return npos;
    const char first = lowerText[0];
    const bool letter = first >= 'a' && first <= 'z';
    const size_t last = text.size() - m;  // the last place the text can start
    for (size_t at = from; at <= last; ++at) {
        if (!letter) {
            // Not a letter: only itself matches, and memchr finds it fast.
            const void* hit = std::memchr(text.data() + at, first, last - at + 1);
            if (!hit) return npos;
            at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
        } else if (LowerByte(text[at]) != first) {
            continue;
        }
        size_t k = 1;
        while (k < m && LowerByte(text[at + k]) == lowerText[k]) ++k;
        if (k == m) return at;
    }
    return npos;
}

TPageLinkScanner::TPageLinkScanner(std::string_view page, std::string_view tag, std::string baseURL,
                                   std::function<bool()> stop)
    : text_(page), base_(std::move(baseURL)), stop_(std::move(stop)), lastSrc_(npos) {
    for (const char c : tag) tag_ += LowerByte(c);
    // Without a tag nothing marks a link.
    done_ = tag_.empty();
}

bool TPageLinkScanner::SrcValue(size_t src, std::string& value) const {
    // Every search stays within the attribute text (before close_): what lies past it is another tag's.
    size_t i = src + 3;
    while (i < close_ && (text_[i] == ' ' || text_[i] == '=')) ++i;
    if (i >= close_) return false;
    const char quote = text_[i];
    if (quote == '"' || quote == '\'') {
        const void* end = std::memchr(text_.data() + i + 1, quote, close_ - i - 1);
        if (!end) return false;
        value.assign(text_.data() + i + 1, static_cast<const char*>(end));
        return true;
    }
    // The first blank-separated word (a tab separates words too).
    const auto begin = text_.begin() + static_cast<std::ptrdiff_t>(i);
    const auto end = std::find_if(begin, text_.begin() + static_cast<std::ptrdiff_t>(close_),
                                  [](char c) { return c == ' ' || c == '\t'; });
    value.assign(begin, end);
    return true;
}

std::string TPageLinkScanner::Next() {
    while (!done_) {
        if (stop_ && ++sinceAsked_ >= kTagsPerStopQuestion) {
            sinceAsked_ = 0;
            if (stop_()) {
                stopped_ = done_ = true;
                break;
            }
        }
        const size_t at = FindNoCase(text_, pos_, tag_);
        if (at == npos) {
            done_ = true;
            break;
        }
        pos_ = at + tag_.size();
        // The ">" and the "src" found for an earlier tag serve every later one that starts before them:
        // each is looked for again only once the tags have passed it, so the page is read once.
        if (!closeKnown_ || close_ < pos_) {
            close_ = text_.find('>', pos_);
            closeKnown_ = true;
        }
        if (close_ == npos) {
            // No ">" after this tag, nor after any later one.
            done_ = true;
            break;
        }
        if (!srcKnown_ || (src_ != npos && src_ < pos_)) {
            src_ = FindNoCase(text_, pos_, "src");
            srcKnown_ = true;
        }
        if (src_ == npos || src_ >= close_) {
            // No "src" in this attribute text; the tags before its ">" have a part of it as theirs.
            pos_ = close_;
            continue;
        }
        // A tag whose attribute text ends at the same ">" with the same "src" has the same value.
        if (src_ == lastSrc_) continue;
        lastSrc_ = src_;
        std::string value;
        if (!SrcValue(src_, value)) continue;
        // The same value gives the same link as the last one combined: given last, or none.
        if (haveValue_ && value == lastValue_) continue;
        haveValue_ = true;
        lastValue_ = value;
        std::string link = CombineUrl(base_, value);
        if (link.empty() || link == lastLink_) continue;
        lastLink_ = link;
        return link;
    }
    return {};
}

}  // namespace nv
