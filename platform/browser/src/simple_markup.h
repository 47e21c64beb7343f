// Short markup of the plainest kind, parsed without starting the HTML parser:
// text and inline elements such as
//   <a id='qvfind' href='qvc://2125550100'>(212) 555-0100</a>
// which is what gets pasted into a page most often (a paste costs one parse).
#pragma once

#include <libxml/tree.h>

#include <string_view>
#include <vector>

namespace kt::browser::tree {

// Parses `html` into new nodes of `doc` (unlinked) when it is plain enough:
// a sequence of text runs and elements of a few inline kinds (a, b, i, em,
// strong, span, font, u), each element holding one text run, attributes
// quoted and free of references, text free of control characters and of
// references other than &amp; &lt; &gt; &quot; &#39; and decimal ones for
// printable ASCII, no run only white space. The nodes are those the HTML
// parser makes of the same markup. False (and nothing made) for anything else.
bool ParseSimpleMarkup(xmlDoc* doc, std::string_view html, std::vector<xmlNode*>* nodes);

}  // namespace kt::browser::tree
