// The Flash control hosted on COM: creation, placement, property puts, methods by position,
// verbs, focus and teardown.
#include "platform/win32/win32_flash.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/win32/encoding.h"
#include "platform/win32/flash_class.h"
#include "platform/win32/win32_toolkit.h"

namespace ssi::win32 {

namespace {

// Spelled out by hand: the C library's formatting would bring its whole printf into the stub.
std::string HexCode(HRESULT result) {
  static const char digits[] = "0123456789ABCDEF";
  const auto value = static_cast<uint32_t>(result);
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += digits[value >> shift & 15];
  return text;
}

[[noreturn]] void Fail(const std::string& what, HRESULT result) {
  throw FlashControlError("Flash control: " + what + " failed (HRESULT " + HexCode(result) + ")");
}

void Check(HRESULT result, const std::string& what) {
  if (FAILED(result)) Fail(what, result);
}

// A wide string for the control, freed when done.
class Bstr {
 public:
  explicit Bstr(const std::string& cp932) {
    const std::wstring wide = ToWide(cp932);
    value_ = ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (value_ == nullptr) throw std::bad_alloc();
  }
  ~Bstr() { ::SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return value_; }

 private:
  BSTR value_ = nullptr;
};

}  // namespace

Win32FlashControl::Win32FlashControl() : site_(new FlashSite()) {
  try {
    // No licence key: the class's own factory, as for any registered control.
    Check(::CoCreateInstance(flash::kClassId, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                             object_.Out()),
          "creating it");
    DWORD status = 0;
    if (FAILED(object_->GetMiscStatus(DVASPECT_CONTENT, &status))) status = 0;
    // A control that asks for its site first reads the ambient properties while it loads.
    const bool siteFirst = (status & OLEMISC_SETCLIENTSITEFIRST) != 0;
    auto giveSite = [&] {
      siteGiven_ = true;  // taken back at the end even when the control refused it
      Check(object_->SetClientSite(site_.get()), "giving it its site");
    };
    if (siteFirst) giveSite();
    ComRef<IPersistStreamInit> persist;
    if (SUCCEEDED(object_->QueryInterface(IID_IPersistStreamInit, persist.Out())))
      Check(persist->InitNew(), "initialising it");
    if (!siteFirst) giveSite();
    Check(object_->QueryInterface(flash::kInterfaceId, flash_.Out()),
          "asking for its default interface");
  } catch (...) {
    Teardown();
    throw;
  }
}

Win32FlashControl::~Win32FlashControl() {
  if (!destroyed_) Teardown();
}

void Win32FlashControl::CheckAlive() const {
  if (destroyed_) throw FlashControlError("Flash control: used after it was destroyed");
}

RECT Win32FlashControl::Bounds() const { return RECT{0, 0, size_.width, size_.height}; }

void Win32FlashControl::Place(Control& parent, Size size) {
  CheckAlive();
  HWND window = Win32Toolkit::WindowOf(parent);
  if (window == nullptr) throw FlashControlError("Flash control: its parent has no window");
  size = {std::max(size.width, 0), std::max(size.height, 0)};
  if (placed_ && window == parent_ && size == size_ && site_->inPlaceActive()) return;
  // Some controls take a new extent only while they are not in place: detach, resize, attach.
  Detach();
  const bool resized = !placed_ || !(size == size_);
  parent_ = window;
  size_ = size;
  placed_ = true;
  HRESULT sized = S_OK;
  if (resized) {
    SIZEL extent = HimetricFromPixels(size.width, size.height);
    sized = object_->SetExtent(DVASPECT_CONTENT, &extent);
  }
  Attach();  // also when the new extent was refused: the control stays in its parent
  Check(sized, "resizing it");
}

void Win32FlashControl::Detach() {
  if (!site_->inPlaceActive()) return;
  ComRef<IOleInPlaceObject> inPlace;
  HRESULT result = object_->QueryInterface(IID_IOleInPlaceObject, inPlace.Out());
  if (SUCCEEDED(result)) result = inPlace->InPlaceDeactivate();
  Check(result, "leaving its window");
}

void Win32FlashControl::Attach() {
  RECT bounds = Bounds();
  site_->SetPlace(parent_, bounds);
  Check(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_.get(), 0, parent_, &bounds),
        "activating it in its window");
}

void Win32FlashControl::Put(DISPID id, VARIANT& value, const char* name) {
  CheckAlive();
  DISPID named = DISPID_PROPERTYPUT;  // a put names its value so
  DISPPARAMS params{&value, &named, 1, 1};
  EXCEPINFO exception{};
  UINT argumentError = 0;
  const HRESULT result = flash_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT,
                                        &params, nullptr, &exception, &argumentError);
  ::SysFreeString(exception.bstrSource);
  ::SysFreeString(exception.bstrDescription);
  ::SysFreeString(exception.bstrHelpFile);
  Check(result, std::string("setting ") + name);
}

void Win32FlashControl::PutScaleMode(int mode) {
  VARIANT value{};
  value.vt = VT_I4;
  value.lVal = mode;
  Put(flash::kScaleModeDispId, value, "ScaleMode");
}

void Win32FlashControl::PutWMode(const std::string& mode) {
  Bstr text(mode);
  VARIANT value{};
  value.vt = VT_BSTR;
  value.bstrVal = text.get();
  Put(flash::kWModeDispId, value, "WMode");
}

void Win32FlashControl::PutMenu(bool enabled) {
  VARIANT value{};
  value.vt = VT_BOOL;
  value.boolVal = enabled ? VARIANT_TRUE : VARIANT_FALSE;
  Put(flash::kMenuDispId, value, "Menu");
}

// The logic's paths are code page 932 whatever the system's code page, so they are widened as
// such: a Japanese path then reaches the control intact on any system.
void Win32FlashControl::PutMovie(const std::string& path) {
  Bstr text(path);
  VARIANT value{};
  value.vt = VT_BSTR;
  value.bstrVal = text.get();
  Put(flash::kMovieDispId, value, "Movie");
}

void Win32FlashControl::SetVariable(const std::string& name, const std::string& value) {
  CheckAlive();
  Bstr wideName(name);
  Bstr wideValue(value);
  auto method =
      flash::MethodAt<flash::SetVariableMethod>(flash_.get(), flash::kSetVariablePosition);
  Check(method(flash_.get(), wideName.get(), wideValue.get()), "SetVariable");
}

void Win32FlashControl::Play() {
  CheckAlive();
  auto method = flash::MethodAt<flash::PlayMethod>(flash_.get(), flash::kPlayPosition);
  Check(method(flash_.get()), "Play");
}

void Win32FlashControl::StopPlay() {
  CheckAlive();
  auto method = flash::MethodAt<flash::StopPlayMethod>(flash_.get(), flash::kStopPlayPosition);
  Check(method(flash_.get()), "StopPlay");
}

int Win32FlashControl::FlashVersion() {
  CheckAlive();
  long version = 0;
  auto method =
      flash::MethodAt<flash::FlashVersionMethod>(flash_.get(), flash::kFlashVersionPosition);
  Check(method(flash_.get(), &version), "FlashVersion");
  return static_cast<int>(version);
}

void Win32FlashControl::DoVerb(int verb) {
  CheckAlive();
  // A verb may activate the control's window; the window active before gets activation and
  // focus back, also when the verb fails.
  HWND active = ::GetActiveWindow();
  RECT bounds = Bounds();
  const HRESULT result =
      object_->DoVerb(verb, nullptr, site_.get(), 0, parent_, placed_ ? &bounds : nullptr);
  if (active != nullptr) {
    ::SetActiveWindow(active);
    ::SetFocus(active);
  }
  Check(result, "verb " + std::to_string(verb));
}

HWND Win32FlashControl::ControlWindow() const {
  if (!site_->inPlaceActive()) return nullptr;
  ComRef<IOleInPlaceObject> inPlace;
  HWND window = nullptr;
  if (FAILED(object_->QueryInterface(IID_IOleInPlaceObject, inPlace.Out())) ||
      FAILED(inPlace->GetWindow(&window)))
    return nullptr;
  return window;
}

void Win32FlashControl::Focus() {
  CheckAlive();
  HWND window = ControlWindow();
  if (window == nullptr) throw FlashControlError("Flash control: it has no window to focus");
  ::SetFocus(window);
  // The control may hand the focus on to a window of its own inside.
  HWND focused = ::GetFocus();
  if (focused != window && !::IsChild(window, focused))
    throw FlashControlError("Flash control: its window did not take the focus");
}

void Win32FlashControl::Destroy() {
  if (destroyed_) return;
  const Failure failure = Teardown();
  if (failure.step != nullptr) Fail(failure.step, failure.result);
}

Win32FlashControl::Failure Win32FlashControl::Teardown() {
  destroyed_ = true;
  Failure first;
  auto keep = [&](const char* step, HRESULT result) {
    if (FAILED(result) && first.step == nullptr) first = {step, result};
  };
  if (object_) {
    if (site_->inPlaceActive()) {
      ComRef<IOleInPlaceObject> inPlace;
      HRESULT result = object_->QueryInterface(IID_IOleInPlaceObject, inPlace.Out());
      if (SUCCEEDED(result)) result = inPlace->InPlaceDeactivate();
      keep("leaving its window", result);
    }
    keep("closing it", object_->Close(OLECLOSE_NOSAVE));
    if (siteGiven_) keep("taking back its site", object_->SetClientSite(nullptr));
  }
  // Whatever the control still holds of ours, it holds no reference of its own through us.
  site_->Disconnect();
  flash_.Reset();
  object_.Reset();
  return first;
}

std::unique_ptr<FlashControl> Win32FlashControls::Create() {
  return std::make_unique<Win32FlashControl>();
}

}  // namespace ssi::win32
