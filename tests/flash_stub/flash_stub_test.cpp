// The stub Flash control under Wine: its variants' version resources and registration, creation
// by class id, the working methods at their positions and the others answering E_NOTIMPL, the
// IDispatch properties, in-place activation in a window of the test, the mouse log, the painted
// movie background, the event connection point, and where the log goes.
#include <gtest/gtest.h>
#include <olectl.h>

#include <cstring>
#include <string>
#include <vector>

#include "flash_test_support.h"
#include "test_host.h"

namespace flashtest {
namespace {

using Lines = std::vector<std::string>;

class FlashStubTest : public ::testing::Test {
 protected:
  // A fatal failure here stops the test before its body runs, so no test touches COM without an
  // apartment.
  void SetUp() override { ASSERT_TRUE(com_.ok()); }

  void TearDown() override {
    // registered_ is empty when nothing was registered or when the test already unregistered by
    // itself, and then nothing is called. Only the last variant passed to Register is unregistered
    // here.
    if (!registered_.empty()) CallExport(VariantPath(registered_), "DllUnregisterServer");
  }

  // Registers the variant where the build put it; the test's end unregisters it.
  void Register(const std::wstring& variant) {
    // ASSERT_EQ in a helper returns only from the helper. registered_ is set only after a
    // successful registration, so TearDown never unregisters a variant whose registration failed.
    ASSERT_EQ(CallExport(VariantPath(variant), "DllRegisterServer"), S_OK);
    registered_ = variant;
  }

  // Creates by class id through the registry, so the variant registered last is the one created. A
  // failure is only an EXPECT and returns an empty reference, so callers check the result
  // themselves, mostly with ASSERT_TRUE.
  ComRef<IUnknown> Create() {
    ComRef<IUnknown> control;
    EXPECT_EQ(::CoCreateInstance(FlashClassId(), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                 control.out()),
              S_OK);
    return control;
  }

  // The control's default interface, whose own methods are called by position.
  static ComRef<IUnknown> Flash(const ComRef<IUnknown>& control) {
    // Queries the control for FlashInterfaceId(). The result is held as IUnknown because its
    // methods are reached by position through CallFlashMethod, not through a declared C++
    // interface.
    return control.As<IUnknown>(FlashInterfaceId());
  }

  // Members are built in declaration order, so scratch_ exists before log_ takes its path. The
  // call log is calls.log inside the test's own scratch folder.
  ScratchFolder scratch_;
  CallLog log_{scratch_.path() + L"calls.log"};
  ComApartment com_;
  std::wstring registered_;
};

// name picks the variant's DLL through VariantPath. log_name is the same name in narrow text, as
// it appears after "control " in log lines and in SCOPED_TRACE. version is the file version its
// resource must carry.
struct VariantCase {
  const wchar_t* name;
  const char* log_name;
  FileVersion version;
};

// The table lists the four variants in the order the session header names them. The failing
// variant deliberately carries the newest version.
const VariantCase kVariants[] = {
    {L"6.0.47.0", "6.0.47.0", {6, 0, 47, 0}},
    {L"6.0.46.0", "6.0.46.0", {6, 0, 46, 0}},
    {L"5.0.30.0", "5.0.30.0", {5, 0, 30, 0}},
    // Recent enough by its version, so only creating it shows that it is unusable.
    {L"failing", "failing", {6, 0, 47, 0}},
};

// Only reads the version resources from the files, so no variant is registered or loaded in this
// test.
TEST_F(FlashStubTest, EachVariantCarriesItsFileVersion) {
  for (const VariantCase& variant : kVariants) {
    SCOPED_TRACE(variant.log_name);
    std::optional<FileVersion> version = ReadFileVersion(VariantPath(variant.name));
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(*version, variant.version);
  }
}

TEST_F(FlashStubTest, RegistersForCreationByClassIdAndUnregisters) {
  const std::wstring path = VariantPath(L"6.0.47.0");
  Register(L"6.0.47.0");
  // The default value of InprocServer32 must be the variant's path. It is compared
  // case-insensitively, and on failure the stored path is printed as UTF-8.
  const std::wstring server = std::wstring(kClassKey) + L"\\InprocServer32";
  std::optional<std::wstring> registered_path = RegistryString(server, nullptr);
  ASSERT_TRUE(registered_path.has_value());
  EXPECT_EQ(::lstrcmpiW(registered_path->c_str(), path.c_str()), 0) << Utf8(*registered_path);
  EXPECT_EQ(RegistryString(server, L"ThreadingModel"), std::wstring(L"Apartment"));
  CLSID from_prog_id{};
  ASSERT_EQ(::CLSIDFromProgID(L"ShockwaveFlash.ShockwaveFlash", &from_prog_id), S_OK);
  EXPECT_TRUE(IsEqualCLSID(from_prog_id, FlashClassId()));
  EXPECT_TRUE(RegistryString(L"Interface\\{D27CDB6C-AE6D-11CF-96B8-444553540000}", nullptr));
  EXPECT_TRUE(RegistryString(L"Interface\\{D27CDB6D-AE6D-11CF-96B8-444553540000}", nullptr));

  ComRef<IUnknown> control = Create();
  ASSERT_TRUE(control);
  // Releasing the instance before reading the log makes the Destroy line appear, so the log can be
  // compared as a whole.
  control.Reset();
  // The registration line ends with the HRESULT DllRegisterServer returned, here 0x0 (S_OK).
  EXPECT_EQ(log_.Lines(),
            (Lines{"control 6.0.47.0 DllRegisterServer " + Quoted(path) + " 0x0",
                   "control 6.0.47.0 Factory.CreateInstance ok", "control 6.0.47.0 Destroy"}));

  ASSERT_EQ(CallExport(path, "DllUnregisterServer"), S_OK);
  // Cleared because the variant is already unregistered, so TearDown does not unregister it a
  // second time.
  registered_.clear();
  EXPECT_FALSE(RegistryString(kClassKey, nullptr));
  EXPECT_FALSE(RegistryString(L"ShockwaveFlash.ShockwaveFlash\\CLSID", nullptr));
  EXPECT_FALSE(RegistryString(L"Interface\\{D27CDB6C-AE6D-11CF-96B8-444553540000}", nullptr));
  ComRef<IUnknown> gone;
  // Once the class key is gone, COM reports the class as unregistered rather than failing inside
  // the DLL.
  EXPECT_EQ(
      ::CoCreateInstance(FlashClassId(), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, gone.out()),
      REGDB_E_CLASSNOTREG);
}

TEST_F(FlashStubTest, FailingVariantCannotBeCreated) {
  Register(L"failing");
  // The class object is there; only the instance is refused.
  ComRef<IClassFactory> factory;
  ASSERT_EQ(::CoGetClassObject(FlashClassId(), CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.out()),
            S_OK);
  ComRef<IUnknown> control;
  EXPECT_TRUE(FAILED(factory->CreateInstance(nullptr, IID_IUnknown, control.out())));
  EXPECT_FALSE(control);
  EXPECT_TRUE(FAILED(::CoCreateInstance(FlashClassId(), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                        control.out())));
  EXPECT_FALSE(control);
  // There is one log line per refused attempt: the factory call and CoCreateInstance. 0x80004005
  // is E_FAIL.
  EXPECT_EQ(log_.LinesStartingWith("control failing Factory"),
            (Lines{"control failing Factory.CreateInstance fail 0x80004005",
                   "control failing Factory.CreateInstance fail 0x80004005"}));
}

TEST_F(FlashStubTest, WorkingMethodsAnswerAtTheirPositions) {
  struct Case {
    const wchar_t* variant;
    const char* log_name;
    // For example, 0x60000 is major 6 in the high word and minor 0 in the low word, so version
    // 6.0.
    long flash_version;  // major in the high word, minor in the low word
  };
  for (const Case& variant :
       {Case{L"6.0.47.0", "6.0.47.0", 0x60000}, Case{L"5.0.30.0", "5.0.30.0", 0x50000}}) {
    SCOPED_TRACE(variant.log_name);
    log_.Clear();
    Register(variant.variant);
    {
      ComRef<IUnknown> control = Create();
      ComRef<IUnknown> flash = Flash(control);
      ASSERT_TRUE(flash);
      // The default interface is the dispatch interface too.
      ComRef<IDispatch> dispatch = control.As<IDispatch>(IID_IDispatch);
      // Comparing raw pointers shows the IDispatch query and the default-interface query return
      // the same object pointer.
      EXPECT_EQ(static_cast<void*>(dispatch.get()), static_cast<void*>(flash.get()));

      BSTR align = ::SysAllocString(L"Align");
      BSTR client = ::SysAllocString(L"AlClient");
      BSTR awkward = ::SysAllocString(L"50% \"x\"\n");
      EXPECT_EQ(CallFlashMethod(flash.get(), 58, align, client), S_OK);
      EXPECT_EQ(CallFlashMethod(flash.get(), 58, align, awkward), S_OK);
      EXPECT_EQ(CallFlashMethod(flash.get(), 21), S_OK);
      // Starting at -1 shows whether the method actually wrote the out value.
      long version = -1;
      EXPECT_EQ(CallFlashMethod(flash.get(), 32, &version), S_OK);
      EXPECT_EQ(version, variant.flash_version);
      EXPECT_EQ(CallFlashMethod(flash.get(), 26), S_OK);
      ::SysFreeString(align);
      ::SysFreeString(client);
      ::SysFreeString(awkward);
    }
    std::string prefix = std::string("control ") + variant.log_name + " ";
    EXPECT_EQ(
        log_.LinesStartingWith(prefix + "IShockwaveFlash"),
        (Lines{prefix + "IShockwaveFlash.58 SetVariable \"Align\" \"AlClient\"",
               prefix + "IShockwaveFlash.58 SetVariable \"Align\" \"50%25 %22x%22%0A\"",
               prefix + "IShockwaveFlash.21 Play",
               prefix + "IShockwaveFlash.32 FlashVersion " + std::to_string(variant.flash_version),
               prefix + "IShockwaveFlash.26 StopPlay"}));
    EXPECT_EQ(log_.Lines().back(), prefix + "Destroy");
  }
}

TEST_F(FlashStubTest, EveryOtherPositionAnswersNotImplemented) {
  Register(L"6.0.47.0");
  ComRef<IUnknown> control = Create();
  ComRef<IUnknown> flash = Flash(control);
  ASSERT_TRUE(flash);
  Lines expected;
  // Positions 0 to 72 are probed, except the four working ones, so 69 calls are made. Each call
  // must return E_NOTIMPL and log its position in order.
  for (int position = 0; position < 73; ++position) {
    if (position == 21 || position == 26 || position == 32 || position == 58) continue;
    EXPECT_EQ(CallFlashMethod(flash.get(), position), E_NOTIMPL) << "position " << position;
    expected.push_back("control 6.0.47.0 IShockwaveFlash." + std::to_string(position) +
                       " E_NOTIMPL");
  }
  EXPECT_EQ(log_.LinesStartingWith("control 6.0.47.0 IShockwaveFlash"), expected);
}

// One argument, named as a property put's value must be.
HRESULT Put(IDispatch* dispatch, DISPID id, VARIANT value, UINT* argument_error = nullptr) {
  // A property put needs its single argument named DISPID_PROPERTYPUT. DISPPARAMS holds the
  // argument array, the named ids, the argument count and the named count. The VARIANT is passed
  // by value, so the caller still owns and frees any BSTR in it.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &named, 1, 1};
  return dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                          nullptr, argument_error);
}

// With no arguments, flags alone decide whether the control sees a property get or a method call.
HRESULT Get(IDispatch* dispatch, DISPID id, WORD flags, VARIANT* result) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  return dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &none, result, nullptr,
                          nullptr);
}

// VT_I2 truncates to SHORT. VT_BOOL maps any nonzero value to VARIANT_TRUE. Every other type goes
// into lVal, so it is meant for four-byte integers such as VT_I4.
VARIANT Integer(VARTYPE type, long value) {
  VARIANT variant;
  ::VariantInit(&variant);
  variant.vt = type;
  if (type == VT_I2) {
    variant.iVal = static_cast<SHORT>(value);
  } else if (type == VT_BOOL) {
    variant.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    variant.lVal = value;
  }
  return variant;
}

// The variant as text, the way a host would read it back.
std::wstring AsText(VARIANT& value) {
  VARIANT text;
  ::VariantInit(&text);
  // Booleans become the words false and true here, not through VariantChangeType. This lets the
  // expected read-back texts use those words.
  if (value.vt == VT_BOOL) return value.boolVal == VARIANT_FALSE ? L"false" : L"true";
  // "?" matches no expected read-back, so a value that cannot be turned into text fails the
  // comparison instead of the test crashing.
  if (FAILED(::VariantChangeType(&text, &value, 0, VT_BSTR))) return L"?";
  std::wstring result = text.bstrVal;
  ::VariantClear(&text);
  return result;
}

TEST_F(FlashStubTest, DispatchPutsAndGetsTheFourProperties) {
  Register(L"6.0.47.0");
  ComRef<IUnknown> control = Create();
  ComRef<IDispatch> dispatch = control.As<IDispatch>(IID_IDispatch);
  ASSERT_TRUE(dispatch);
  // The movie file does not exist. The put must still succeed and be logged with the quoted path.
  const std::wstring movie = scratch_.path() + L"absent.swf";
  struct Case {
    DISPID id;
    VARIANT value;  // a BSTR here is freed by the test
    std::wstring read_back;
    std::string logged;
  };
  // Text cases start as {} (VT_EMPTY) and get their BSTRs just below. The integer cases show the
  // coercions: VT_I2 3 reads back as "3", and VT_I4 1 given to Menu reads back as true.
  Case cases[] = {
      {102, {}, movie, "IDispatch.Invoke 102 put Movie " + Quoted(movie)},
      {120, Integer(VT_I4, 0), L"0", "IDispatch.Invoke 120 put ScaleMode 0"},
      {120, Integer(VT_I2, 3), L"3", "IDispatch.Invoke 120 put ScaleMode 3"},
      {133, {}, L"Opaque", "IDispatch.Invoke 133 put WMode \"Opaque\""},
      {135, Integer(VT_BOOL, 0), L"false", "IDispatch.Invoke 135 put Menu false"},
      {135, Integer(VT_I4, 1), L"true", "IDispatch.Invoke 135 put Menu true"},
  };
  cases[0].value.vt = VT_BSTR;
  cases[0].value.bstrVal = ::SysAllocString(movie.c_str());
  cases[3].value.vt = VT_BSTR;
  cases[3].value.bstrVal = ::SysAllocString(L"Opaque");
  for (Case& test : cases) {
    SCOPED_TRACE(test.logged);
    log_.Clear();
    EXPECT_EQ(Put(dispatch.get(), test.id, test.value), S_OK);
    // Read back as a property get and as a method call without arguments.
    for (WORD flags : {WORD{DISPATCH_PROPERTYGET}, WORD{DISPATCH_METHOD}}) {
      VARIANT result;
      ::VariantInit(&result);
      EXPECT_EQ(Get(dispatch.get(), test.id, flags, &result), S_OK);
      EXPECT_EQ(AsText(result), test.read_back);
      ::VariantClear(&result);
    }
    ASSERT_FALSE(log_.Lines().empty());
    EXPECT_EQ(log_.Lines().front(), "control 6.0.47.0 " + test.logged);
    ::VariantClear(&test.value);
  }

  // "movie" is looked up in lower case yet maps to 102, the Movie id of the puts above. An unknown
  // name must give DISP_E_UNKNOWNNAME.
  DISPID ids[1] = {};
  LPOLESTR names[1] = {const_cast<LPOLESTR>(L"movie")};
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, ids), S_OK);
  EXPECT_EQ(ids[0], 102);
  names[0] = const_cast<LPOLESTR>(L"WMode");
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, ids), S_OK);
  EXPECT_EQ(ids[0], 133);
  names[0] = const_cast<LPOLESTR>(L"Rewind");
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, ids),
            DISP_E_UNKNOWNNAME);
}

TEST_F(FlashStubTest, DispatchRejectsWhatIsNotAPropertyPut) {
  Register(L"6.0.47.0");
  ComRef<IUnknown> control = Create();
  ComRef<IDispatch> dispatch = control.As<IDispatch>(IID_IDispatch);
  ASSERT_TRUE(dispatch);
  VARIANT text;
  ::VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = ::SysAllocString(L"not a number");
  // Starting at 99 shows that the control wrote 0, the index of the argument it could not convert.
  UINT argument_error = 99;
  EXPECT_EQ(Put(dispatch.get(), 120, text, &argument_error), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argument_error, 0u);
  ::VariantClear(&text);

  VARIANT zero = Integer(VT_I4, 0);
  // An unknown id is logged as "unknown" with the invoke flags, 0x4 being DISPATCH_PROPERTYPUT,
  // and is not logged as rejected.
  EXPECT_EQ(Put(dispatch.get(), 999, zero), DISP_E_MEMBERNOTFOUND);
  // Without the named DISPID_PROPERTYPUT argument the put is refused as DISP_E_PARAMNOTOPTIONAL,
  // logged as 0x8002000f.
  DISPPARAMS unnamed{&zero, nullptr, 1, 0};
  EXPECT_EQ(
      dispatch->Invoke(120, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
      DISP_E_PARAMNOTOPTIONAL);
  // Two arguments for one property give DISP_E_BADPARAMCOUNT, logged as 0x8002000e.
  VARIANT two[2] = {zero, zero};
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS too_many{two, &named, 2, 1};
  EXPECT_EQ(dispatch->Invoke(120, IID_NULL, 0, DISPATCH_PROPERTYPUT, &too_many, nullptr, nullptr,
                             nullptr),
            DISP_E_BADPARAMCOUNT);
  // Invoke takes only IID_NULL as its interface argument. This refusal is not logged, so the
  // expected log has only four lines.
  DISPPARAMS one{&zero, &named, 1, 1};
  EXPECT_EQ(
      dispatch->Invoke(120, IID_IUnknown, 0, DISPATCH_PROPERTYPUT, &one, nullptr, nullptr, nullptr),
      DISP_E_UNKNOWNINTERFACE);
  EXPECT_EQ(log_.LinesStartingWith("control 6.0.47.0 IDispatch"),
            (Lines{"control 6.0.47.0 IDispatch.Invoke 120 put ScaleMode rejected 0x80020005",
                   "control 6.0.47.0 IDispatch.Invoke 999 unknown 0x4",
                   "control 6.0.47.0 IDispatch.Invoke 120 put ScaleMode rejected 0x8002000f",
                   "control 6.0.47.0 IDispatch.Invoke 120 put ScaleMode rejected 0x8002000e"}));
}

// GetWindowRect gives screen coordinates. Mapping the RECT as two POINTs to the parent gives the
// rectangle in the parent's client area, the form DoVerb and SetObjectRects use.
RECT WindowRectInParent(HWND window) {
  RECT rect;
  ::GetWindowRect(window, &rect);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

bool SameRect(const RECT& a, const RECT& b) { return ::EqualRect(&a, &b) != FALSE; }

TEST_F(FlashStubTest, ActivatesInPlaceThroughTheSiteShowsHidesAndCloses) {
  Register(L"6.0.47.0");
  HostWindow host;
  const RECT position{10, 20, 330, 260};
  TestSite site(host.handle(), position);
  HWND window = nullptr;
  {
    ComRef<IUnknown> control = Create();
    ComRef<IOleObject> ole = control.As<IOleObject>(IID_IOleObject);
    ComRef<IOleInPlaceObject> in_place = control.As<IOleInPlaceObject>(IID_IOleInPlaceObject);
    ComRef<IPersistStreamInit> persist = control.As<IPersistStreamInit>(IID_IPersistStreamInit);
    ASSERT_TRUE(ole && in_place && persist);
    DWORD status = 0;
    EXPECT_EQ(ole->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
    // OLEMISC_SETCLIENTSITEFIRST asks the host to call SetClientSite before InitNew, and the test
    // keeps that order.
    EXPECT_NE(status & OLEMISC_SETCLIENTSITEFIRST, 0u);
    EXPECT_EQ(ole->SetClientSite(&site), S_OK);
    EXPECT_EQ(persist->InitNew(), S_OK);
    // Until DoVerb activates the control there is no window, so GetWindow fails. This first call
    // is still logged.
    EXPECT_EQ(in_place->GetWindow(&window), E_FAIL);  // no window before activation

    EXPECT_EQ(ole->DoVerb(OLEIVERB_SHOW, nullptr, &site, 0, host.handle(), &position), S_OK);
    EXPECT_EQ(site.calls(),
              (Lines{"CanInPlaceActivate", "OnInPlaceActivate", "GetWindow", "GetWindowContext"}));
    ASSERT_EQ(in_place->GetWindow(&window), S_OK);
    EXPECT_EQ(::GetParent(window), host.handle());
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_TRUE(SameRect(WindowRectInParent(window), position));

    const RECT moved{0, 0, 200, 100};
    // The control moves its existing window. The first rectangle is the position and the second
    // the clip.
    EXPECT_EQ(in_place->SetObjectRects(&moved, &moved), S_OK);
    EXPECT_TRUE(SameRect(WindowRectInParent(window), moved));

    EXPECT_EQ(ole->DoVerb(OLEIVERB_HIDE, nullptr, &site, 0, host.handle(), &moved), S_OK);
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_EQ(ole->DoVerb(OLEIVERB_SHOW, nullptr, &site, 0, host.handle(), &moved), S_OK);
    EXPECT_TRUE(::IsWindowVisible(window));
    HWND again = nullptr;
    EXPECT_EQ(in_place->GetWindow(&again), S_OK);
    EXPECT_EQ(again, window);

    ComRef<IOleInPlaceActiveObject> active =
        control.As<IOleInPlaceActiveObject>(IID_IOleInPlaceActiveObject);
    ASSERT_TRUE(active);
    MSG key{window, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    // S_FALSE means the control did not handle the key and leaves it to the host. The log records
    // the message 0x100 (WM_KEYDOWN) and key 0x9 (VK_TAB).
    EXPECT_EQ(active->TranslateAccelerator(&key), S_FALSE);

    // Extents are in HIMETRIC, hundredths of a millimetre, so 5080 by 2540 is 50.8 mm by 25.4 mm.
    // They must come back unchanged.
    SIZEL extent{5080, 2540};
    EXPECT_EQ(ole->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
    SIZEL read_back{};
    EXPECT_EQ(ole->GetExtent(DVASPECT_CONTENT, &read_back), S_OK);
    EXPECT_EQ(read_back.cx, 5080);
    EXPECT_EQ(read_back.cy, 2540);
    ComRef<IOleControl> ole_control = control.As<IOleControl>(IID_IOleControl);
    ASSERT_TRUE(ole_control);
    CONTROLINFO info{};
    info.cb = sizeof info;
    EXPECT_EQ(ole_control->GetControlInfo(&info), S_OK);
    EXPECT_EQ(info.cAccel, 0);

    // Deactivation destroys the window and tells the site, whose last recorded call must be
    // OnInPlaceDeactivate.
    EXPECT_EQ(in_place->InPlaceDeactivate(), S_OK);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(site.calls().back(), "OnInPlaceDeactivate");
    EXPECT_EQ(ole->Close(OLECLOSE_NOSAVE), S_OK);
    EXPECT_EQ(ole->SetClientSite(nullptr), S_OK);
  }
  // Once the control is released, the test's own reference is the only one left on the site.
  EXPECT_EQ(site.references(), 1u);  // every reference the control took was given back

  const std::string parent = HexHandle(host.handle());
  const std::string self = HexHandle(window);
  const std::string p = "control 6.0.47.0 ";
  // The whole log in order: numbers after method names are the aspect, verb or close option, and
  // each window line carries the parent handle and rectangle in hex and comma form.
  Lines expected{p + "DllRegisterServer " + Quoted(VariantPath(L"6.0.47.0")) + " 0x0",
                 p + "Factory.CreateInstance ok",
                 p + "IOleObject.GetMiscStatus 1",
                 p + "IOleObject.SetClientSite set",
                 p + "IPersistStreamInit.InitNew",
                 p + "IOleWindow.GetWindow",
                 p + "IOleObject.DoVerb -1 " + parent + " 10,20,330,260",
                 p + "Window create " + self + " 10,20,330,260",
                 p + "Window show",
                 p + "IOleWindow.GetWindow",
                 p + "IOleInPlaceObject.SetObjectRects 0,0,200,100 0,0,200,100",
                 p + "IOleObject.DoVerb -3 " + parent + " 0,0,200,100",
                 p + "Window hide",
                 p + "IOleObject.DoVerb -1 " + parent + " 0,0,200,100",
                 p + "Window show",
                 p + "IOleWindow.GetWindow",
                 p + "IOleInPlaceActiveObject.TranslateAccelerator 0x100 0x9",
                 p + "IOleObject.SetExtent 1 5080 2540",
                 p + "IOleObject.GetExtent 1",
                 p + "IOleControl.GetControlInfo",
                 p + "IOleInPlaceObject.InPlaceDeactivate",
                 p + "Window destroy",
                 p + "IOleObject.Close 1",
                 p + "IOleObject.SetClientSite null",
                 p + "Destroy"};
  EXPECT_EQ(log_.Lines(), expected);
}

TEST_F(FlashStubTest, LogsTheMouseButtonMessagesItsWindowGets) {
  Register(L"6.0.47.0");
  HostWindow host;
  const RECT position{0, 0, 320, 240};
  TestSite site(host.handle(), position);
  ComRef<IUnknown> control = Create();
  ComRef<IOleObject> ole = control.As<IOleObject>(IID_IOleObject);
  ASSERT_TRUE(ole);
  ASSERT_EQ(ole->SetClientSite(&site), S_OK);
  ASSERT_EQ(ole->DoVerb(OLEIVERB_SHOW, nullptr, &site, 0, host.handle(), &position), S_OK);
  HWND window = nullptr;
  ASSERT_EQ(control.As<IOleInPlaceObject>(IID_IOleInPlaceObject)->GetWindow(&window), S_OK);

  ::SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 7));
  ::SendMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(5, 7));
  ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
  // Sent messages reach the window at once, but the posted WM_LBUTTONDOWN waits in the queue. This
  // loop dispatches it before the log is read, so it is logged third.
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
  ::SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));  // not a button: not logged

  // Only button messages are logged, each with its x and y from lParam. Neither WM_MOUSEMOVE nor
  // lifecycle lines start with "Window WM_".
  EXPECT_EQ(log_.LinesStartingWith("control 6.0.47.0 Window WM_"),
            (Lines{"control 6.0.47.0 Window WM_RBUTTONDOWN 5 7",
                   "control 6.0.47.0 Window WM_RBUTTONUP 5 7",
                   "control 6.0.47.0 Window WM_LBUTTONDOWN 300 200"}));
  ole->Close(OLECLOSE_NOSAVE);
  ole->SetClientSite(nullptr);
}

TEST_F(FlashStubTest, PaintsTheBackgroundColourOfTheMovieHeader) {
  Register(L"6.0.47.0");
  HostWindow host;
  const RECT position{0, 0, 320, 240};
  TestSite site(host.handle(), position);
  ComRef<IUnknown> control = Create();
  ComRef<IOleObject> ole = control.As<IOleObject>(IID_IOleObject);
  ComRef<IDispatch> dispatch = control.As<IDispatch>(IID_IDispatch);
  ASSERT_TRUE(ole && dispatch);
  ASSERT_EQ(ole->SetClientSite(&site), S_OK);
  ASSERT_EQ(ole->DoVerb(OLEIVERB_SHOW, nullptr, &site, 0, host.handle(), &position), S_OK);
  HWND window = nullptr;
  ASSERT_EQ(control.As<IOleInPlaceObject>(IID_IOleInPlaceObject)->GetWindow(&window), S_OK);

  const std::string colour_tag = BackgroundTag(0x12, 0x80, 0xF0);
  // A show-frame tag before any background tag means the colour is never found, so the default
  // white is used.
  const std::string show_frame("\x40\x00", 2);  // tag 1, no body
  std::string truncated = UncompressedMovie(6, MovieBody(15, colour_tag));
  // Dropping the last five bytes ends the file inside the colour tag, so the colour is not read
  // and white is used.
  truncated.resize(truncated.size() - 5);  // cut inside the colour tag
  std::string corrupt = CompressedMovie(6, MovieBody(15, colour_tag));
  // Altering one byte inside the compressed data makes decompression fail, which must give the
  // default white.
  corrupt[9] = static_cast<char>(corrupt[9] ^ 0x5A);
  std::string lower_case = UncompressedMovie(6, MovieBody(15, colour_tag));
  // A lower-case signature is not a recognised header, so the movie is treated as unreadable.
  lower_case[0] = 'f';
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file at all
    const char* logged_colour;
    COLORREF painted;
  };
  const Case cases[] = {
      {"fws", UncompressedMovie(6, MovieBody(15, colour_tag)), "1280f0 tag", RGB(0x12, 0x80, 0xF0)},
      {"cws", CompressedMovie(6, MovieBody(15, colour_tag)), "1280f0 tag", RGB(0x12, 0x80, 0xF0)},
      {"widest_frame", UncompressedMovie(3, MovieBody(31, BackgroundTag(0, 0, 0))), "000000 tag",
       RGB(0, 0, 0)},
      {"show_frame_first", UncompressedMovie(6, MovieBody(15, show_frame)), "ffffff default",
       RGB(255, 255, 255)},
      {"back_to_red", UncompressedMovie(5, MovieBody(1, BackgroundTag(255, 0, 0))), "ff0000 tag",
       RGB(255, 0, 0)},
      {"truncated", truncated, "ffffff default", RGB(255, 255, 255)},
      {"corrupt_zlib", corrupt, "ffffff default", RGB(255, 255, 255)},
      {"lower_case", lower_case, "ffffff default", RGB(255, 255, 255)},
      {"missing", "", "ffffff default", RGB(255, 255, 255)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::wstring path =
        scratch_.path() + std::wstring(test.name, test.name + std::strlen(test.name)) + L".swf";
    if (!test.bytes.empty()) WriteBytes(path, test.bytes);
    log_.Clear();
    VARIANT movie;
    ::VariantInit(&movie);
    movie.vt = VT_BSTR;
    movie.bstrVal = ::SysAllocString(path.c_str());
    // Putting Movie (id 102) makes the control read the header at once. There must be exactly one
    // Movie line, naming the path and the colour found.
    EXPECT_EQ(Put(dispatch.get(), 102, movie), S_OK);
    ::VariantClear(&movie);
    EXPECT_EQ(log_.LinesStartingWith("control 6.0.47.0 Movie"),
              (Lines{"control 6.0.47.0 Movie " + Quoted(path) + " " + test.logged_colour}));
    ::UpdateWindow(window);
    HDC dc = ::GetDC(window);
    COLORREF corner = ::GetPixel(dc, 2, 2);
    ::ReleaseDC(window, dc);
    EXPECT_EQ(corner, test.painted);
  }
  ole->Close(OLECLOSE_NOSAVE);
  ole->SetClientSite(nullptr);
}

TEST_F(FlashStubTest, OffersTheEventInterfaceThroughAConnectionPoint) {
  Register(L"6.0.47.0");
  TestSink sink;
  {
    ComRef<IUnknown> control = Create();
    ComRef<IConnectionPointContainer> container =
        control.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
    ASSERT_TRUE(container);
    ComRef<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(FlashEventsId(),
                                             reinterpret_cast<IConnectionPoint**>(point.out())),
              S_OK);
    IID iid{};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_TRUE(IsEqualIID(iid, FlashEventsId()));
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(&sink, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    // Two references: the sink's own and the one the connection point holds. Unadvise must give
    // the control's reference back.
    EXPECT_EQ(sink.references(), 2u);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(sink.references(), 1u);
    // A cookie can be used once. After the connection is gone the same cookie gives
    // CONNECT_E_NOCONNECTION.
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    // Connected sinks still held when the control goes are let go.
    EXPECT_EQ(point->Advise(&sink, &cookie), S_OK);

    ComRef<IConnectionPoint> other;
    // Only the events interface has a connection point, so property notifications are refused.
    EXPECT_EQ(container->FindConnectionPoint(IID_IPropertyNotifySink,
                                             reinterpret_cast<IConnectionPoint**>(other.out())),
              CONNECT_E_NOCONNECTION);
  }
  EXPECT_EQ(sink.references(), 1u);
}

TEST_F(FlashStubTest, LogGoesWhereTheEnvironmentSays) {
  Register(L"6.0.47.0");
  // TEMP and TMP both point at the scratch folder. With SSI_FLASH_STUB_LOG unset, the log must
  // then be ssi_flash_stub.log in that folder.
  ScopedEnvironment temp(L"TEMP", scratch_.path().c_str());
  ScopedEnvironment tmp(L"TMP", scratch_.path().c_str());
  {
    ScopedEnvironment unset(L"SSI_FLASH_STUB_LOG", nullptr);
    // The temporary reference is released at the end of the statement. Only the creation line
    // matters here.
    ASSERT_TRUE(Create());
  }
  EXPECT_EQ(ReadLogLines(scratch_.path() + L"ssi_flash_stub.log").front(),
            "control 6.0.47.0 Factory.CreateInstance ok");

  // Under Wine a Unix path, as a test script would set it, names the same file.
  using UnixName = char*(CDECL*)(const wchar_t*);
  // wine_get_unix_file_name is looked up in kernel32 at run time. When it is absent the test is
  // not under Wine and the rest is skipped.
  FARPROC entry = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
  if (entry == nullptr) GTEST_SKIP() << "not running under Wine";
  const std::wstring dos_path = scratch_.path() + L"unix.log";
  // Casting through void(*)() turns the FARPROC into the right function type. The returned name
  // lives on the process heap, hence HeapFree after it is copied.
  char* unix_path =
      reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(entry))(dos_path.c_str());
  ASSERT_NE(unix_path, nullptr);
  std::wstring unix_text(unix_path, unix_path + std::strlen(unix_path));
  ::HeapFree(::GetProcessHeap(), 0, unix_path);
  {
    ScopedEnvironment unix_log(L"SSI_FLASH_STUB_LOG", unix_text.c_str());
    ASSERT_TRUE(Create());
  }
  // The log written with the Unix name must appear at the Windows path, so both name the same
  // file.
  EXPECT_EQ(ReadLogLines(dos_path).front(), "control 6.0.47.0 Factory.CreateInstance ok");
}

}  // namespace
}  // namespace flashtest
