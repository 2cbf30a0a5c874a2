#pragma once
// Escaping a value for the place it stands in an HTML page. Each form keeps the value what it was for
// the reader of that place (the browser's HTML, JavaScript or CSS parser) and lets no character of it
// end the place early: no tag, attribute, string or element can be opened or closed by a value.
#include <string>

namespace nv {

// Element text: &, < and > as entities; a line break (CR LF, CR or LF) as "<br>".
std::string EscapeHtmlText(const std::string& text);
// A quoted attribute value: &, <, >, " and ' as entities.
std::string EscapeHtmlAttr(const std::string& text);
// An attribute value without quotes: also white space, = and ` as entities.
std::string EscapeHtmlBareAttr(const std::string& text);
// The inside of a JavaScript string literal (either quote, or a template literal): every ASCII
// character but letters, digits and _ . , : / @ # + - % as \xHH. The result holds no quote, blank,
// "<", "&", "=" or "*", so it is also fit for any attribute, a script element and a script comment.
std::string EscapeJsString(const std::string& text);
// CSS: every ASCII character but letters, digits and _ . , # % - as a six-digit \HHHHHH escape; fit
// for a style element, a style attribute and the inside of a CSS string.
std::string EscapeCss(const std::string& text);

}  // namespace nv
