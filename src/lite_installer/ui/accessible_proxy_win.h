// What screen readers learn about a custom-drawn control: the standard control's accessible object,
// with the role, name, description or value this proxy sets answered by the proxy instead. It
// answers WM_GETOBJECT for the control while it has a role or a name of its own.
#ifndef LITE_INSTALLER_UI_ACCESSIBLE_PROXY_WIN_H_
#define LITE_INSTALLER_UI_ACCESSIBLE_PROXY_WIN_H_

#include <windows.h>

#include <oleacc.h>

#include <string>

namespace lite_installer {

// IAccessible's interface id. The import library's IID_IAccessible links as a function thunk, not
// as the id's bytes, so the program carries its own copy.
inline constexpr IID kIIDAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// COM interfaces have no virtual destructor: their objects go through Release. This one is owned
// and destroyed by its control's owner, never through the interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class AccessibleProxy : public IAccessible {
 public:
  // Subclasses |control| until the proxy goes. The proxy lives as long as its owner keeps it; the
  // reference counts of the interface go to the standard object.
  explicit AccessibleProxy(HWND control);
  AccessibleProxy(const AccessibleProxy&) = delete;
  AccessibleProxy& operator=(const AccessibleProxy&) = delete;
  virtual ~AccessibleProxy();

  void Set(long role, const std::wstring& name, const std::wstring& description);
  void set_value(const std::wstring& value) { value_ = value; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argument_error) override;
  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** dispatch) override;
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override;
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override;
  HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

 private:
  static LRESULT CALLBACK ProxyProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }
  // A new BSTR of |own| when |child| is the control itself and |own| is set; else the standard answer.
  HRESULT OwnOrStandard(const VARIANT& child, const std::wstring& own, BSTR* out,
                        HRESULT (STDMETHODCALLTYPE IAccessible::*standard)(VARIANT, BSTR*));

  const HWND control_;
  IAccessible* standard_ = nullptr;
  WNDPROC replaced_ = nullptr;
  long role_ = 0;
  std::wstring name_;
  std::wstring description_;
  std::wstring value_;
};
#pragma GCC diagnostic pop

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_ACCESSIBLE_PROXY_WIN_H_
