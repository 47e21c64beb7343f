// The toolbar's editable drop-down: typed numbers and the dial history
// (QV_PLUGIN_KEY\all\History, one value per entry named by its text, newest
// first), completed inline while the user types; Enter and a text dropped
// onto it dial through the toolbar dial sequence. Window class
// "Band_ComboBox", a superclass of the combo box; its drop target lives as
// long as the toolbar, whatever its reference count.
#pragma once

#include <string>
#include <vector>

#include "win32/ole_drop.h"
#include "win32/shlobj.h"

class CZoralToolbarCtrl;
class CZoralPluginObj;

class CBandComboBox : public IDropTarget {
 public:
  static constexpr int kDefaultHistoryCount = 20;
  // Value names are read back into a buffer of this many characters.
  static constexpr DWORD kHistoryNameBuffer = 200;

  CBandComboBox() = default;
  virtual ~CBandComboBox();
  CBandComboBox(const CBandComboBox&) = delete;
  CBandComboBox& operator=(const CBandComboBox&) = delete;

  // Creates the window as a child of the toolbar and registers its drop target.
  HWND Create(HWND parent, const RECT& rect);
  void SetOwnerToolbar(CZoralToolbarCtrl* toolbar) { toolbar_ = toolbar; }
  void SetBand(CZoralPluginObj* band) { band_ = band; }

  void LoadHistory();
  void AddToHistory(const std::string& text);
  void RemoveFromHistory(const std::string& text);
  // Stores the size and writes MaxHistoryCount; the list is not trimmed now.
  void SetMaxHistoryCount(int count);
  int MaxHistoryCount() const { return history_size_; }
  static DWORD ReadEnableHttpProt();
  // The list's entries in order.
  std::vector<std::string> Entries() const;

  virtual HRESULT TranslateAcceleratorIO(MSG* msg);

  // IDropTarget.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return static_cast<ULONG>(++drop_refs_); }
  ULONG Release() override { return static_cast<ULONG>(--drop_refs_); }
  HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override;
  HRESULT DragOver(DWORD keys, POINTL pt, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override;

  HWND m_hWnd = nullptr;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  // The combo box's own notifications (reflected back to it).
  void OnCommand(WORD code);
  void OnEditUpdate();
  // Writes the list into a fresh History key.
  void SaveHistory();
  std::string Text() const;
  void SetText(const std::string& text);
  // Reads CF_TEXT from a data object; false when it has none.
  static bool ReadText(IDataObject* data, std::string* text);

  CZoralPluginObj* band_ = nullptr;
  CZoralToolbarCtrl* toolbar_ = nullptr;
  IDataObject* held_data_ = nullptr;
  int drop_refs_ = 0;
  bool completion_enabled_ = true;
  int list_selection_ = -1;
  int history_size_ = kDefaultHistoryCount;
};
