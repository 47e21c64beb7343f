// The page text in pieces, each in one link or in none (see html_document.h).
#include <libxml/tree.h>

#include "browser/html_document.h"
#include "html_tree.h"
#include "text_layout.h"

namespace kt::browser {
namespace {

// The A element with an address that holds `node` below `root`, or null.
xmlNode* LinkAround(xmlNode* node, const xmlNode* root) {
  for (xmlNode* up = node->parent; up && up != root; up = up->parent) {
    std::string href;
    if (up->type == XML_ELEMENT_NODE && tree::IsElement(up, "a") && tree::GetAttribute(up, "href", &href))
      return up;
  }
  return nullptr;
}

}  // namespace

std::vector<PagePiece> HtmlDocument::ReadPieces(std::size_t limit) {
  std::vector<PagePiece> pieces;
  xmlNode* body = Body();
  if (!body) return pieces;
  // A layout of its own, so that the page's kept one (its ranges') is left alone.
  TextLayout layout(body, false);
  std::size_t read = 0;
  const xmlNode* last_link = nullptr;
  for (xmlNode* text = tree::NextText(body, body); text && read < limit; text = tree::NextText(text, body)) {
    std::u16string units;
    layout.Append(text, 0, layout.Units(text), &units);
    if (units.empty()) continue;
    if (units.size() > limit - read) units.resize(limit - read);
    read += units.size();
    xmlNode* link = LinkAround(text, body);
    if (pieces.empty() || link != last_link) {
      PagePiece piece;
      piece.link_node = link;
      if (link) {
        piece.link = ElementFor(link);
        tree::GetAttribute(link, "style", &piece.link_style);
      }
      pieces.push_back(std::move(piece));
      last_link = link;
    }
    pieces.back().text += units;
  }
  return pieces;
}

}  // namespace kt::browser
