// The Flash control's Windows backend against the test kit's stub control, under Wine: what each
// operation does to the control, read from the stub's call log (DISPIDs, method positions,
// arguments, order); creation failing; every reference given back; verbs that leave the active
// window active and focused; focus; resizing that keeps the parent; failures of the control
// raised with their HRESULT; and the site's ambient properties.
#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>
#include <ole2.h>
#include <olectl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flash_test_support.h"
#include "platform/controls.h"
#include "platform/flash_control.h"
#include "platform/win32/encoding.h"
#include "platform/win32/flash_site.h"
#include "platform/win32/win32_flash.h"
#include "platform/win32/win32_toolkit.h"

namespace {

using flashtest::CallExport;
using flashtest::HexHandle;
using flashtest::Quoted;
using flashtest::ScopedEnvironment;
using flashtest::VariantPath;
using ssi::FlashControl;
using ssi::FlashControlError;
using ssi::Size;
using ssi::win32::Win32Toolkit;
using Lines = std::vector<std::string>;

// The stub reads this variable to pick a call to fail: the call it names returns 0x80004005 and is
// logged as failing.
constexpr const wchar_t* kFailVariable = L"SSI_FLASH_STUB_FAIL";
// The OLE verb for UI activation, used alongside the backend's own hide and show verbs.
constexpr int kVerbUiActivate = OLEIVERB_UIACTIVATE;
// Each stub line starts with "control", the registered variant's name and a space, so the
// "failing" variant gives "control failing".
const std::string p = "control 6.0.47.0 ";  // the stub's lines, process id left out

// OLE on this thread for the life of the object, as the installer has it.
class OleThread {
 public:
  // OleInitialize's result is kept so that the destructor calls OleUninitialize only after a
  // successful start, matching one call with one uninitialize.
  OleThread() : result_(::OleInitialize(nullptr)) {}
  ~OleThread() {
    if (SUCCEEDED(result_)) ::OleUninitialize();
  }
  OleThread(const OleThread&) = delete;
  OleThread& operator=(const OleThread&) = delete;
  bool ok() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

std::string Extent(Size size) {
  // Computed with the backend's own conversion, so the expected SetExtent text holds at whatever
  // screen resolution the tests run under.
  const SIZEL himetric = ssi::win32::HimetricFromPixels(size.width, size.height);
  return std::to_string(himetric.cx) + " " + std::to_string(himetric.cy);
}

RECT RectInParent(HWND window) {
  // GetWindowRect gives screen coordinates; MapWindowPoints with a count of 2 treats the RECT as
  // two POINTs and moves both corners into the parent's client coordinates.
  RECT rect{};
  ::GetWindowRect(window, &rect);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

::testing::AssertionResult IsAt(HWND window, HWND parent, Size size) {
  // Passes only when the window exists, is a child of parent and fills exactly 0,0 to size; a
  // failure prints the actual rectangle.
  if (!::IsWindow(window)) return ::testing::AssertionFailure() << "no window";
  if (::GetParent(window) != parent) return ::testing::AssertionFailure() << "another parent";
  const RECT rect = RectInParent(window);
  const RECT expected{0, 0, size.width, size.height};
  if (!::EqualRect(&rect, &expected))
    return ::testing::AssertionFailure()
           << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
  return ::testing::AssertionSuccess();
}

// The message of the FlashControlError `call` raises; a test fails when it raises none.
std::string ErrorOf(const std::function<void()>& call) {
  // Any other exception propagates and fails the test; when nothing is thrown, the failure is
  // recorded and the empty result makes the caller's find checks fail as well.
  try {
    call();
  } catch (const FlashControlError& error) {
    return error.what();
  }
  ADD_FAILURE() << "no FlashControlError";
  return {};
}

class Win32FlashTest : public ::testing::Test {
 protected:
  // Each test starts with OLE running and a shown form holding the 320 by 240 panel that the
  // control is placed in.
  void SetUp() override {
    ASSERT_TRUE(ole_.ok());
    form_.SetBounds({40, 30, 400, 340});
    panel_.SetBounds({0, 0, 320, 240});
    form_.Show();
  }

  void TearDown() override {
    if (registered_) CallExport(VariantPath(L"6.0.47.0"), "DllUnregisterServer");
  }

  // Registers the variant of the stub built beside this program; the test's end unregisters the
  // class. The log starts empty afterwards.
  void Register(const std::wstring& variant) {
    ASSERT_EQ(CallExport(VariantPath(variant), "DllRegisterServer"), S_OK);
    registered_ = true;
    // Clearing the log afterwards keeps registration's own lines out of every expected log.
    log_.Clear();
  }

  HWND Window(const ssi::Control& control) const { return Win32Toolkit::WindowOf(control); }
  // The control's in-place window: the only child of the panel.
  HWND ControlWindow() const { return ::GetWindow(Window(panel_), GW_CHILD); }

  // Members are built in this order and destroyed in reverse. The scratch folder exists before the
  // log path is formed from it, and OLE starts before the toolkit, forms and controls and shuts
  // down only after they are gone.
  flashtest::ScratchFolder scratch_;
  flashtest::CallLog log_{scratch_.path() + L"calls.log"};
  OleThread ole_;
  Win32Toolkit ui_{::GetModuleHandleW(nullptr)};
  ssi::Form form_{ui_, "form"};
  ssi::Panel panel_{form_, "moviePanel1"};
  ssi::win32::Win32FlashControls controls_;
  bool registered_ = false;
};

TEST_F(Win32FlashTest, EachOperationReachesTheControlInTheOrderGiven) {
  Register(L"6.0.47.0");
  // A Japanese name: it reaches the control intact whatever the system's code page.
  const std::wstring movie = scratch_.path() + L"スプラッシュ.swf";
  // The movie's background colour 0x33, 0x66, 0x99 comes back in the stub's "Movie" line as
  // 336699, which shows that the stub opened this very file.
  flashtest::WriteBytes(
      movie, flashtest::UncompressedMovie(
                 6, flashtest::MovieBody(15, flashtest::BackgroundTag(0x33, 0x66, 0x99))));
  const Size size{320, 240};

  std::unique_ptr<FlashControl> control = controls_.Create();
  control->Place(panel_, size);
  const HWND window = ControlWindow();
  EXPECT_TRUE(IsAt(window, Window(panel_), size));
  EXPECT_TRUE(::IsWindowVisible(window));
  control->PutScaleMode(0);
  control->SetVariable("Align", "AlClient");
  control->PutWMode("Opaque");
  control->PutMenu(false);
  // kVerbHide reaches the control as verb -3 and kVerbShow as -1, the OLE hide and show verbs;
  // each is logged with the panel's handle and the 0,0,320,240 rectangle.
  control->DoVerb(ssi::flash::kVerbHide);
  control->PutMovie(ssi::win32::FromWide(movie));
  control->Play();
  control->DoVerb(ssi::flash::kVerbShow);
  // 0x60000 is 393216, the number the stub logs for FlashVersion.
  EXPECT_EQ(control->FlashVersion(), 0x60000);
  control->StopPlay();
  // Destroy deactivates the control in place, which destroys its window, then closes it with
  // option 1 (OLECLOSE_NOSAVE), detaches the site and lets go of the last reference, which the
  // stub logs as "Destroy".
  control->Destroy();
  EXPECT_FALSE(::IsWindow(window));
  const Lines logged = log_.Lines();

  // In the expected log, creation is followed by GetMiscStatus, the client site, InitNew and the
  // extent, then an in-place activation (verb -5) that creates and shows the window. Properties go
  // through IDispatch.Invoke with their DISPIDs, while SetVariable, Play, StopPlay and
  // FlashVersion are logged by their method positions in IShockwaveFlash.
  const std::string parent = HexHandle(Window(panel_));
  const std::string path = Quoted(movie);
  // The last line is written when the control's last reference goes: before Destroy returns.
  EXPECT_EQ(logged, (Lines{
                        p + "Factory.CreateInstance ok",
                        p + "IOleObject.GetMiscStatus 1",
                        p + "IOleObject.SetClientSite set",
                        p + "IPersistStreamInit.InitNew",
                        p + "IOleObject.SetExtent 1 " + Extent(size),
                        p + "IOleObject.DoVerb -5 " + parent + " 0,0,320,240",
                        p + "Window create " + HexHandle(window) + " 0,0,320,240",
                        p + "Window show",
                        p + "IDispatch.Invoke 120 put ScaleMode 0",
                        p + "IShockwaveFlash.58 SetVariable \"Align\" \"AlClient\"",
                        p + "IDispatch.Invoke 133 put WMode \"Opaque\"",
                        p + "IDispatch.Invoke 135 put Menu false",
                        p + "IOleObject.DoVerb -3 " + parent + " 0,0,320,240",
                        p + "Window hide",
                        p + "IDispatch.Invoke 102 put Movie " + path,
                        p + "Movie " + path + " 336699 tag",
                        p + "IShockwaveFlash.21 Play",
                        p + "IOleObject.DoVerb -1 " + parent + " 0,0,320,240",
                        p + "Window show",
                        p + "IShockwaveFlash.32 FlashVersion 393216",
                        p + "IShockwaveFlash.26 StopPlay",
                        p + "IOleInPlaceObject.InPlaceDeactivate",
                        p + "Window destroy",
                        p + "IOleObject.Close 1",
                        p + "IOleObject.SetClientSite null",
                        p + "Destroy",
                    }));
  control.reset();
  EXPECT_EQ(log_.Lines(), logged);  // the destructor of a destroyed control does nothing
}

TEST_F(Win32FlashTest, CreationFailsWithTheReasonAndLeavesNothingBehind) {
  struct Case {
    const wchar_t* variant;  // registered for the class, or none
    const char* hresult;
    Lines log;
  };
  // The "failing" variant's factory refuses creation with 0x80004005; with nothing registered, the
  // class lookup fails with 0x80040154 before any stub code runs, so nothing is logged.
  const Case cases[] = {
      {L"failing", "0x80004005", {"control failing Factory.CreateInstance fail 0x80004005"}},
      {nullptr, "0x80040154", {}},  // class not registered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hresult);
    // The second case unregisters the class that the first case left registered and clears any
    // lines that unregistering wrote.
    if (c.variant != nullptr) {
      Register(c.variant);
    } else {
      CallExport(VariantPath(L"6.0.47.0"), "DllUnregisterServer");
      log_.Clear();
    }
    const std::string message = ErrorOf([&] { controls_.Create(); });
    // The raised message carries the HRESULT in hexadecimal.
    EXPECT_NE(message.find(c.hresult), std::string::npos) << message;
    EXPECT_EQ(log_.Lines(), c.log);
  }
  // The class works again once a working control is registered.
  Register(L"6.0.47.0");
  EXPECT_EQ(controls_.Create()->FlashVersion(), 0x60000);
}

TEST_F(Win32FlashTest, EveryReferenceToTheControlIsGivenBack) {
  Register(L"6.0.47.0");
  struct Case {
    const char* name;
    bool place;              // in place and UI active (the frame holds its active object)
    const wchar_t* failing;  // a step of the teardown that fails
    bool callDestroy;        // else the destructor alone
    const char* error;       // what Destroy raises
  };
  const Case cases[] = {
      {"placed and UI active", true, nullptr, true, nullptr},
      {"never placed, as the player check uses it", false, nullptr, true, nullptr},
      {"destructor without Destroy", true, nullptr, false, nullptr},
      {"closing fails", true, L"IOleObject.Close", true, "0x80004005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    // Each case starts from a fresh control and a cleared log.
    std::unique_ptr<FlashControl> control = controls_.Create();
    if (c.place) {
      control->Place(panel_, {320, 240});
      control->DoVerb(kVerbUiActivate);
    }
    // The named teardown step fails only while this object lives; a null name leaves every step
    // working.
    ScopedEnvironment failing(kFailVariable, c.failing);
    if (c.callDestroy) {
      if (c.error != nullptr) {
        const std::string message = ErrorOf([&] { control->Destroy(); });
        EXPECT_NE(message.find(c.error), std::string::npos) << message;
      } else {
        control->Destroy();
      }
      // Gone before Destroy returns, also when a step of it failed.
      ASSERT_FALSE(log_.Lines().empty());
      EXPECT_EQ(log_.Lines().back(), p + "Destroy");
      // A destroyed control refuses further calls with FlashControlError.
      EXPECT_THROW(control->Play(), FlashControlError);
    }
    control.reset();
    const Lines lines = log_.Lines();
    ASSERT_FALSE(lines.empty());
    // Whatever the path, the last line is the stub's "Destroy", the site is detached exactly once,
    // and the panel has no child window left.
    EXPECT_EQ(lines.back(), p + "Destroy");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), p + "IOleObject.SetClientSite null"), 1);
    EXPECT_EQ(::GetWindow(Window(panel_), GW_CHILD), nullptr);
  }
}

TEST_F(Win32FlashTest, AVerbLeavesTheWindowActiveBeforeItActiveAndFocused) {
  Register(L"6.0.47.0");
  std::unique_ptr<FlashControl> control = controls_.Create();
  control->Place(panel_, {320, 240});
  ssi::Form other(ui_, "other");
  other.SetBounds({460, 30, 200, 150});
  other.Show();
  const HWND active = Window(other);
  const std::string parent = HexHandle(Window(panel_));

  // UI activation takes the focus into the control's window (and so activates its form).
  for (int verb : {kVerbUiActivate, ssi::flash::kVerbHide, ssi::flash::kVerbShow}) {
    SCOPED_TRACE(verb);
    ::SetActiveWindow(active);
    ::SetFocus(active);
    // Before each verb, the other form is made active and given the focus, so the checks after the
    // verb show that both were handed back.
    ASSERT_EQ(::GetActiveWindow(), active);
    log_.Clear();
    control->DoVerb(verb);
    EXPECT_EQ(::GetActiveWindow(), active);
    EXPECT_EQ(::GetFocus(), active);
    const Lines lines = log_.Lines();
    ASSERT_FALSE(lines.empty());
    // The verb reaches the control first, with its number, the panel's handle and the placed
    // rectangle.
    EXPECT_EQ(lines.front(),
              p + "IOleObject.DoVerb " + std::to_string(verb) + " " + parent + " 0,0,320,240");
    // Only UI activation sends WM_SETFOCUS to the control's window, and the focus check above
    // shows that focus still ends up back on the other form.
    if (verb == kVerbUiActivate) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), p + "Window WM_SETFOCUS"), lines.end());
    }
  }

  // A failed verb raises its HRESULT and still leaves the other form active and focused.
  ScopedEnvironment failing(kFailVariable, L"IOleObject.DoVerb");
  const std::string message = ErrorOf([&] { control->DoVerb(ssi::flash::kVerbShow); });
  EXPECT_NE(message.find("0x80004005"), std::string::npos) << message;
  EXPECT_EQ(::GetActiveWindow(), active);
  EXPECT_EQ(::GetFocus(), active);
}

TEST_F(Win32FlashTest, FocusGoesToTheControlsWindow) {
  Register(L"6.0.47.0");
  std::unique_ptr<FlashControl> control = controls_.Create();
  // Before Place there is no window to focus, so Focus raises.
  EXPECT_THROW(control->Focus(), FlashControlError);  // no window before it is placed
  control->Place(panel_, {320, 240});
  control->DoVerb(ssi::flash::kVerbShow);
  ::SetFocus(Window(form_));
  // Focus was moved to the form first, so the control's window receives exactly one WM_SETFOCUS
  // when Focus runs.
  log_.Clear();
  control->Focus();
  EXPECT_EQ(::GetFocus(), ControlWindow());
  EXPECT_EQ(log_.LinesStartingWith(p + "Window WM_SETFOCUS").size(), 1u);
}

TEST_F(Win32FlashTest, ResizingDetachesResizesAndReattachesInTheSameParent) {
  Register(L"6.0.47.0");
  std::unique_ptr<FlashControl> control = controls_.Create();
  control->Place(panel_, {320, 240});
  const std::string parent = HexHandle(Window(panel_));

  log_.Clear();
  // Placing the control again in the same parent at the same size does nothing and logs nothing.
  control->Place(panel_, {320, 240});  // no change
  EXPECT_EQ(log_.Lines(), Lines{});

  struct Case {
    Size size;
    const wchar_t* failing;
    const char* bounds;
  };
  const Case cases[] = {
      {{200, 100}, nullptr, "0,0,200,100"},
      // A refused size change still ends with the control back in its parent.
      {{150, 80}, L"IOleObject.SetExtent", "0,0,150,80"},
  };
  // A size change takes the control out of place, which destroys its window, sets the new extent,
  // then activates it again in the same panel with the new rectangle. That gives a new window
  // handle, which ControlWindow reads afresh.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bounds);
    log_.Clear();
    ScopedEnvironment failing(kFailVariable, c.failing);
    // When SetExtent fails, the stub logs " fail" after the extent, and the reattachment still
    // runs before Place raises 0x80004005.
    if (c.failing == nullptr) {
      control->Place(panel_, c.size);
    } else {
      const std::string message = ErrorOf([&] { control->Place(panel_, c.size); });
      EXPECT_NE(message.find("0x80004005"), std::string::npos) << message;
    }
    const HWND window = ControlWindow();
    EXPECT_TRUE(IsAt(window, Window(panel_), c.size));
    EXPECT_EQ(
        log_.Lines(),
        (Lines{p + "IOleInPlaceObject.InPlaceDeactivate", p + "Window destroy",
               p + "IOleObject.SetExtent 1 " + Extent(c.size) + (c.failing ? " fail" : ""),
               p + "IOleObject.DoVerb -5 " + parent + " " + c.bounds,
               p + "Window create " + HexHandle(window) + " " + c.bounds, p + "Window show"}));
  }

  // Another parent: the control leaves the first and lives in the second.
  ssi::Panel second(form_, "second");
  // The second panel sits below the first; placing the control there leaves the first panel with
  // no child.
  second.SetBounds({0, 250, 120, 60});
  control->Place(second, {120, 60});
  EXPECT_EQ(ControlWindow(), nullptr);
  EXPECT_TRUE(IsAt(::GetWindow(Window(second), GW_CHILD), Window(second), {120, 60}));
  control->Destroy();
  EXPECT_EQ(log_.Lines().back(), p + "Destroy");  // every detachment gave its references back
}

TEST_F(Win32FlashTest, AFailingPutOrMethodRaisesItsResult) {
  Register(L"6.0.47.0");
  std::unique_ptr<FlashControl> control = controls_.Create();
  control->Place(panel_, {320, 240});
  struct Case {
    const wchar_t* failing;
    std::function<void(FlashControl&)> call;
    std::string logged;
  };
  // A failing property put is logged with " rejected" and the HRESULT, and a failing method call
  // with " fail"; either way the call raises 0x80004005 and the log holds just that one line.
  const std::string rejected = " rejected 0x80004005";
  const Case cases[] = {
      {L"IDispatch.Invoke", [](FlashControl& c) { c.PutScaleMode(0); },
       "IDispatch.Invoke 120 put ScaleMode" + rejected},
      {L"IDispatch.Invoke", [](FlashControl& c) { c.PutWMode("Opaque"); },
       "IDispatch.Invoke 133 put WMode" + rejected},
      {L"IDispatch.Invoke", [](FlashControl& c) { c.PutMenu(false); },
       "IDispatch.Invoke 135 put Menu" + rejected},
      {L"IDispatch.Invoke", [](FlashControl& c) { c.PutMovie("C:\\movie.swf"); },
       "IDispatch.Invoke 102 put Movie" + rejected},
      {L"IShockwaveFlash.58", [](FlashControl& c) { c.SetVariable("Align", "AlClient"); },
       "IShockwaveFlash.58 SetVariable \"Align\" \"AlClient\" fail"},
      {L"IShockwaveFlash.21", [](FlashControl& c) { c.Play(); }, "IShockwaveFlash.21 Play fail"},
      {L"IShockwaveFlash.26", [](FlashControl& c) { c.StopPlay(); },
       "IShockwaveFlash.26 StopPlay fail"},
      {L"IShockwaveFlash.32", [](FlashControl& c) { c.FlashVersion(); },
       "IShockwaveFlash.32 FlashVersion fail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    log_.Clear();
    ScopedEnvironment failing(kFailVariable, c.failing);
    const std::string message = ErrorOf([&] { c.call(*control); });
    EXPECT_NE(message.find("0x80004005"), std::string::npos) << message;
    EXPECT_EQ(log_.Lines(), Lines{p + c.logged});
  }
  control->Destroy();
}

TEST_F(Win32FlashTest, TheSiteIsARunningContainerWithAFrame) {
  // The site is tested on its own, with no control created through the backend.
  ssi::win32::ComRef<ssi::win32::FlashSite> site(new ssi::win32::FlashSite());
  ssi::win32::ComRef<IDispatch> ambient;
  ASSERT_EQ(site->QueryInterface(IID_IDispatch, ambient.Out()), S_OK);
  // Reads an ambient property through the site's IDispatch as a property get with no arguments.
  auto get = [&](DISPID id, VARIANT& value) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return ambient->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value,
                           nullptr, nullptr);
  };
  struct Case {
    DISPID id;
    VARIANT_BOOL value;
  };
  // User mode is on, the UI is not dead and no hatching is shown; an ambient property the site
  // does not supply, such as the back colour, answers DISP_E_MEMBERNOTFOUND.
  for (const Case& c :
       {Case{DISPID_AMBIENT_USERMODE, VARIANT_TRUE}, Case{DISPID_AMBIENT_UIDEAD, VARIANT_FALSE},
        Case{DISPID_AMBIENT_SHOWHATCHING, VARIANT_FALSE}}) {
    SCOPED_TRACE(c.id);
    VARIANT value{};
    ASSERT_EQ(get(c.id, value), S_OK);
    EXPECT_EQ(value.vt, VT_BOOL);
    EXPECT_EQ(value.boolVal, c.value);
  }
  VARIANT value{};
  EXPECT_EQ(get(DISPID_AMBIENT_BACKCOLOR, value), DISP_E_MEMBERNOTFOUND);

  // Not in place anywhere until placed; then the frame is the parent's top-level window.
  EXPECT_EQ(site->CanInPlaceActivate(), S_FALSE);
  const RECT bounds{0, 0, 320, 240};
  site->SetPlace(Window(panel_), bounds);
  // Once placed in the panel, the site allows in-place activation. Its window context names the
  // panel's top-level form as the frame, both through the frame object and through hwndFrame, with
  // the position equal to the placed bounds.
  EXPECT_EQ(site->CanInPlaceActivate(), S_OK);
  IOleInPlaceFrame* frame = nullptr;
  IOleInPlaceUIWindow* document = nullptr;
  RECT position{};
  RECT clip{};
  OLEINPLACEFRAMEINFO info{};
  info.cb = sizeof info;
  ASSERT_EQ(site->GetWindowContext(&frame, &document, &position, &clip, &info), S_OK);
  ASSERT_NE(frame, nullptr);
  HWND frameWindow = nullptr;
  EXPECT_EQ(frame->GetWindow(&frameWindow), S_OK);
  EXPECT_EQ(frameWindow, Window(form_));
  EXPECT_EQ(info.hwndFrame, Window(form_));
  EXPECT_TRUE(::EqualRect(&position, &bounds));

  // An active object the control hands the frame and never withdraws is given back when the
  // site lets go of the control.
  Register(L"6.0.47.0");
  {
    // The active object comes straight from CoCreateInstance of the stub's class; leaving the
    // block drops the test's reference, so the frame holds the only one left.
    ssi::win32::ComRef<IOleInPlaceActiveObject> active;
    ASSERT_EQ(::CoCreateInstance(flashtest::FlashClassId(), nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IOleInPlaceActiveObject, active.Out()),
              S_OK);
    EXPECT_EQ(frame->SetActiveObject(active.get(), L"Flash"), S_OK);
  }
  // The frame from GetWindowContext came with a reference, which the test gives back here.
  frame->Release();
  // The frame still holds the active object, so the stub has not yet logged its last release;
  // Disconnect gives it back and "Destroy" appears.
  EXPECT_EQ(log_.LinesStartingWith(p + "Destroy"), Lines{});
  site->Disconnect();
  EXPECT_EQ(log_.LinesStartingWith(p + "Destroy"), Lines{p + "Destroy"});

  // Coordinates: HIMETRIC and back to the container's pixels.
  POINTL himetric{2540, 5080};
  // 2540 and 5080 HIMETRIC are one and two inches. As sizes they convert to container pixels and
  // back to the same values, and y comes out twice x, which the check expects from one resolution
  // in both directions.
  POINTF pixels{};
  ASSERT_EQ(
      site->TransformCoords(&himetric, &pixels, XFORMCOORDS_HIMETRICTOCONTAINER | XFORMCOORDS_SIZE),
      S_OK);
  POINTL back{};
  ASSERT_EQ(
      site->TransformCoords(&back, &pixels, XFORMCOORDS_CONTAINERTOHIMETRIC | XFORMCOORDS_SIZE),
      S_OK);
  EXPECT_EQ(back.x, 2540);
  EXPECT_EQ(back.y, 5080);
  EXPECT_FLOAT_EQ(pixels.y, 2 * pixels.x);
}

}  // namespace
