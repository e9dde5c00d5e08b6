// The web links of the displayed element: the "href" of every link ("a" tag) in its HTML
// components, in component order and document order; internal links (to elements of the
// collection) and empty addresses are left out, repeated addresses stay.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TDatabase;

// The value of an attribute in the text of a tag (after its name): quoted or up to a
// blank, "/" or ">". The attribute's name must follow a blank; false when the tag has
// no such attribute.
bool HtmlTagAttribute(std::string_view tag, std::string_view name, std::string& value);
// The same, with where the attribute stands in the tag: from the first character of its
// name (`from`) to just after its value (`to`).
bool HtmlTagAttribute(std::string_view tag, std::string_view name, std::string& value, std::size_t& from,
                      std::size_t& to);
// The "href" values of the "a" tags of one HTML text, entities "&amp;" decoded.
std::vector<std::string> LinksOfHtml(std::string_view html);
// The links of component n (1..100) of the element, or of all its components for 0.
std::vector<std::string> ListHyperlinks(TDatabase& db, std::int32_t element, int component);

}  // namespace qv
