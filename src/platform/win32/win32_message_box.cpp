/*
 * Builds the installer's message box as an in-memory dialog template and runs it modally.
 * TemplateWriter lays down the dialog header, then a static icon, a static text and one push
 * button per caption, up to 64. Every item starts at zero size. On WM_INITDIALOG, BoxProc stores
 * the BoxState, fills in the text and calls LayOut, which measures the text and captions in the
 * dialog's font, places each control and centres the box. A button press ends the dialog with its
 * index offset by kFirstButtonResult, and RunMessageBox takes that offset away again.
 */
#include "platform/win32/win32_message_box.h"

#include "platform/win32/windows_api.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/encoding.h"
#include "platform/win32/win32_toolkit.h"

namespace ssi::win32 {

namespace {

// The face of Japanese system boxes; the Wine prefix maps it to an installed Gothic font.
const wchar_t kBoxFontFace[] = L"MS UI Gothic";
// Written straight after the caption because the template sets DS_SETFONT.
constexpr WORD kBoxFontPoints = 9;

// Looked up again by GetDlgItem in LayOut and BoxProc.
constexpr WORD kIconId = 100;
constexpr WORD kTextId = 101;
// Buttons take consecutive ids from here, kept clear of IDOK and IDCANCEL; BoxProc turns an id
// back into its button index.
constexpr WORD kFirstButtonId = 1000;
// Ordinal window classes, each written in an item after the 0xFFFF marker in place of a class
// name.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;
// DialogBox answers 0 or -1 when it fails, so the box's own results stay clear of both.
constexpr INT_PTR kClosedResult = 1;
// The third button (index 2) has id 1002 and ends the dialog with 4, which RunMessageBox turns
// back into 2.
constexpr INT_PTR kFirstButtonResult = 2;

// Layout in dialog units, turned into pixels of the dialog's font.
constexpr int kMarginDlu = 7;
constexpr int kButtonGapDlu = 4;
constexpr int kButtonMinWidthDlu = 50;
constexpr int kButtonHeightDlu = 14;
constexpr int kButtonPaddingDlu = 8;
constexpr int kMinClientWidthDlu = 120;

// Lives on RunMessageBox's stack and reaches BoxProc through lParam; DialogBoxIndirectParamW
// returns only after the dialog ends, so the state outlives every message.
struct BoxState {
  const MessageBoxRequest* request;
  std::wstring text;
};

// Writes a DLGTEMPLATE and its items. Items must start on 4-byte boundaries; the buffer comes
// from operator new and is suitably aligned, so an even word count is a 4-byte boundary.
class TemplateWriter {
 public:
  void Word(WORD value) { words_.push_back(value); }
  void DWord(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
  }
  void Text(const std::wstring& text) {
    for (wchar_t c : text) Word(static_cast<WORD>(c));
    Word(0);
  }
  // Words are two bytes, so padding to an even count puts the next item on a four-byte offset.
  void Align() {
    if (words_.size() % 2 != 0) Word(0);
  }
  // Each item is aligned, then written with its style, id, a 0xFFFF-marked class ordinal and a
  // null-terminated title.
  void Item(DWORD style, WORD id, WORD windowClass, const std::wstring& title) {
    Align();
    DWord(style | WS_CHILD | WS_VISIBLE);
    DWord(0);                             // extended style
    for (int i = 0; i < 4; ++i) Word(0);  // placed when the dialog starts
    Word(id);
    Word(0xFFFF);
    Word(windowClass);
    Text(title);
    Word(0);  // no creation data
  }
  // The pointer stays valid only while the writer lives and no further words are added, since a
  // push_back may move the buffer.
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  std::vector<WORD> words_;
};

// BoxIcon::None gives nullptr, which LayOut takes as the sign to hide the icon control.
LPCWSTR IconResource(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Error:
      return IDI_ERROR;
    case BoxIcon::Information:
      return IDI_INFORMATION;
    case BoxIcon::Question:
      return IDI_QUESTION;
    case BoxIcon::Warning:
      return IDI_WARNING;
    case BoxIcon::None:
      break;
  }
  return nullptr;
}

// Maps a square of dialog units through the dialog's font and takes the width or height in pixels.
int Dlu(HWND dialog, int units, bool vertical) {
  RECT rect = {0, 0, units, units};
  ::MapDialogRect(dialog, &rect);
  return vertical ? rect.bottom : rect.right;
}

// DT_CALCRECT only measures: the text is wrapped at maxWidth and the rectangle is grown to fit it,
// so nothing is drawn.
SIZE MeasureText(HDC dc, const std::wstring& text, int maxWidth, UINT format) {
  RECT rect = {0, 0, maxWidth, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_CALCRECT);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// Sizes the text to its contents, the buttons to their captions, and centres the box.
void LayOut(HWND dialog, const BoxState& state) {
  const MessageBoxRequest& request = *state.request;
  const int margin = Dlu(dialog, kMarginDlu, false);
  const int gap = Dlu(dialog, kButtonGapDlu, false);

  RECT area;
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
    area = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }

  HWND iconControl = ::GetDlgItem(dialog, kIconId);
  const LPCWSTR iconResource = IconResource(request.icon);
  const bool hasIcon = iconResource != nullptr;
  const int iconWidth = hasIcon ? ::GetSystemMetrics(SM_CXICON) : 0;
  const int iconHeight = hasIcon ? ::GetSystemMetrics(SM_CYICON) : 0;
  if (hasIcon) {
    ::SendMessageW(iconControl, STM_SETICON,
                   reinterpret_cast<WPARAM>(::LoadIconW(nullptr, iconResource)), 0);
  } else {
    ::ShowWindow(iconControl, SW_HIDE);
  }

  HDC dc = ::GetDC(dialog);
  HGDIOBJ previous =
      ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(dialog, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics;
  ::GetTextMetricsW(dc, &metrics);
  // The text may wrap at five eighths of the work area, but never narrower than 200 pixels: a work
  // area 1920 wide gives 1200.
  const int maxTextWidth = std::max<int>(200, (area.right - area.left) * 5 / 8);
  SIZE text = MeasureText(dc, state.text, maxTextWidth, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  // Keeps an empty text one line high.
  text.cy = std::max<LONG>(text.cy, metrics.tmHeight);

  std::vector<int> buttonWidths;
  int rowWidth = 0;
  for (const std::string& caption : request.buttons) {
    // The width is so large that one caption never wraps and its full width is measured.
    SIZE size = MeasureText(dc, ToWide(caption), 0x7FFF, DT_SINGLELINE);
    // Each button is its caption plus padding on both sides, but no narrower than the minimum
    // width.
    int width = std::max(Dlu(dialog, kButtonMinWidthDlu, false),
                         static_cast<int>(size.cx) + 2 * Dlu(dialog, kButtonPaddingDlu, false));
    buttonWidths.push_back(width);
    // A gap is added before every button but the first: widths 75 and 75 with a gap of 6 give 156.
    rowWidth += width + (rowWidth > 0 ? gap : 0);
  }
  ::SelectObject(dc, previous);
  ::ReleaseDC(dialog, dc);

  const int buttonHeight = std::max<int>(Dlu(dialog, kButtonHeightDlu, true), metrics.tmHeight + 8);
  const int textLeft = hasIcon ? margin + iconWidth + margin : margin;
  const int contentHeight = std::max<int>(iconHeight, static_cast<int>(text.cy));
  // The client area is as wide as the widest of the icon-and-text row, the button row and the
  // minimum width.
  const int clientWidth = std::max({textLeft + static_cast<int>(text.cx) + margin,
                                    rowWidth + 2 * margin, Dlu(dialog, kMinClientWidthDlu, false)});
  const int buttonsTop = margin + contentHeight + margin;
  const int clientHeight = buttonsTop + buttonHeight + margin;

  if (hasIcon) ::MoveWindow(iconControl, margin, margin, iconWidth, iconHeight, FALSE);
  // When the icon is taller than the text, the text is centred against it.
  const int textTop = margin + (contentHeight - static_cast<int>(text.cy)) / 2;
  ::MoveWindow(::GetDlgItem(dialog, kTextId), textLeft, textTop, text.cx, text.cy, FALSE);
  // Centres the button row; each button then follows the last, with one gap between.
  int x = (clientWidth - rowWidth) / 2;
  for (size_t i = 0; i < buttonWidths.size(); ++i) {
    ::MoveWindow(::GetDlgItem(dialog, static_cast<int>(kFirstButtonId + i)), x, buttonsTop,
                 buttonWidths[i], buttonHeight, FALSE);
    x += buttonWidths[i] + gap;
  }

  // Turns the client size into the full window size for the dialog's own styles; FALSE means no
  // menu.
  RECT frame = {0, 0, clientWidth, clientHeight};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  RECT centreOn = area;
  HWND owner = ::GetWindow(dialog, GW_OWNER);
  // The box is centred on a visible owner, and otherwise on the work area.
  if (owner != nullptr && ::IsWindowVisible(owner)) ::GetWindowRect(owner, &centreOn);
  int left = centreOn.left + (centreOn.right - centreOn.left - width) / 2;
  int top = centreOn.top + (centreOn.bottom - centreOn.top - height) / 2;
  // Clamps the box back into the work area: a left of -40 becomes area.left.
  left = std::max<int>(area.left, std::min<int>(left, area.right - width));
  top = std::max<int>(area.top, std::min<int>(top, area.bottom - height));
  ::SetWindowPos(dialog, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* state = reinterpret_cast<BoxState*>(lParam);
      ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      ::SetDlgItemTextW(dialog, kTextId, state->text.c_str());
      LayOut(dialog, *state);
      if (!state->request->buttons.empty()) {
        ::SendMessageW(dialog, DM_SETDEFID, kFirstButtonId, 0);
        ::SetFocus(::GetDlgItem(dialog, kFirstButtonId));
      }
      // FALSE keeps the dialog manager from moving the focus that was just set on the first
      // button.
      return FALSE;  // focus set here
    }
    case WM_COMMAND: {
      auto* state = reinterpret_cast<BoxState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
      const WORD id = LOWORD(wParam);
      // The dialog manager sends IDCANCEL for Escape and the close box; kClosedResult then becomes
      // -1 in RunMessageBox.
      if (id == IDCANCEL) {
        ::EndDialog(dialog, kClosedResult);
        return TRUE;
      }
      // The null check covers WM_COMMAND arriving before WM_INITDIALOG has stored the state.
      if (state != nullptr && id >= kFirstButtonId &&
          id < kFirstButtonId + state->request->buttons.size()) {
        ::EndDialog(dialog, kFirstButtonResult + (id - kFirstButtonId));
        return TRUE;
      }
      break;
    }
    default:
      break;
  }
  return FALSE;
}

}  // namespace

int RunMessageBox(Win32Toolkit& toolkit, const MessageBoxRequest& request, HWND owner) {
  BoxState state{&request, ToWide(request.text)};
  // Captions past the 64th get no button.
  const size_t buttonCount = std::min<size_t>(request.buttons.size(), 64);

  TemplateWriter writer;
  writer.DWord(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_SETFOREGROUND);
  writer.DWord(0);
  // The dialog's item count: the icon, the text and every button.
  writer.Word(static_cast<WORD>(2 + buttonCount));
  for (int i = 0; i < 4; ++i) writer.Word(0);  // placed in WM_INITDIALOG
  writer.Word(0);                              // no menu
  writer.Word(0);                              // the standard dialog class
  writer.Text(ToWide(request.caption));
  writer.Word(kBoxFontPoints);
  writer.Text(kBoxFontFace);
  writer.Item(SS_ICON, kIconId, kStaticClass, L"");
  writer.Item(SS_LEFT | SS_NOPREFIX, kTextId, kStaticClass, L"");
  for (size_t i = 0; i < buttonCount; ++i) {
    DWORD style = WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON | WS_GROUP : BS_PUSHBUTTON);
    writer.Item(style, static_cast<WORD>(kFirstButtonId + i), kButtonClass,
                ToWide(request.buttons[i]));
  }

  INT_PTR result = ::DialogBoxIndirectParamW(toolkit.instance(), writer.get(), owner, &BoxProc,
                                             reinterpret_cast<LPARAM>(&state));
  // A box that could not be shown counts as closed without an answer.
  if (result < kFirstButtonResult) return -1;
  // For any other result, this gives the index of the button that was pressed.
  return static_cast<int>(result - kFirstButtonResult);
}

}  // namespace ssi::win32
