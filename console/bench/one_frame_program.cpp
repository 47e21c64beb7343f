// The baseline of the first-paint benchmark: a minimal wxWidgets program that
// shows one frame and, like the client's display, writes "painted" to the
// descriptor TESSAROVAL_FIRST_PAINT_FD names once the frame's first drawing
// is on the screen. SIGTERM ends it.
#include <unistd.h>
#include <wx/wx.h>

#include <cstdlib>
#include <utility>

namespace {

class OneFrame : public wxFrame {
 public:
  OneFrame() : wxFrame(nullptr, wxID_ANY, "One frame", wxPoint(100, 100), wxSize(540, 460)) {
    auto* panel = new wxPanel(this);
    panel->Bind(wxEVT_PAINT, [this, panel](wxPaintEvent&) {
      wxPaintDC dc(panel);
      dc.DrawText("One frame", 10, 10);
      if (std::exchange(signalled_, true)) return;
      CallAfter([] {
        const char* fd = std::getenv("TESSAROVAL_FIRST_PAINT_FD");
        if (!fd) return;
        const int n = std::atoi(fd);
        if (n > 2 && write(n, "painted\n", 8) < 0) {
        }
        if (n > 2) close(n);
      });
    });
  }

 private:
  bool signalled_ = false;
};

}  // namespace

// Outside the unnamed namespace: the app macro's wxGetApp() returns it and
// would otherwise be an unused function of this file alone.
class OneFrameApp : public wxApp {
 public:
  bool OnInit() override {
    (new OneFrame)->Show();
    return true;
  }
};

wxIMPLEMENT_APP(OneFrameApp);
