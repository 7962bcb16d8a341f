// The shell association interfaces the default-browser probe talks to. The system headers declare
// the documented ones only for Vista and later, above the Windows this program is built for, so
// they are declared here in their documented layout. The private interfaces of Windows 10 are only
// created and queried, never called, so their identifiers are all the probe needs.
#ifndef WIN10_DEFAULT_BROWSER_ASSOCIATION_INTERFACES_WIN_H_
#define WIN10_DEFAULT_BROWSER_ASSOCIATION_INTERFACES_WIN_H_

#include <windows.h>

#include <objidl.h>
#include <unknwn.h>

namespace installer {
namespace win10_default_browser {

struct IAssocHandlerInvoker;

// COM objects end through Release, never through a destructor call: interfaces have none by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// An application that can open a protocol or a file type.
struct IAssocHandler : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetName(LPWSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUIName(LPWSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIconLocation(LPWSTR* path, int* index) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsRecommended() = 0;
  virtual HRESULT STDMETHODCALLTYPE MakeDefault(LPCWSTR description) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(IDataObject* data) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateInvoker(IDataObject* data, IAssocHandlerInvoker** invoker) = 0;
};

// The handlers of one protocol or file type.
struct IEnumAssocHandlers : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IAssocHandler** handlers, ULONG* fetched) = 0;
};

#pragma GCC diagnostic pop

// {973810AE-9599-4B88-9E4D-6EE98C9552DA}
inline constexpr IID kIIDEnumAssocHandlers = {
    0x973810AE, 0x9599, 0x4B88, {0x9E, 0x4D, 0x6E, 0xE9, 0x8C, 0x95, 0x52, 0xDA}};
// IAssocHandlerMakeDefault: a handler that can be made the default one.
// {CA635855-B44E-4541-9591-9FAA53354A53}
inline constexpr IID kIIDAssocHandlerMakeDefault = {
    0xCA635855, 0xB44E, 0x4541, {0x95, 0x91, 0x9F, 0xAA, 0x53, 0x35, 0x4A, 0x53}};
// ISetAppAsDefaultBrowserInternal, offered by the newer registration objects.
// {B00DC47B-BFF4-4318-BE5B-A5856F9169A2}
inline constexpr IID kIIDSetAppAsDefaultBrowserInternal = {
    0xB00DC47B, 0xBFF4, 0x4318, {0xBE, 0x5B, 0xA5, 0x85, 0x6F, 0x91, 0x69, 0xA2}};

// The identifiers IApplicationAssociationRegistrationInternal has had across Windows 10 builds, in
// the order they are tried. Variant 1 objects need the handler checks; variant 0 objects do not.
struct InternalRegistrationCandidate {
  IID iid;
  int variant;
};
inline constexpr InternalRegistrationCandidate kInternalRegistrationCandidates[] = {
    {{0x2A848E25, 0xD688, 0x4AA3, {0x8E, 0x55, 0x0C, 0x16, 0xCB, 0x3A, 0x2D, 0xFB}}, 1},
    {{0xFC0BE3A5, 0x6BE4, 0x423C, {0xB2, 0x87, 0x24, 0x89, 0x34, 0xE3, 0x79, 0xC7}}, 1},
    {{0x14EBCC88, 0x2831, 0x4FC8, {0xA5, 0xDF, 0x9F, 0x36, 0xA8, 0x1D, 0xB1, 0x2C}}, 0},
    {{0x1C5C9D10, 0x1225, 0x4C97, {0x8C, 0x51, 0x98, 0xE1, 0xB6, 0xF0, 0xD4, 0xE0}}, 0},
    {{0x229D59E2, 0xF94A, 0x402E, {0x9A, 0x9F, 0x3B, 0x84, 0xA1, 0xAC, 0xED, 0x77}}, 0},
};

// The filter argument of SHAssocEnumHandlers that lists every handler.
constexpr int kAssocFilterNone = 0;

}  // namespace win10_default_browser
}  // namespace installer

#endif  // WIN10_DEFAULT_BROWSER_ASSOCIATION_INTERFACES_WIN_H_
