// Button faces: a bitmap from the install folder goes through the clipboard
// to PasteFace; text the user had on the clipboard is put back afterwards.
#include <cstring>

#include "ComCalls.h"
#include "ToolbarLayout.h"
#include "modGlobals.h"
#include "outlook/office.h"
#include "win32/clipboard.h"
#include "win32/files.h"
#include "win32/images.h"

namespace tessaroval_addin {

namespace {

// The clipboard's text, when it holds any.
bool ReadClipboardText(std::string* text) {
  if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(nullptr)) return false;
  bool read = false;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
      *text = std::string(bytes, strnlen(bytes, GlobalSize(data)));
      GlobalUnlock(data);
      read = true;
    }
  }
  CloseClipboard();
  return read;
}

// Empties the clipboard and puts `text` back on it when there is any.
void RestoreClipboardText(const std::string& text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  if (!text.empty()) {
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
      if (char* bytes = static_cast<char*>(GlobalLock(block))) {
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
      }
      if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
    }
  }
  CloseClipboard();
}

}  // namespace

void PutPictureOnClipboard(HBITMAP bitmap, std::string* remembered) {
  std::string text;
  if (ReadClipboardText(&text)) *remembered = text;
  if (!OpenClipboard(nullptr)) {
    DeleteObject(bitmap);
    return;
  }
  EmptyClipboard();
  if (!SetClipboardData(CF_BITMAP, bitmap)) DeleteObject(bitmap);
  CloseClipboard();
}

void PasteButtonFace(IDispatch* button, const char* file, std::string* remembered) {
  const std::string path = kt::files::JoinPath(modGlobals::gInstallPath, file);
  HANDLE picture = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  if (!picture) return;
  HBITMAP bitmap = static_cast<HBITMAP>(picture);
  if (GetObjectType(bitmap) != OBJ_BITMAP) return;
  PutPictureOnClipboard(bitmap, remembered);
  CallMethod(button, kt::office::bardispid::kPasteFace);
  RestoreClipboardText(*remembered);
}

}  // namespace tessaroval_addin
