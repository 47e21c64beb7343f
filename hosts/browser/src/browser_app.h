// The browser program's window, its band area and its script: what a person
// does with a browser, one command per line (see RunCommand).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "band_host.h"
#include "helper_host.h"
#include "page_view.h"
#include "script_or_person.h"
#include "ui/headless_interaction.h"
#include "web_browser.h"

namespace browserhost {

class BrowserApp {
 public:
  explicit BrowserApp(std::FILE* out);
  ~BrowserApp();
  BrowserApp(const BrowserApp&) = delete;
  BrowserApp& operator=(const BrowserApp&) = delete;

  // Makes the windows and loads the registered bands, then the registered
  // helper objects; false when the window system or the runtime cannot start.
  bool Start();
  // Runs one script line; false after "quit".
  bool RunCommand(const std::string& line);
  // Handles everything the window queue holds.
  void Pump();
  void Stop();

 private:
  void Say(const std::string& text);
  void Deliver(MSG& msg);
  HWND BandWindow() const;
  HWND ComboBox() const;
  HWND ComboEdit() const;
  void Load(const std::string& where);
  void Click(const std::string& text);
  // Clicks a link of the page (the script's click, a person's on the page
  // view) and says what came of it: "navigated <address>", "cancelled
  // <address>", "error <why>" or "stayed".
  std::string Follow(const ComPtr<IHTMLElement>& link);
  void Type(const std::string& text);
  void Key(const std::string& name);
  void Drop(const std::string& text);
  void Press(const std::string& button);
  void Bar(const std::string& spec);
  void Answer(const std::string& spec);
  void Dialog(const std::string& spec);
  void Save(const std::string& path);
  void Dump();
  void DumpWindow(HWND window, int depth);

  std::FILE* out_;
  HWND frame_ = nullptr;
  HWND rebar_ = nullptr;
  ComPtr<WebBrowser> browser_;
  std::unique_ptr<BandHost> bands_;
  std::unique_ptr<HelperHost> helpers_;
  std::unique_ptr<PageView> page_view_;
  bool page_seen_ = false;  // the page view shows the page as it stands
  kt::ui::HeadlessInteraction script_;
  ScriptOrPerson provider_{script_};
  kt::ui::InteractionProvider* previous_provider_ = nullptr;
  bool provider_installed_ = false;
  bool com_ = false;
  bool cross_ = false;
};

}  // namespace browserhost
