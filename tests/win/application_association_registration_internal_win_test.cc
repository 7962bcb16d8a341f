#include "win10_default_browser/application_association_registration_internal_win.h"

#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/diagnostic_log.h"
#include "base/windows_version.h"
#include "lite_installer/command_line.h"
#include "lite_installer/switches.h"
#include "win10_default_browser/default_browser_helper_win.h"
#include "win10_default_browser/default_browser_support.h"

namespace installer {
namespace win10_default_browser {
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Fake COM objects count themselves, so that a test can tell the probe released all it obtained.
int g_live_objects = 0;

template <typename Interface>
class FakeComObject : public Interface {
 public:
  FakeComObject() { ++g_live_objects; }
  FakeComObject(const FakeComObject&) = delete;
  FakeComObject& operator=(const FakeComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !Offers(iid)) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IUnknown*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~FakeComObject() { --g_live_objects; }
  virtual bool Offers(REFIID iid) = 0;

 private:
  ULONG references_ = 1;
};

// What happens to the probe, in order: "enumerate http", "http/A: name", "http/A: make default", ...
using Journal = std::vector<std::string>;

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

struct HandlerSetup {
  std::string name;
  HRESULT ui_name_result = S_OK;
  bool can_make_default = true;
};

class FakeHandler : public FakeComObject<IAssocHandler> {
 public:
  FakeHandler(HandlerSetup setup, std::string association, Journal* journal)
      : setup_(std::move(setup)), prefix_(association + "/" + setup_.name + ": "), journal_(journal) {}

  HRESULT STDMETHODCALLTYPE GetName(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetUIName(LPWSTR* name) override {
    journal_->push_back(prefix_ + "name");
    *name = nullptr;
    if (FAILED(setup_.ui_name_result)) return setup_.ui_name_result;
    const std::wstring text(setup_.name.begin(), setup_.name.end());
    *name = static_cast<wchar_t*>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    wcscpy(*name, text.c_str());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIconLocation(LPWSTR*, int*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsRecommended() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MakeDefault(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(IDataObject*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateInvoker(IDataObject*, IAssocHandlerInvoker**) override { return E_NOTIMPL; }

 private:
  bool Offers(REFIID iid) override {
    if (!IsEqualIID(iid, kIIDAssocHandlerMakeDefault)) return false;
    journal_->push_back(prefix_ + "make default");
    return setup_.can_make_default;
  }

  const HandlerSetup setup_;
  const std::string prefix_;
  Journal* const journal_;
};

struct AssociationSetup {
  HRESULT enumerate_result = S_OK;
  HRESULT next_result = S_OK;  // a failure here fails every Next call
  std::vector<HandlerSetup> handlers = {{"Browser"}};
};

class FakeHandlerList : public FakeComObject<IEnumAssocHandlers> {
 public:
  FakeHandlerList(AssociationSetup setup, std::string association, Journal* journal)
      : setup_(std::move(setup)), association_(std::move(association)), journal_(journal) {}

  HRESULT STDMETHODCALLTYPE Next(ULONG count, IAssocHandler** handlers, ULONG* fetched) override {
    EXPECT_EQ(count, 1u);
    *handlers = nullptr;
    *fetched = 0;
    if (FAILED(setup_.next_result)) return setup_.next_result;
    if (next_ == setup_.handlers.size()) return S_FALSE;
    *handlers = new FakeHandler(setup_.handlers[next_++], association_, journal_);
    *fetched = 1;
    return S_OK;
  }

 private:
  bool Offers(REFIID iid) override { return IsEqualIID(iid, kIIDEnumAssocHandlers); }

  const AssociationSetup setup_;
  const std::string association_;
  Journal* const journal_;
  size_t next_ = 0;
};

class FakeRegistration : public FakeComObject<IUnknown> {
 public:
  explicit FakeRegistration(bool offers_set_as_default) : offers_set_as_default_(offers_set_as_default) {}

 private:
  bool Offers(REFIID iid) override {
    return offers_set_as_default_ && IsEqualIID(iid, kIIDSetAppAsDefaultBrowserInternal);
  }
  const bool offers_set_as_default_;
};

#pragma GCC diagnostic pop

// The shell of a Windows 10 build that knows the candidate |accepted_candidate| (0 to 4, or -1 for
// none). Toast values go to the real registry unless |toast_write_fails|.
class FakeShell : public SystemAssociationShell {
 public:
  int accepted_candidate = 0;
  bool offers_set_as_default = true;
  std::map<std::wstring, AssociationSetup> associations;
  bool toast_write_fails = false;
  Journal journal;

  HRESULT CreateRegistration(const IID& iid, IUnknown** registration) override {
    *registration = nullptr;
    const int index = static_cast<int>(&CandidateFor(iid) - kInternalRegistrationCandidates);
    if (index != accepted_candidate) return E_NOINTERFACE;
    *registration = new FakeRegistration(offers_set_as_default);
    return S_OK;
  }
  HRESULT EnumHandlersForProtocol(const wchar_t* protocol, IEnumAssocHandlers** handlers) override {
    return Enumerate(protocol, handlers);
  }
  HRESULT EnumHandlersForExtension(const wchar_t* extension, IEnumAssocHandlers** handlers) override {
    return Enumerate(extension, handlers);
  }
  bool SuppressAssociationToast(const std::wstring& value_name) override {
    journal.push_back("toast " + Narrow(value_name));
    return !toast_write_fails && SystemAssociationShell::SuppressAssociationToast(value_name);
  }

 private:
  static const InternalRegistrationCandidate& CandidateFor(const IID& iid) {
    for (const InternalRegistrationCandidate& candidate : kInternalRegistrationCandidates) {
      if (IsEqualIID(candidate.iid, iid)) return candidate;
    }
    ADD_FAILURE() << "not a candidate identifier";
    return kInternalRegistrationCandidates[0];
  }
  HRESULT Enumerate(const wchar_t* name, IEnumAssocHandlers** handlers) {
    journal.push_back("enumerate " + Narrow(name));
    *handlers = nullptr;
    const AssociationSetup setup = associations[name];
    if (FAILED(setup.enumerate_result)) return setup.enumerate_result;
    *handlers = new FakeHandlerList(setup, Narrow(name), &journal);
    return S_OK;
  }
};

struct DiagnosticLine {
  base::LogSeverity severity;
  std::string source;
  std::string message;
};

class CapturingDiagnostics : public base::DiagnosticSink {
 public:
  void Write(base::LogSeverity severity, std::string_view source, int, std::string_view message) override {
    lines.push_back({severity, std::string(source), std::string(message)});
  }
  std::vector<DiagnosticLine> lines;
};

const wchar_t* const kToastValues[] = {L"MSEdgeHTM_http", L"MSEdgeHTM_https", L"MSEdgeHTM_.htm", L"MSEdgeHTM_.html"};

// The toast value as the registry holds it: -1 when missing, else its DWORD data.
long long ToastValue(const wchar_t* name) {
  DWORD data = 0;
  DWORD size = sizeof(data);
  DWORD type = 0;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kAssociationToastsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return -1;
  const LONG result = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  ::RegCloseKey(key);
  if (result != ERROR_SUCCESS) return -1;
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << Narrow(name);
  return data;
}

void DeleteToastValues() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kAssociationToastsKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  for (const wchar_t* name : kToastValues) ::RegDeleteValueW(key, name);
  ::RegCloseKey(key);
}

lite_installer::CommandLine CommandLineWith(const char* switch_name) {
  lite_installer::CommandLine command_line(L"C:\\korvel\\lite_installer.exe");
  command_line.AppendSwitch(switch_name);
  return command_line;
}

class ProbeTest : public testing::Test {
 protected:
  void SetUp() override {
    DeleteToastValues();
    previous_sink_ = base::SetDiagnosticSink(&diagnostics_);
    base::SetDiagnosticVerbosity(1);
    g_live_objects = 0;
  }
  void TearDown() override {
    base::SetDiagnosticVerbosity(0);
    base::SetDiagnosticSink(previous_sink_);
    DeleteToastValues();
    EXPECT_EQ(g_live_objects, 0) << "objects the probe did not release";
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const DiagnosticLine& line : diagnostics_.lines) messages.push_back(line.message);
    return messages;
  }
  bool Logged(base::LogSeverity severity, const std::string& message) const {
    for (const DiagnosticLine& line : diagnostics_.lines) {
      if (line.severity == severity && line.message == message) return true;
    }
    return false;
  }

  FakeShell shell_;
  CapturingDiagnostics diagnostics_;

 private:
  base::DiagnosticSink* previous_sink_ = nullptr;
};

TEST_F(ProbeTest, OlderInterfaceIsUsableWithoutLookingAtHandlers) {
  shell_.accepted_candidate = 2;
  EXPECT_TRUE(IsInternalRegistrationUsable(&shell_));
  EXPECT_TRUE(shell_.journal.empty()) << shell_.journal[0];
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "IApplicationAssociationRegistrationInternal creation is failed, hr=0x80004002, guid= "
                            "{2A848E25-D688-4AA3-8E55-0C16CB3A2DFB}",
                            "IApplicationAssociationRegistrationInternal creation is failed, hr=0x80004002, guid= "
                            "{FC0BE3A5-6BE4-423C-B287-248934E379C7}",
                            "IApplicationAssociationRegistrationInternal creation is succeeded by "
                            "{14EBCC88-2831-4FC8-A5DF-9F36A81DB12C}",
                        }));
  for (const DiagnosticLine& line : diagnostics_.lines) {
    EXPECT_EQ(line.source, "application_association_registration_internal");
    EXPECT_EQ(line.severity, base::LOG_INFO);
  }
  for (const wchar_t* name : kToastValues) EXPECT_EQ(ToastValue(name), -1) << Narrow(name);
}

TEST_F(ProbeTest, NewerInterfaceIsUsableWhenEveryAssociationHasADefaultableHandler) {
  shell_.accepted_candidate = 1;
  EXPECT_TRUE(IsInternalRegistrationUsable(&shell_));
  EXPECT_EQ(shell_.journal, (Journal{
                                "enumerate http",
                                "http/Browser: name",
                                "http/Browser: make default",
                                "toast MSEdgeHTM_http",
                                "enumerate https",
                                "https/Browser: name",
                                "https/Browser: make default",
                                "toast MSEdgeHTM_https",
                                "enumerate .htm",
                                ".htm/Browser: name",
                                ".htm/Browser: make default",
                                "toast MSEdgeHTM_.htm",
                                "enumerate .html",
                                ".html/Browser: name",
                                ".html/Browser: make default",
                                "toast MSEdgeHTM_.html",
                            }));
  for (const wchar_t* name : kToastValues) EXPECT_EQ(ToastValue(name), 0) << Narrow(name);
}

TEST_F(ProbeTest, FailingHttpsKeepsTheHttpToastValueAndAnswersUnusable) {
  shell_.accepted_candidate = 0;
  shell_.associations[L"https"].enumerate_result = E_FAIL;
  EXPECT_FALSE(IsInternalRegistrationUsable(&shell_));
  EXPECT_TRUE(
      Logged(base::LOG_ERROR, "SHAssocEnumHandlersForProtocolByApplication error, hr=0x80004005 protocol=https"));
  EXPECT_EQ(ToastValue(L"MSEdgeHTM_http"), 0);
  EXPECT_EQ(ToastValue(L"MSEdgeHTM_https"), -1);
  EXPECT_EQ(shell_.journal.back(), "enumerate https") << "file types are not checked after a failed protocol";

  // What the helper child answers then.
  int exit_code = 0;
  EXPECT_TRUE(HandleNonInstallCommandLineWithShell(CommandLineWith(lite_installer::switches::kCheckTheInterface),
                                                   &shell_, &exit_code));
  EXPECT_EQ(exit_code, 701);
}

TEST_F(ProbeTest, NoKnownInterfaceNamesTheWindowsVersion) {
  const base::ScopedOsVersionOverride version({10, 0, 17134, 318});
  shell_.accepted_candidate = -1;
  EXPECT_FALSE(IsInternalRegistrationUsable(&shell_));
  EXPECT_EQ(diagnostics_.lines.size(), 6u);
  EXPECT_TRUE(Logged(base::LOG_INFO, "Unsupported Win10 version=12"));
  EXPECT_TRUE(Logged(base::LOG_INFO,
                     "IApplicationAssociationRegistrationInternal creation is failed, hr=0x80004002, guid= "
                     "{229D59E2-F94A-402E-9A9F-3B84A1ACED77}"));
}

TEST_F(ProbeTest, HandlerWithoutDisplayNameIsPassedOver) {
  shell_.accepted_candidate = 0;
  shell_.associations[L"http"].handlers = {{"Nameless", E_FAIL}, {"Browser"}, {"Other"}};
  EXPECT_TRUE(IsInternalRegistrationUsable(&shell_));
  EXPECT_EQ(std::vector<std::string>(shell_.journal.begin(), shell_.journal.begin() + 5),
            (Journal{"enumerate http", "http/Nameless: name", "http/Browser: name", "http/Browser: make default",
                     "toast MSEdgeHTM_http"}));
  EXPECT_TRUE(Logged(base::LOG_ERROR, "IAssocHandler::GetUIName error, hr=0x80004005, failed to find "));
}

TEST_F(ProbeTest, EachFailingStepOfTheNewerInterfaceAnswersUnusable) {
  struct Case {
    const char* what;
    void (*arrange)(FakeShell*);
    const char* error;
  } cases[] = {
      {"no default-browser interface", [](FakeShell* s) { s->offers_set_as_default = false; },
       "QueryInterface(ISetAppAsDefaultBrowserInternal) error, hr=0x80004002"},
      {"no http handler", [](FakeShell* s) { s->associations[L"http"].handlers.clear(); },
       "IEnumAssocHandlers::Next error, hr=0x00000001, failed to find "},
      {"only nameless handlers",
       [](FakeShell* s) {
         s->associations[L"https"].handlers = {{"A", E_FAIL}};
       },
       "IEnumAssocHandlers::Next error, hr=0x00000001, failed to find "},
      {"listing fails", [](FakeShell* s) { s->associations[L".htm"].next_result = E_OUTOFMEMORY; },
       "IEnumAssocHandlers::Next error, hr=0x8007000E, failed to find "},
      {"handler cannot be made default",
       [](FakeShell* s) {
         s->associations[L".htm"].handlers = {{"Browser", S_OK, false}};
       },
       "QueryInterface(IAssocHandlerMakeDefault) error, hr=0x80004002"},
      {"file type not listed", [](FakeShell* s) { s->associations[L".html"].enumerate_result = E_ACCESSDENIED; },
       "SHAssocEnumHandlers error, hr=0x80070005 extension=.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeShell shell;
    c.arrange(&shell);
    diagnostics_.lines.clear();
    EXPECT_FALSE(IsInternalRegistrationUsable(&shell));
    EXPECT_TRUE(Logged(base::LOG_ERROR, c.error));
    EXPECT_EQ(g_live_objects, 0);
    DeleteToastValues();
  }
}

TEST_F(ProbeTest, ToastValueThatCannotBeWrittenIsOnlyReported) {
  shell_.toast_write_fails = true;
  EXPECT_TRUE(IsInternalRegistrationUsable(&shell_));
  EXPECT_TRUE(Logged(base::LOG_INFO,
                     "Failed to set MSEdgeHTM_.html of SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                     "ApplicationAssociationToasts"));
  EXPECT_EQ(ToastValue(L"MSEdgeHTM_http"), -1);
}

// How COM stands during the probe: DefaultBrowserHelperRole.ProbesWithoutStartingCom.
TEST_F(ProbeTest, HelperRoleAnswersWithItsExitCode) {
  int exit_code = 0;
  EXPECT_FALSE(
      HandleNonInstallCommandLineWithShell(CommandLineWith(lite_installer::switches::kSilent), &shell_, &exit_code));
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(shell_.journal.empty());

  shell_.accepted_candidate = 3;
  EXPECT_TRUE(HandleNonInstallCommandLineWithShell(CommandLineWith(lite_installer::switches::kCheckTheInterface),
                                                   &shell_, &exit_code));
  EXPECT_EQ(exit_code, 700);
}

}  // namespace
}  // namespace win10_default_browser
}  // namespace installer
