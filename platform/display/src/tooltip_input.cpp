#include "tooltip_input.h"

#include <gtk/gtk.h>

#include <cstring>

namespace kt::display {
namespace {

bool IsTipWindow(GtkWidget* widget) {
  if (!GTK_IS_WINDOW(widget)) return false;
  return gtk_window_get_type_hint(GTK_WINDOW(widget)) == GDK_WINDOW_TYPE_HINT_TOOLTIP ||
         std::strcmp(G_OBJECT_TYPE_NAME(widget), "GtkTooltipWindow") == 0;
}

// Runs as any widget maps (realized by then): a tip window gets an empty
// input shape, so the X server gives the pointer's presses and moves to the
// window below it.
gboolean OnMap(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 1 || !G_VALUE_HOLDS_OBJECT(&values[0])) return TRUE;
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
  if (!widget || !IsTipWindow(widget)) return TRUE;
  if (GdkWindow* window = gtk_widget_get_window(widget)) {
    cairo_region_t* none = cairo_region_create();
    gdk_window_input_shape_combine_region(window, none, 0, 0);
    cairo_region_destroy(none);
  }
  return TRUE;  // stays for the next tip
}

}  // namespace

void LetThePointerThroughTips() {
  static const gulong hook = [] {
    // The class must exist for its signal to be found; its reference is kept.
    g_type_class_ref(GTK_TYPE_WINDOW);
    return g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, &OnMap, nullptr, nullptr);
  }();
  (void)hook;
}

}  // namespace kt::display
