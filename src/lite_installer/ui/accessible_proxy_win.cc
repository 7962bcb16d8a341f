/*
 * Gives a custom-drawn control its own accessible answers. The constructor stores the proxy on the
 * control as a window property, fetches the control's standard accessible object and subclasses
 * the control so ProxyProcedure sees its messages. ProxyProcedure hands the proxy out for
 * WM_GETOBJECT once Set has given it a role or a name. Each IAccessible call then either answers
 * from the proxy's own name, value, description or role for the control itself, or forwards to the
 * standard object, returning E_NOTIMPL when there is none. Reference counts go to the standard
 * object, and the destructor undoes the subclassing while the window still exists.
 */
#include "lite_installer/ui/accessible_proxy_win.h"

namespace lite_installer {

namespace {

// Window property that carries the proxy's address from the control to ProxyProcedure.
constexpr wchar_t kProxyProperty[] = L"korvel.lite.accessible";

}  // namespace

AccessibleProxy::AccessibleProxy(HWND control) : control_(control) {
  ::SetPropW(control, kProxyProperty, this);
  if (FAILED(::AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), kIIDAccessible,
                                          reinterpret_cast<void**>(&standard_)))) {
    // A failed lookup leaves no standard object, so every call that would forward returns
    // E_NOTIMPL instead.
    standard_ = nullptr;
  }
  // The property is set before subclassing, so ProxyProcedure finds the proxy from the very first
  // message it receives; the returned old procedure is where every other message goes.
  replaced_ = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProxyProcedure)));
}

AccessibleProxy::~AccessibleProxy() {
  // A destroyed control has no procedure or property left to restore.
  if (::IsWindow(control_)) {
    ::SetWindowLongPtrW(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(replaced_));
    ::RemovePropW(control_, kProxyProperty);
  }
  if (standard_) standard_->Release();
}

void AccessibleProxy::Set(long role, const std::wstring& name, const std::wstring& description) {
  role_ = role;
  name_ = name;
  description_ = description;
}

// static
LRESULT CALLBACK AccessibleProxy::ProxyProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* proxy = static_cast<AccessibleProxy*>(::GetPropW(window, kProxyProperty));
  // Without the property, for example after the destructor removed it, messages get default
  // handling, since the replaced procedure cannot be found here.
  if (!proxy) return ::DefWindowProcW(window, message, wparam, lparam);
  // Object ids are 32-bit signed values, so lparam is compared in its low 32 bits. With neither a
  // name nor a role set, the standard object answers as if there were no proxy.
  if (message == WM_GETOBJECT && static_cast<LONG>(lparam) == static_cast<LONG>(OBJID_CLIENT) &&
      (!proxy->name_.empty() || proxy->role_ != 0)) {
    return ::LresultFromObject(kIIDAccessible, wparam, static_cast<IAccessible*>(proxy));
  }
  return ::CallWindowProcW(proxy->replaced_, window, message, wparam, lparam);
}

HRESULT AccessibleProxy::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_INVALIDARG;
  if (IsEqualIID(iid, kIIDAccessible) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IUnknown)) {
    *object = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// Counts come from the standard object, so COM clients keep it alive while the proxy itself lives
// as long as its owner; with no standard object the count is a constant 1.
ULONG AccessibleProxy::AddRef() { return standard_ ? standard_->AddRef() : 1; }
ULONG AccessibleProxy::Release() { return standard_ ? standard_->Release() : 1; }

HRESULT AccessibleProxy::GetTypeInfoCount(UINT* count) {
  return standard_ ? standard_->GetTypeInfoCount(count) : E_NOTIMPL;
}
HRESULT AccessibleProxy::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) {
  return standard_ ? standard_->GetTypeInfo(index, locale, info) : E_NOTIMPL;
}
HRESULT AccessibleProxy::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) {
  return standard_ ? standard_->GetIDsOfNames(iid, names, count, locale, ids) : E_NOTIMPL;
}
HRESULT AccessibleProxy::Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO* exception, UINT* argument_error) {
  return standard_ ? standard_->Invoke(id, iid, locale, flags, params, result, exception, argument_error) : E_NOTIMPL;
}

HRESULT AccessibleProxy::get_accParent(IDispatch** parent) {
  // Each remaining method checks its out-pointers first, then forwards to the standard object.
  if (!parent) return E_INVALIDARG;
  return standard_ ? standard_->get_accParent(parent) : E_NOTIMPL;
}
HRESULT AccessibleProxy::get_accChildCount(long* count) {
  if (!count) return E_INVALIDARG;
  return standard_ ? standard_->get_accChildCount(count) : E_NOTIMPL;
}
HRESULT AccessibleProxy::get_accChild(VARIANT child, IDispatch** dispatch) {
  if (!dispatch) return E_INVALIDARG;
  // The control itself is answered with the proxy, carrying the reference the caller will release.
  if (IsSelf(child)) {
    *dispatch = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  return standard_ ? standard_->get_accChild(child, dispatch) : E_NOTIMPL;
}

HRESULT AccessibleProxy::OwnOrStandard(const VARIANT& child, const std::wstring& own, BSTR* out,
                                       HRESULT (STDMETHODCALLTYPE IAccessible::*standard)(VARIANT, BSTR*)) {
  if (!out) return E_INVALIDARG;
  // Example: with name_ set to "Install" and child CHILDID_SELF, a fresh BSTR copy is returned;
  // for another child id or an empty name, the standard object's method runs through the member
  // pointer.
  if (IsSelf(child) && !own.empty()) {
    *out = ::SysAllocString(own.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  return standard_ ? (standard_->*standard)(child, out) : E_NOTIMPL;
}

HRESULT AccessibleProxy::get_accName(VARIANT child, BSTR* name) {
  return OwnOrStandard(child, name_, name, &IAccessible::get_accName);
}
HRESULT AccessibleProxy::get_accValue(VARIANT child, BSTR* value) {
  return OwnOrStandard(child, value_, value, &IAccessible::get_accValue);
}
HRESULT AccessibleProxy::get_accDescription(VARIANT child, BSTR* description) {
  return OwnOrStandard(child, description_, description, &IAccessible::get_accDescription);
}
HRESULT AccessibleProxy::get_accRole(VARIANT child, VARIANT* role) {
  if (!role) return E_INVALIDARG;
  // A role of 0 means none was set, so the standard role stands.
  if (IsSelf(child) && role_ != 0) {
    role->vt = VT_I4;
    role->lVal = role_;
    return S_OK;
  }
  return standard_ ? standard_->get_accRole(child, role) : E_NOTIMPL;
}
HRESULT AccessibleProxy::get_accState(VARIANT child, VARIANT* state) {
  if (!state) return E_INVALIDARG;
  return standard_ ? standard_->get_accState(child, state) : E_NOTIMPL;
}
HRESULT AccessibleProxy::get_accHelp(VARIANT child, BSTR* help) {
  if (!help) return E_INVALIDARG;
  return standard_ ? standard_->get_accHelp(child, help) : E_NOTIMPL;
}
HRESULT AccessibleProxy::get_accHelpTopic(BSTR* file, VARIANT child, long* topic) {
  if (!file || !topic) return E_INVALIDARG;
  return standard_ ? standard_->get_accHelpTopic(file, child, topic) : E_NOTIMPL;
}
HRESULT AccessibleProxy::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
  if (!shortcut) return E_INVALIDARG;
  return standard_ ? standard_->get_accKeyboardShortcut(child, shortcut) : E_NOTIMPL;
}
HRESULT AccessibleProxy::get_accFocus(VARIANT* child) {
  if (!child) return E_INVALIDARG;
  return standard_ ? standard_->get_accFocus(child) : E_NOTIMPL;
}
HRESULT AccessibleProxy::get_accSelection(VARIANT* children) {
  if (!children) return E_INVALIDARG;
  return standard_ ? standard_->get_accSelection(children) : E_NOTIMPL;
}
HRESULT AccessibleProxy::get_accDefaultAction(VARIANT child, BSTR* action) {
  if (!action) return E_INVALIDARG;
  return standard_ ? standard_->get_accDefaultAction(child, action) : E_NOTIMPL;
}
HRESULT AccessibleProxy::accSelect(long flags, VARIANT child) {
  return standard_ ? standard_->accSelect(flags, child) : E_NOTIMPL;
}
HRESULT AccessibleProxy::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
  if (!left || !top || !width || !height) return E_INVALIDARG;
  return standard_ ? standard_->accLocation(left, top, width, height, child) : E_NOTIMPL;
}
HRESULT AccessibleProxy::accNavigate(long direction, VARIANT start, VARIANT* end) {
  if (!end) return E_INVALIDARG;
  return standard_ ? standard_->accNavigate(direction, start, end) : E_NOTIMPL;
}
HRESULT AccessibleProxy::accHitTest(long left, long top, VARIANT* child) {
  if (!child) return E_INVALIDARG;
  return standard_ ? standard_->accHitTest(left, top, child) : E_NOTIMPL;
}
HRESULT AccessibleProxy::accDoDefaultAction(VARIANT child) {
  return standard_ ? standard_->accDoDefaultAction(child) : E_NOTIMPL;
}
HRESULT AccessibleProxy::put_accName(VARIANT child, BSTR name) {
  return standard_ ? standard_->put_accName(child, name) : E_NOTIMPL;
}
HRESULT AccessibleProxy::put_accValue(VARIANT child, BSTR value) {
  return standard_ ? standard_->put_accValue(child, value) : E_NOTIMPL;
}

}  // namespace lite_installer
