#pragma once
// The control tree: TControl (bounds, visibility, colour and font with
// parent inheritance, caption, hint, cursor, alignment and anchors, mouse
// messages), TWinControl (children, focus, tab order, keys, a window handle
// for posted messages and timers), TGraphicControl (windowless, painted on
// its parent's surface) and TCustomControl (windowed, with its own canvas).
//
//   auto* panel = TComponent::Create<TCustomControl>(form);
//   panel->SetParent(form);
//   panel->SetBounds(0, 0, 200, 100);
//   panel->SetAlign(alTop);
//   auto* label = TComponent::Create<TLabel>(form);
//   label->SetParent(panel);                 // painted by the panel
//   PostMessage(panel->Handle(), WM_APP + 1, 0, 0);   // delivered to panel->WndProc
//   SetTimer(panel->Handle(), 500, 40);                // WM_TIMER on the GUI thread
//
// Messages reach a control through Perform, which calls its WndProc; the
// default WndProc turns them into the virtual handlers (MouseDown, KeyDown,
// Paint, DoEnter, ...) and the events. Painting follows the window rules:
// each windowed control keeps its own invalid rectangle and paints only
// that part, windowed children clip their parent, and windowless children
// are painted by their parent right after it. Mouse messages carry client
// coordinates; a form routes them by hit testing (see forms.h).
//
// Non-client frame: a windowed control may keep a border around its client
// area (an edit's sunken edge). It answers WM_NCCALCSIZE by shrinking the
// window rectangle it is given to its client rectangle and paints the
// border on WM_NCPAINT; children, Paint and client coordinates start at the
// client origin. FrameChanged asks again after a border setting changed.
//
// Inherited settings: Color, Font, ShowHint, BiDiMode and (windowed
// controls) Ctl3D follow the parent while their Parent... flag is on;
// setting the control's own value turns the flag off, and form data keeps
// the value only then.
//
// Reading order: BiDiMode bdRightToLeft mirrors the alignment of the text
// a control draws (UseRightToLeftAlignment, ChangeBiDiModeAlignment); the
// other right-to-left modes keep it.
//
// Pop-up menus: a right-button release over a control, or the menu key
// (VK_APPS, Shift+F10) on the focused one, sends it WM_CONTEXTMENU. It
// raises OnContextPopup (client point; -1, -1 for a key), which may mark
// it handled; otherwise the control's PopupMenu opens at the pointer, or,
// without one, the parent is asked the same.
//
// Actions (actions.h): a control linked to an action shows its Caption,
// Enabled, Visible and Hint (a check box also Checked) whenever the action
// changes, and a click runs the action instead of OnClick, unless OnClick
// holds another handler than the action's OnExecute. Form data does not
// keep what the action gives.
//
// Drag and drop, and docking (dragdrop.h): DragMode, DragKind, DragCursor,
// BeginDrag/EndDrag and the drag and dock events.
//
// Anchors: a control keeps the bounds it was last given and its parent's
// size at that moment, and every resize of the parent places it from
// those, so that a parent that comes back to a size puts its children
// back where they were, however it got there. Bounds the anchors give
// are not remembered; bounds given any other way (SetBounds, alignment,
// a new parent or new anchors) are.
//
// Resizing: OnCanResize hears of every size change before it is made and
// may change the size or refuse the change (the bounds then stay as they
// are). OnMouseEnter and OnMouseLeave follow the mouse onto and off the
// control itself (CM_MOUSEENTER, CM_MOUSELEAVE).
//
// Keys: WM_KEYDOWN runs the KeyDown stage (subclasses and OnKeyDown; a key
// set to 0 stops there), then the dialog keys (Tab, Return, Escape, when
// the control does not ask for them through WM_GETDLGCODE: they move the
// focus or reach the form's default and cancel buttons through
// CM_DIALOGKEY), then the control's own processing in DefaultHandler.
// WM_CHAR runs KeyPress (the character may be changed or set to 0), then
// DefaultHandler with the character as it stands. Posting WM_KEYDOWN to a
// control's Handle runs the same road.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/classes.h"
#include "platform/messages.h"
#include "platform/ui/canvas.h"
#include "platform/ui/edges.h"

namespace tavrel {

// ---- window and control messages -------------------------------------------

inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_PAINT = 0x000F;  // wParam: the TCanvas* to paint into
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_ERASEBKGND = 0x0014;  // wParam: TCanvas*
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;  // lParam: the screen point; -1, -1 for a key
inline constexpr UINT WM_NCCALCSIZE = 0x0083;   // lParam: TRect* window -> client (own coordinates)
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;  // wParam: TCanvas* over the whole window
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;  // wParam: a Unicode code point
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_COMMAND = 0x0111;  // wParam: notification << 16 | id
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;  // wParam: delta (signed) << 16 | keys
inline constexpr UINT WM_MOVING = 0x0216;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
inline constexpr UINT WM_EXITSIZEMOVE = 0x0232;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_THEMECHANGED = 0x031A;

inline constexpr UINT CM_BASE = 0xB000;
inline constexpr UINT CM_ACTIVATE = CM_BASE + 0;
inline constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
inline constexpr UINT CM_DIALOGKEY = CM_BASE + 5;     // wParam: the key, lParam: shift; answer 1 when used
inline constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;    // wParam: the character; answer 1 when used
inline constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;  // lParam: the focused TWinControl*
inline constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
inline constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
inline constexpr UINT CM_HITTEST = CM_BASE + 10;
inline constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
inline constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
inline constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
inline constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
inline constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
inline constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;
inline constexpr UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17;
inline constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
inline constexpr UINT CM_MOUSEENTER = CM_BASE + 19;  // lParam: the control entered, when passed up
inline constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
inline constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
inline constexpr UINT CM_ENTER = CM_BASE + 26;
inline constexpr UINT CM_EXIT = CM_BASE + 27;
inline constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
inline constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
inline constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
inline constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
inline constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
inline constexpr UINT CM_HINTSHOW = CM_BASE + 48;  // lParam: THintInfo*; answer non-zero to refuse
inline constexpr UINT CM_RELEASE = CM_BASE + 33;
inline constexpr UINT CM_INVALIDATE = CM_BASE + 52;
inline constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;
inline constexpr UINT CM_BIDIMODECHANGED = CM_BASE + 60;
inline constexpr UINT CM_PARENTBIDIMODECHANGED = CM_BASE + 61;

// Notifications a control sends itself, as the platform reflects them back
// to the control (CN_COMMAND with the code in the high word of wParam).
inline constexpr UINT CN_BASE = 0xBC00;
inline constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;

// Hit codes a window answers to WM_NCHITTEST (lParam: the screen point).
inline constexpr LRESULT HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12,
                         HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17;

// Dialog codes a control answers to WM_GETDLGCODE.
inline constexpr LRESULT DLGC_WANTARROWS = 0x1;
inline constexpr LRESULT DLGC_WANTTAB = 0x2;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x4;
inline constexpr LRESULT DLGC_HASSETSEL = 0x8;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x10;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x20;
inline constexpr LRESULT DLGC_WANTCHARS = 0x80;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// Mouse key state in wParam of mouse messages.
inline constexpr WPARAM MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10;

// Virtual keys; letters and digits are their upper-case ASCII codes.
inline constexpr uint16_t VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08, VK_TAB = 0x09,
                          VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_ESCAPE = 0x1B,
                          VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
                          VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D,
                          VK_DELETE = 0x2E, VK_APPS = 0x5D, VK_F1 = 0x70, VK_F4 = 0x73, VK_F10 = 0x79;

struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// Mouse position packed as the platform packs it: signed 16-bit x and y.
// Wheel turn of a WM_MOUSEWHEEL: multiples of 120, positive away from the user.
inline constexpr int WHEEL_DELTA = 120;
inline WPARAM MakeWheelParam(int delta, WPARAM keys) {
  return (static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16) | (keys & 0xFFFF);
}
inline int WheelDelta(WPARAM wp) { return static_cast<int16_t>((wp >> 16) & 0xFFFF); }

inline LPARAM MakeMousePos(int x, int y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}
inline TPoint MousePos(LPARAM lp) {
  return {static_cast<int16_t>(lp & 0xFFFF), static_cast<int16_t>((lp >> 16) & 0xFFFF)};
}

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : uint8_t {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64
};
using TShiftState = uint8_t;
TShiftState KeysToShiftState(WPARAM keys);
WPARAM ShiftStateToKeys(TShiftState s);

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
// Horizontal placement of text in a control.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
const EnumInfo& AlignmentInfo();
// The names of TBorderStyle (edges.h) for form data.
const EnumInfo& BorderStyleInfo();
enum TAnchorKind : uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = uint8_t;
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
// taLeftJustify and taRightJustify swap places; taCenter stays.
void ChangeBiDiModeAlignment(TAlignment& alignment);
enum TDragMode { dmManual, dmAutomatic };
enum TDragKind { dkDrag, dkDock };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

using TCursor = int;
inline constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                         crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
                         crNo = -18, crHandPoint = -21, crSizeAll = -22;
// Names of the cursors for form data ("crHandPoint"); false when none fits.
bool CursorToIdent(TCursor cursor, std::string& ident);
bool IdentToCursor(const std::string& ident, TCursor& cursor);

enum TControlStyleFlag : uint32_t {
  csAcceptsControls = 1u << 0,
  csCaptureMouse = 1u << 1,
  csClickEvents = 1u << 2,
  csSetCaption = 1u << 3,
  csOpaque = 1u << 4,
  csDoubleClicks = 1u << 5,
  csFixedWidth = 1u << 6,
  csFixedHeight = 1u << 7,
  csReplicatable = 1u << 8,
  csNoStdEvents = 1u << 9,
};
enum TControlStateFlag : uint32_t {
  csLButtonDown = 1u << 0,
  csClicked = 1u << 1,
  csFocusing = 1u << 2,
  csCustomPaint = 1u << 4,
};

class TControl;
class TWinControl;
class TForm;
class TPopupMenu;
class TAction;
class TDragObject;
class TDragDockObject;

// Size limits of a control (0: no limit), applied by SetBounds.
class TSizeConstraints : public TPersistent {
  TAVREL_CLASS_INFO
 public:
  int MinWidth() const { return min_w_; }
  void SetMinWidth(int v) { Set(min_w_, v); }
  int MinHeight() const { return min_h_; }
  void SetMinHeight(int v) { Set(min_h_, v); }
  int MaxWidth() const { return max_w_; }
  void SetMaxWidth(int v) { Set(max_w_, v); }
  int MaxHeight() const { return max_h_; }
  void SetMaxHeight(int v) { Set(max_h_, v); }
  // The size brought within the limits.
  void Apply(int& w, int& h) const;
  std::function<void()> OnChange;

 private:
  void Set(int& field, int v);
  int min_w_ = 0, min_h_ = 0, max_w_ = 0, max_h_ = 0;
};

using TNotifyEvent = Method<void(TObject*)>;
using TMouseEvent = Method<void(TObject*, TMouseButton, TShiftState, int, int)>;
using TMouseMoveEvent = Method<void(TObject*, TShiftState, int, int)>;
using TKeyEvent = Method<void(TObject*, uint16_t&, TShiftState)>;
using TKeyPressEvent = Method<void(TObject*, char32_t&)>;
// Client point of the request (-1, -1 for a key); true in `handled` keeps the menu shut.
using TContextPopupEvent = Method<void(TObject*, TPoint mousePos, bool& handled)>;
// The handler may give an object of its own to drag instead of the control
// (it keeps it alive until the drag ends); null drags the control itself.
using TStartDragEvent = Method<void(TObject*, TDragObject*& dragObject)>;
using TStartDockEvent = Method<void(TObject*, TDragDockObject*& dragObject)>;
// Over a target: `accept` comes in true; the handler may refuse.
using TDragOverEvent = Method<void(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept)>;
using TDragDropEvent = Method<void(TObject* sender, TObject* source, int x, int y)>;
// To the source once a drag or dock ends: the target, or null when there was none.
using TEndDragEvent = Method<void(TObject* sender, TObject* target, int x, int y)>;
// The size asked for, which the handler may change; false in `resize` refuses it.
using TCanResizeEvent = Method<void(TObject* sender, int& newWidth, int& newHeight, bool& resize)>;
// To a dock site (dragdrop.h). Over it: `accept` comes in true; the handler may refuse.
using TDockOverEvent =
    Method<void(TObject* sender, TDragDockObject* source, int x, int y, TDragState state, bool& accept)>;
using TDockDropEvent = Method<void(TObject* sender, TDragDockObject* source, int x, int y)>;
// Whether the site takes `dockClient` with the pointer at `mousePos` (screen):
// the pointer must lie in `influenceRect` (screen; the site's window) and
// `canDock` stay true.
using TGetSiteInfoEvent =
    Method<void(TObject* sender, TControl* dockClient, TRect& influenceRect, TPoint mousePos, bool& canDock)>;
// `client` leaves the site for `newTarget` (null: it floats); false in `allow` keeps it.
using TUnDockEvent = Method<void(TObject* sender, TControl* client, TWinControl* newTarget, bool& allow)>;

// What every windowed control of the platform itself publishes of the
// declared ones; a control of the program publishes what it lists.
inline constexpr std::string_view kWinControlPublished[] = {"ParentShowHint", "OnEnter", "OnExit",
                                                            "OnKeyDown",      "OnKeyUp", "OnKeyPress"};

class TControl : public TComponent {
  TAVREL_CLASS_INFO
 public:
  explicit TControl(TComponent* owner);

  TWinControl* Parent() const { return parent_; }
  // EComponentError for the control itself or a control inside it.
  virtual void SetParent(TWinControl* parent);
  TForm* ParentForm() const;  // the top-level form, or null

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  // The client area: the window less its non-client frame (see TWinControl).
  virtual TRect ClientRect() const;
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  void SetClientSize(int w, int h);
  void SetClientWidth(int w) { SetClientSize(w, ClientHeight()); }
  void SetClientHeight(int h) { SetClientSize(ClientWidth(), h); }
  // Where the client origin lies in the window: the frame's left and top widths.
  TPoint ClientOffset() const { return {nc_.Left, nc_.Top}; }
  TSizeConstraints& Constraints() { return constraints_; }
  TSizeConstraints* ConstraintsObject() const { return const_cast<TSizeConstraints*>(&constraints_); }

  // Client coordinates to the form's surface and to the screen.
  TPoint ClientToForm(TPoint p) const;
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  TPoint ClientOrigin() const { return ClientToScreen({0, 0}); }

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, with every parent visible, on a shown form.
  virtual bool Showing() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool v);
  // Enabled with every parent enabled.
  bool EnabledInChain() const;

  TColor Color() const { return color_; }
  void SetColor(TColor v);
  bool ParentColor() const { return parent_color_; }
  void SetParentColor(bool v);
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  TFont* FontObject() const { return const_cast<TFont*>(&font_); }  // the published Font
  // Form data: a control read inside another one takes it as its parent.
  void SetParentComponent(TComponent* c) override;
  bool ParentFont() const { return parent_font_; }
  void SetParentFont(bool v);

  const std::string& Caption() const { return text_; }
  void SetCaption(const std::string& v) { SetText(v); }
  const std::string& Text() const { return text_; }
  virtual void SetText(const std::string& v);

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& v) { hint_ = v; }
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool v);
  bool ParentShowHint() const { return parent_show_hint_; }
  // Form data keeps ShowHint only when it is the control's own: reading it
  // clears ParentShowHint.
  bool IsShowHintStored() const { return !parent_show_hint_; }
  void SetParentShowHint(bool v);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor v);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign v);
  // Sides of the parent the control keeps its distance to when the parent
  // is resized; both sides of a direction stretch it, none moves it by
  // half the parent's change (see the top of this file).
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors v);
  bool AutoSize() const { return auto_size_; }
  virtual void SetAutoSize(bool v);

  TBiDiMode BiDiMode() const { return bidi_mode_; }
  void SetBiDiMode(TBiDiMode v);
  bool ParentBiDiMode() const { return parent_bidi_mode_; }
  void SetParentBiDiMode(bool v);
  bool IsBiDiModeStored() const { return !parent_bidi_mode_; }
  // bdRightToLeft: text alignment is mirrored. Any right-to-left mode: text reads right to left.
  bool UseRightToLeftAlignment() const { return bidi_mode_ == bdRightToLeft; }
  bool UseRightToLeftReading() const { return bidi_mode_ != bdLeftToRight; }

  // Opens on a right-button release or the menu key (see above).
  TPopupMenu* PopupMenu() const { return popup_menu_; }
  void SetPopupMenu(TPopupMenu* v);
  TContextPopupEvent OnContextPopup;

  // The action the control shows and runs (see above); null unlinks.
  TAction* Action() const { return action_; }
  void SetAction(TAction* v);
  // Form data keeps these only while no action gives them.
  bool IsCaptionStored() const { return !action_; }
  bool IsEnabledStored() const { return !action_; }
  bool IsHintStored() const { return !action_; }
  bool IsVisibleStored() const { return !action_; }

  // Drag and drop, docking (dragdrop.h).
  TCursor DragCursor() const { return drag_cursor_; }
  void SetDragCursor(TCursor v) { drag_cursor_ = v; }
  TDragKind DragKind() const { return drag_kind_; }
  void SetDragKind(TDragKind v) { drag_kind_ = v; }
  TDragMode DragMode() const { return drag_mode_; }
  void SetDragMode(TDragMode v) { drag_mode_ = v; }
  // Starts dragging the control now, or once the pointer has moved
  // `threshold` pixels with the button held (-1: the platform's 5).
  void BeginDrag(bool immediate, int threshold = -1);
  // Ends this control's drag: dropping where the pointer is, or not.
  void EndDrag(bool drop);
  bool Dragging() const;
  TStartDragEvent OnStartDrag;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;
  TStartDockEvent OnStartDock;
  TEndDragEvent OnEndDock;
  TCanResizeEvent OnCanResize;
  TNotifyEvent OnMouseEnter, OnMouseLeave;

  uint32_t ControlState() const { return control_state_; }

  bool MouseCapture() const;
  void SetMouseCapture(bool v);

  LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  virtual void WndProc(TMessage& m);

  // Marks the control's area for repainting (on its parent for a windowless control).
  virtual void Invalidate();
  // Paints what is invalid now.
  void Update();
  void Repaint() {
    Invalidate();
    Update();
  }
  void BringToFront();
  void SendToBack();

  TNotifyEvent OnClick, OnDblClick, OnResize;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;

  // The whole window, and its client area, in its form's surface coordinates.
  TRect FormRect() const;
  TRect ClientFormRect() const;

  // What a drag asks of a target and tells the source (dragdrop.h).
  virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
  virtual void DragDrop(TObject* source, int x, int y);
  virtual void DoStartDrag(TDragObject*& dragObject);
  virtual void DoEndDrag(TObject* target, int x, int y);
  virtual void DoStartDock(TDragDockObject*& dragObject);
  virtual void DoEndDock(TObject* target, int x, int y);

 protected:
  ~TControl() override;
  void BeforeDestruction() override;
  void Loaded() override;
  void Notification(TComponent* c, TOperation op) override;
  // The action changed (or was linked): take what it shows.
  virtual void ActionChange(TAction& action);
  virtual void DoContextPopup(TPoint mousePos, bool& handled);
  void ParentBiDiModeChanged();

  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton b, TShiftState s, int x, int y);
  virtual void MouseMove(TShiftState s, int x, int y);
  virtual void MouseUp(TMouseButton b, TShiftState s, int x, int y);
  virtual void Resize();
  // A size change to w x h is coming: OnCanResize may change it; false refuses it.
  virtual bool CanResize(int& w, int& h);
  virtual bool CanAutoSize(int& w, int& h);
  void AdjustSize();
  // Parent's font or colour changed: take them when inheriting.
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();
  virtual void FontChanged();
  void RequestAlign();
  bool UpdatingLoading() const { return IsLoadingInChain(); }

  TWinControl* parent_ = nullptr;
  uint32_t style_ = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  uint32_t control_state_ = 0;
  TRect nc_;  // widths of the non-client frame: left, top, right, bottom

 private:
  friend class TWinControl;
  friend class TForm;
  friend class TAction;
  void MouseMessage(TMessage& m);
  void ContextMenu(TMessage& m);
  void BeginDragAt(TPoint screen, bool immediate, int threshold);
  // Remembers the bounds and the parent's size the anchors place the control from.
  void KeepAnchorBase();

  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true, enabled_ = true;
  TColor color_ = clWindow;
  bool parent_color_ = false;
  TFont font_;
  bool parent_font_ = true;
  std::string text_;
  std::string hint_;
  bool show_hint_ = false, parent_show_hint_ = true;
  TCursor cursor_ = crDefault;
  TAlign align_ = alNone;
  TAnchors anchors_ = akLeft | akTop;
  TRect anchor_base_;          // the bounds the anchors start from
  TPoint anchor_parent_size_;  // the parent's width and height then
  bool anchor_move_ = false;   // the parent's anchors are placing it
  bool auto_size_ = false;
  TBiDiMode bidi_mode_ = bdLeftToRight;
  bool parent_bidi_mode_ = true;
  TPopupMenu* popup_menu_ = nullptr;
  TAction* action_ = nullptr;
  TCursor drag_cursor_ = crDrag;
  TDragKind drag_kind_ = dkDrag;
  TDragMode drag_mode_ = dmManual;
  bool font_from_parent_ = false;  // font change triggered by the parent
  TSizeConstraints constraints_;
};

class TWinControl : public TControl {
  TAVREL_CLASS_INFO
 public:
  explicit TWinControl(TComponent* owner);

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int i) const { return controls_.at(static_cast<size_t>(i)); }
  void InsertControl(TControl* c);
  void RemoveControl(TControl* c);
  bool ContainsControl(TControl* c) const;  // c is this or below it
  // The child at a client point, topmost first; windowed children only when asked.
  TControl* ControlAtPos(TPoint p, bool allowDisabled, bool allowWinControls = false) const;
  void Broadcast(TMessage& m);  // to every child until one answers non-zero

  // The hidden window that carries posted messages and timers to WndProc.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != 0; }

  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool v);
  int TabOrder() const;
  void SetTabOrder(int v);
  // Children in tab order, each followed by its own descendants.
  void GetTabOrderList(std::vector<TWinControl*>& list) const;
  virtual bool CanFocus() const;
  bool Focused() const;
  bool HasFocusedChild() const;  // the focused control is below this one
  virtual void SetFocus();

  // The sunken 3-D border (on) or the flat one of a control that has a border.
  bool Ctl3D() const { return ctl3d_; }
  void SetCtl3D(bool v);
  bool ParentCtl3D() const { return parent_ctl3d_; }
  void SetParentCtl3D(bool v);
  bool IsCtl3DStored() const { return !parent_ctl3d_; }

  // A bevel round the window, outside the control's own border (edges.h):
  // none unless BevelKind is set.
  TBevelEdges BevelEdges() const { return bevel_.edges; }
  void SetBevelEdges(TBevelEdges v);
  TBevelCut BevelInner() const { return bevel_.inner; }
  void SetBevelInner(TBevelCut v);
  TBevelCut BevelOuter() const { return bevel_.outer; }
  void SetBevelOuter(TBevelCut v);
  TBevelKind BevelKind() const { return bevel_.kind; }
  void SetBevelKind(TBevelKind v);
  int BevelWidth() const { return bevel_.width; }
  void SetBevelWidth(int v);  // at least 1
  // The window less its bevel, in window coordinates: where a control
  // draws its own border.
  TRect EdgeRect() const;

  // A control dragged with DragKind dkDock and released over this one is
  // placed in it (dragdrop.h).
  bool DockSite() const { return dock_site_; }
  void SetDockSite(bool v) { dock_site_ = v; }
  TDockOverEvent OnDockOver;
  TDockDropEvent OnDockDrop;
  TGetSiteInfoEvent OnGetSiteInfo;
  TUnDockEvent OnUnDock;
  // What a dock drag asks of a dock site (dragdrop.h); each raises its event.
  virtual void GetSiteInfo(TControl* client, TRect& influenceRect, TPoint mousePos, bool& canDock);
  virtual void DockOver(TDragDockObject* source, int x, int y, TDragState state, bool& accept);
  // Places source->Control in the site at source->DockRect, then OnDockDrop.
  virtual void DockDrop(TDragDockObject* source, int x, int y);
  // `client`, docked here, goes to `newTarget` (null: it floats); false keeps it.
  virtual bool DoUnDock(TWinControl* newTarget, TControl* client);

  virtual void AlignControls(TControl* changed, TRect& rect);
  virtual void AdjustClientRect(TRect& r) const { (void)r; }
  // Aligns the children; nothing while loading, or while this window
  // aligns or anchors them already.
  void Realign();

  TNotifyEvent OnEnter, OnExit;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;

  void WndProc(TMessage& m) override;
  // The control's own processing of a message after the handler stages
  // (keys, characters, clipboard messages): what the platform's window
  // procedure of the control class does. Nothing here; controls add theirs.
  virtual void DefaultHandler(TMessage& m);

  // Asks the control for its frame again (WM_NCCALCSIZE) and repaints it whole.
  void FrameChanged();
  // Answers WM_NCCALCSIZE and WM_NCPAINT for a control whose frame is a
  // client edge of this style (edges.h); true when `m` was one of them.
  bool ClientEdgeMessage(TMessage& m, TBorderStyle style);

  void Invalidate() override;
  // Marks part of the client area for repainting.
  void InvalidateRect(const TRect& r);
  // Marks part of the client area for repainting here and in every
  // windowed descendant under it: what is uncovered when a window above goes.
  void InvalidateRectDeep(const TRect& r);
  const TRect& UpdateRect() const { return update_; }
  bool FrameNeedsPaint() const { return nc_dirty_; }

  // Paints the control's own content (and its windowless children) into a
  // canvas whose origin is at the control's client origin: what WM_PAINT
  // with a canvas does.
  void PaintHandler(TCanvas& dc);

 protected:
  ~TWinControl() override;
  void BeforeDestruction() override;
  virtual void PaintWindow(TCanvas& dc);
  void PaintControls(TCanvas& dc);
  virtual void DoEnter();
  virtual void DoExit();
  virtual void KeyDown(uint16_t& key, TShiftState s);
  virtual void KeyUp(uint16_t& key, TShiftState s);
  virtual void KeyPress(char32_t& key);

 private:
  friend class TControl;
  friend class TForm;
  void ClearUpdate() {
    update_ = {};
    nc_dirty_ = false;
  }
  void AnchorChildren();
  void CalcFrame();
  void ParentCtl3DChanged();
  void BevelChanged();
  // Over the frame the control painted, on a canvas of the whole window.
  void PaintBevel(TCanvas& window) { DrawBevel(window, Rect(0, 0, Width(), Height()), bevel_); }
  // Tab, Return and Escape the control does not ask for; true when used.
  bool DialogKey(uint16_t key, TShiftState s);

  std::vector<TControl*> controls_;  // z-order: last is topmost
  std::vector<TWinControl*> tab_list_;
  HWND handle_ = 0;
  bool tab_stop_ = false;
  bool ctl3d_ = true, parent_ctl3d_ = true;
  TBevel bevel_;
  bool dock_site_ = false;
  int align_disabled_ = 0;  // aligning or anchoring the children
  TRect update_;
  bool nc_dirty_ = false;
};

// A windowless control: no handle, no focus, painted on its parent.
class TGraphicControl : public TControl {
  TAVREL_CLASS_INFO
 public:
  explicit TGraphicControl(TComponent* owner);
  TCanvas& Canvas();
  void WndProc(TMessage& m) override;

 protected:
  virtual void Paint() {}

 private:
  TCanvas canvas_;
  bool painting_ = false;
};

// A windowed control that paints itself on its own canvas.
class TCustomControl : public TWinControl {
  TAVREL_CLASS_INFO
 public:
  explicit TCustomControl(TComponent* owner);
  TCanvas& Canvas();
  TNotifyEvent OnPaint;

 protected:
  void PaintWindow(TCanvas& dc) override;
  virtual void Paint();
  // Runs `draw` with Canvas() bound to a painting canvas, as Paint runs:
  // how a control draws into another control's paint (its list's items).
  void DrawOn(TCanvas& dc, const std::function<void()>& draw);

 private:
  TCanvas canvas_;
  bool painting_ = false;
};

// Sets a flag for the length of a scope, exceptions included, and gives it
// back its old value: marks work a control does by its own hand.
class TFlagHold {
 public:
  explicit TFlagHold(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~TFlagHold() { flag_ = old_; }
  TFlagHold(const TFlagHold&) = delete;
  TFlagHold& operator=(const TFlagHold&) = delete;

 private:
  bool& flag_;
  bool old_;
};

// Binds a control's canvas to a painting canvas for the length of a paint,
// or to the form surface for drawing outside painting.
void AttachControlCanvas(TCanvas& canvas, TControl& control, TCanvas* dc);

// Paints the parent's background and its windowless controls into a
// control's painting canvas, shifted by the control's place: what shows
// through a control that draws no background of its own.
void PaintParentBackground(TControl& control, TCanvas& dc);

// A rectangle of the form's surface cut to what the control's parents show.
TRect VisibleFormRect(const TControl& control, TRect formRect);

// A canvas over the whole window of a control, frame included, with its
// origin at the window's top left: what the window's device context is to
// code that paints over the frame after the control painted itself.
// Drawing goes straight to the form's surface and is shown with the next paint.
class TWindowCanvas : public TCanvas {
 public:
  explicit TWindowCanvas(TWinControl& control);
};

}  // namespace tavrel
