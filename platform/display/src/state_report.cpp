/*
 * Renders a StateReport as the line-based text its header lays out, and writes that text to its
 * file. Render walks the windows in order. For each it emits the fixed lines (window through
 * flags), then each optional line only when its field holds a set value (not negative, not empty,
 * or a positive width), and closes it with end. WriteStateFile writes the whole text to a sibling
 * .tmp file and only then renames it onto the path.
 */
#include "state_report.h"

#include <cstdio>
#include <fstream>

namespace kt::display {
namespace {

// Backslash is doubled first, so a written \t or \n can only come from a tab or newline. Carriage
// returns are dropped: a, CR, LF, b becomes a\nb.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c != '\r')
      out += c;
  }
  return out;
}

}  // namespace

std::string StateReport::Render() const {
  std::string out = std::string("popup ") + (popup_open ? "1" : "0") + "\n";
  out += std::string("menu ") + (menu_open ? "1" : "0") + "\n";
  // Numeric lines are formatted here. snprintf cuts anything longer to 159 characters rather than
  // overrunning.
  char line[160];
  for (const Window& w : windows) {
    // Every Window is expected to carry a view; it is read without a check.
    const WindowView& v = *w.view;
    std::snprintf(line, sizeof line, "window %08x %s %d %d %d %d %d\n", kt::ui::HwndToValue(v.snap.hwnd),
                  KindName(v.kind), w.shown ? 1 : 0, w.x, w.y, w.width, w.height);
    out += line;
    std::snprintf(line, sizeof line, "root %08x\n", kt::ui::HwndToValue(GetAncestor(v.snap.hwnd, GA_ROOT)));
    out += line;
    out += "class " + Escaped(v.snap.class_name) + "\n";
    // A client rectangle's corner is 0,0, so right and bottom are its width and height.
    std::snprintf(line, sizeof line, "size %ld %ld\n", static_cast<long>(v.snap.client_rect.right),
                  static_cast<long>(v.snap.client_rect.bottom));
    out += line;
    out += "id " + std::to_string(v.snap.id) + "\n";
    // A password shows one '*' per byte of its text, so "abc" becomes "***".
    out += "text " + (v.password ? std::string(v.snap.text.size(), '*') : Escaped(v.snap.text)) + "\n";
    std::snprintf(line, sizeof line, "flags %d %d %d %u %d\n", v.snap.visible ? 1 : 0, v.snap.enabled ? 1 : 0,
                  v.snap.focused ? 1 : 0, v.check, v.selection);
    out += line;
    if (w.shown_check >= 0) out += "shown-check " + std::to_string(w.shown_check) + "\n";
    if (w.need_width > 0) {
      std::snprintf(line, sizeof line, "need %d %d\n", w.need_width, w.need_height);
      out += line;
    }
    if (w.shown_password >= 0) out += "shown-password " + std::to_string(w.shown_password) + "\n";
    if (w.shown_caret >= 0) out += "shown-caret " + std::to_string(w.shown_caret) + "\n";
    if (w.shown_value >= 0) out += "shown-value " + std::to_string(w.shown_value) + "\n";
    // Both lines follow our selection. The toolkit's pair is printed as it stands, -1 included.
    if (w.selection_from >= 0) {
      std::snprintf(line, sizeof line, "selection %ld %ld\nshown-selection %ld %ld\n", w.selection_from,
                    w.selection_to, w.shown_from, w.shown_to);
      out += line;
    }
    // Each drawnbox follows its drawn line only while boxes remain. Boxes beyond the drawn lines
    // are never printed.
    for (std::size_t i = 0; i < w.drawn.size(); ++i) {
      out += "drawn " + Escaped(w.drawn[i]) + "\n";
      if (i < w.drawn_boxes.size()) {
        const auto& b = w.drawn_boxes[i];
        std::snprintf(line, sizeof line, "drawnbox %d %d %d %d\n", b.x, b.y, b.width, b.height);
        out += line;
      }
    }
    for (const std::string& text : w.cut) out += "cut " + Escaped(text) + "\n";
    if (!w.tip.empty()) out += "tip " + Escaped(w.tip) + "\n";
    if (!w.cursor.empty()) out += "cursor " + w.cursor + "\n";
    if (w.menu_bar.width > 0) {
      std::snprintf(line, sizeof line, "menubar %d %d %d %d\n", w.menu_bar.x, w.menu_bar.y, w.menu_bar.width,
                    w.menu_bar.height);
      out += line;
    }
    for (const Window::Box& t : w.menu_titles) {
      std::snprintf(line, sizeof line, "menutitle %d %d %d %d\n", t.x, t.y, t.width, t.height);
      out += line;
    }
    // Whether the list is open comes from our control's view, and whether it shows comes from the
    // toolkit.
    if (w.list_shown >= 0) {
      std::snprintf(line, sizeof line, "list %d %d\n", v.dropped ? 1 : 0, w.list_shown);
      out += line;
    }
    for (const Window::ListItem& item : w.list_items) {
      std::snprintf(line, sizeof line, "listitem %d %d %d %d ", item.box.x, item.box.y, item.box.width,
                    item.box.height);
      out += line + Escaped(item.text) + "\n";
    }
    if (w.scroll_bar.width > 0) {
      std::snprintf(line, sizeof line, "scrollbar %d %d %d %d %d %d %d\n", w.scroll_bar.x, w.scroll_bar.y,
                    w.scroll_bar.width, w.scroll_bar.height, w.scroll_position, w.scroll_page,
                    w.scroll_range);
      out += line;
    }
    // A header's items, columns and rows are not reported.
    if (v.kind != Kind::kHeader) {
      for (const std::string& item : v.items) out += "item " + Escaped(item) + "\n";
      for (const ListColumn& c : v.columns)
        out += "column " + std::to_string(c.width) + " " + Escaped(c.text) + "\n";
      for (std::size_t r = 0; r < v.rows.size(); ++r) {
        // A row counts as unselected when selected is shorter than rows. The first cell follows a
        // space and later ones a tab: cells a and b give "row 0 a\tb".
        out += std::string("row ") + (r < v.selected.size() && v.selected[r] ? "1" : "0");
        for (std::size_t c = 0; c < v.rows[r].size(); ++c) out += (c ? "\t" : " ") + Escaped(v.rows[r][c]);
        out += "\n";
        if (r < w.row_boxes.size()) {
          const Window::Box& b = w.row_boxes[r];
          std::snprintf(line, sizeof line, "rowbox %d %d %d %d\n", b.x, b.y, b.width, b.height);
          out += line;
        }
      }
    }
    out += "end\n";
  }
  return out;
}

bool WriteStateFile(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp";
  {
    // The inner block closes the file before the rename below.
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file << text;
    file.flush();
    // The stream state is checked after the flush, so a failed open or write both return false
    // here.
    if (!file) {
      std::fprintf(stderr, "tessaroval display: cannot write %s\n", temp.c_str());
      return false;
    }
  }
  // On failure the .tmp file is left beside the path.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::perror("tessaroval display: state report");
    return false;
  }
  return true;
}

}  // namespace kt::display
