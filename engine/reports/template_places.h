#pragma once
// An operator's HTML template cut into runs by the place each byte stands in the page (element text,
// a quoted or bare attribute value, a JavaScript string or code in an event attribute or a script
// element, CSS), so that a macro's value can be escaped for its place. The template itself is never
// changed: the runs joined give it back byte for byte.
#include <string>
#include <string_view>
#include <vector>

#include "core/text/macro_text.h"

namespace nv {

struct TTemplateRun {
    std::string Text;
    TMacroQuoting Place = TMacroQuoting::HtmlText;
};

// Neighbouring runs have different places. A page that is not well formed still splits: the reading
// follows the browser's tokenizer far enough to know where a value would stand.
std::vector<TTemplateRun> SplitTemplateByPlace(std::string_view html);

}  // namespace nv
