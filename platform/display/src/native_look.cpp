#include "native_look.h"

#include <gtk/gtk.h>
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/window.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace kt::display {
namespace {

// The character height (Pango's absolute size) of a font whose metrics'
// cell height is `cell`: the cell less its internal leading (cell / 8).
int EmOfCell(LONG cell) { return static_cast<int>(cell - cell / 8); }

// The em of `font` as our metrics read lfHeight: a negative height is the
// character height itself, a positive one the cell height, 0 a cell of 16.
int EmOf(const LOGFONTA& font) {
  if (font.lfHeight < 0) return static_cast<int>(-font.lfHeight);
  return EmOfCell(font.lfHeight > 0 ? font.lfHeight : 16);
}

// Our metrics give every character 2/5 of the cell height, the dialog
// units 6 pixels per average character of the dialog font: a sans face's
// condensed width is nearest to both (where the system has no condensed
// face, the font matcher takes the regular one).
struct Look {
  std::string family;
  int em = 11;  // pixels
  bool bold = false;
  bool italic = false;
};

std::string FaceOf(const LOGFONTA& font) {
  return std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
}

Look LookOf(const std::string& face, int em, LONG weight, bool italic) {
  return Look{face.empty() ? std::string("Sans") : face, em > 0 ? em : 11, weight >= 600, italic};
}

// wx's fonts keep point sizes only and no width: the Pango description
// behind the font is set directly.
wxFont Make(const Look& look, bool underline, bool strike) {
  wxFont font(wxFontInfo(8).FaceName(wxString::FromUTF8(look.family)));
  font.SetUnderlined(underline);
  font.SetStrikethrough(strike);
  if (const wxNativeFontInfo* info = font.GetNativeFontInfo(); info && info->description) {
    PangoFontDescription* d = info->description;
    pango_font_description_set_family(d, look.family.c_str());
    pango_font_description_set_absolute_size(d, look.em * PANGO_SCALE);
    pango_font_description_set_stretch(d, PANGO_STRETCH_CONDENSED);
    pango_font_description_set_weight(d, look.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, look.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  }
  return font;
}

// The declarations of the same font in CSS.
std::string CssOf(const Look& look) {
  std::string family;
  for (char c : look.family)
    if (c != '"' && c != '\\' && c != '\n') family += c;
  return "font-family: \"" + family + "\"; font-size: " + std::to_string(look.em) +
         "px; font-stretch: condensed; font-weight: " + (look.bold ? "bold" : "normal") +
         "; font-style: " + (look.italic ? "italic" : "normal") + ";";
}

// Thin padding for the toolkit's widgets that mirror ours, as a Windows
// control keeps: a push button's label (and a combo box's arrow) may use all
// but a few pixels of its width, an edit's text all but its border (a scroll
// bar's arrows keep the theme's size); check boxes and radio buttons
// take a 13-pixel box, 3 pixels from their label, and their label the rest
// (the theme's own margins beside the label go).
constexpr char kCss[] =
    "button.kt-mirror, .kt-mirror button.combo { padding: 1px 3px; min-height: 0; min-width: 0; }\n"
    "checkbutton.kt-mirror, radiobutton.kt-mirror { padding: 0; }\n"
    "checkbutton.kt-mirror check, radiobutton.kt-mirror radio"
    " { min-width: 13px; min-height: 13px; margin: 0 3px 0 0; padding: 0; }\n"
    "checkbutton.kt-mirror label, radiobutton.kt-mirror label { margin: 0; }\n"
    "entry.kt-mirror, .kt-mirror entry { padding: 0 2px; min-height: 0; }\n"
    // Every scroll bar has its arrows at both ends, as a Windows one has; a
    // combo box's list is a list that scrolls (with its bar), not a menu.
    "scrollbar { -GtkScrollbar-has-backward-stepper: true; -GtkScrollbar-has-forward-stepper: true; }\n"
    "combobox.kt-mirror { -GtkComboBox-appears-as-list: true; }\n";

// Each arrow kScrollArrow long and wide (the display takes their clicks there).
std::string ArrowCss() {
  const std::string size = std::to_string(kScrollArrow) + "px";
  return "scrollbar button { min-width: " + size + "; min-height: " + size +
         "; margin: 0; padding: 0; border-width: 0; }\n";
}

void InstallCssOnce() {
  static const bool installed = [] {
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen) return false;
    GtkCssProvider* provider = gtk_css_provider_new();
    const std::string css = kCss + ArrowCss();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);  // the screen keeps it
    return true;
  }();
  (void)installed;
}

}  // namespace

void InstallNativeLook() { InstallCssOnce(); }

const LOGFONTA& DialogFont() {
  static const LOGFONTA font = [] {
    LOGFONTA f{};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof f, &f);
    return f;
  }();
  return font;
}

wxFont FontFor(const LOGFONTA& font) {
  return Make(LookOf(FaceOf(font), EmOf(font), font.lfWeight, font.lfItalic != 0), font.lfUnderline != 0,
              font.lfStrikeOut != 0);
}

wxFont FontFor(const std::string& face, LONG cell_height, LONG weight, bool underline) {
  if (cell_height == 0) {
    wxFont font = FontFor(DialogFont());
    font.SetUnderlined(underline);
    return font;
  }
  return Make(LookOf(face, EmOfCell(std::abs(cell_height)), weight, false), underline, false);
}

namespace {

// The style class that gives a widget and all its parts (a button's label,
// a combo box's entry and button) the font `css` declares. Each font gets
// one rule for the whole screen, above wx's own (application) priority so
// that it wins over the parts wx styles itself, below the user's: widgets
// that share a font share their style, which a provider per widget would
// keep the toolkit from doing.
const std::string& FontClass(const std::string& css) {
  static std::map<std::string, std::string> classes;
  auto it = classes.find(css);
  if (it != classes.end()) return it->second;
  const std::string name = "kt-font-" + std::to_string(classes.size());
  if (GdkScreen* screen = gdk_screen_get_default()) {
    GtkCssProvider* provider = gtk_css_provider_new();
    const std::string rule = "." + name + ", ." + name + " * { " + css + " }";
    gtk_css_provider_load_from_data(provider, rule.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    g_object_unref(provider);  // the screen keeps it
  }
  return classes.emplace(css, name).first->second;
}

}  // namespace

void FitNativeWidget(wxWindow* w, const LOGFONTA& font) {
  InstallCssOnce();
  auto* widget = static_cast<GtkWidget*>(w->GetHandle());
  if (!widget) return;
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  gtk_style_context_add_class(style, "kt-mirror");
  static const char kKey[] = "kt-mirror-font";
  const std::string& name =
      FontClass(CssOf(LookOf(FaceOf(font), EmOf(font), font.lfWeight, font.lfItalic != 0)));
  const auto* old = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), kKey));
  if (!old || name != old) {
    if (old) gtk_style_context_remove_class(style, old);
    gtk_style_context_add_class(style, name.c_str());
    g_object_set_data_full(G_OBJECT(widget), kKey, g_strdup(name.c_str()), g_free);
  }
  // The size wx asked for under the theme's font and padding goes: ours
  // gives the size, a closed combo box's height is asked again.
  gtk_widget_set_size_request(widget, -1, -1);
  w->InvalidateBestSize();
}

namespace {

// After an allocation the toolkit's style is current: a height that
// differs from what it asks for is set once this allocation is over.
void OnAllocated(GtkWidget*, GdkRectangle*, gpointer data) {
  auto* window = static_cast<wxWindow*>(data);
  int width = 0, height = 0;
  NaturalSize(window, &width, &height);
  if (height <= 0 || height == window->GetSize().y) return;
  window->CallAfter([window, height] { window->SetSize(wxSize(window->GetSize().x, height)); });
}

}  // namespace

void KeepNaturalHeight(wxWindow* w) {
  if (auto* widget = static_cast<GtkWidget*>(w->GetHandle()))
    g_signal_connect(widget, "size-allocate", G_CALLBACK(OnAllocated), w);
}

void NaturalSize(wxWindow* w, int* width, int* height) {
  *width = 0;
  *height = 0;
  auto* widget = static_cast<GtkWidget*>(w->GetHandle());
  if (!widget) return;
  GtkRequisition natural{};
  gtk_widget_get_preferred_size(widget, nullptr, &natural);
  *width = natural.width;
  *height = natural.height;
}

}  // namespace kt::display
