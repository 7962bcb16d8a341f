/*
 * Checks LogFunctionName, which turns a compiler signature into the short name the log prints.
 * Members of a class in lite_installer return their own __PRETTY_FUNCTION__, so the first test
 * feeds real compiler text for constructor, virtual, static, const, call-operator, template and
 * lambda cases. Literal strings add the anonymous-namespace spellings that the host compiler does
 * not produce. The second test checks that names already in short form, and the empty string, come
 * back unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/function_name.h"

// Functions whose compiler-made signatures the log must name, shaped like the installer's own.
namespace lite_installer {
class Installer {
 public:
  // A constructor cannot return its signature, so it is stored in a field for the test to read.
  Installer() : constructed_as(__PRETTY_FUNCTION__) {}
  virtual ~Installer() = default;
  virtual const char* Download(int, const std::string&) { return __PRETTY_FUNCTION__; }
  static const char* IsUserAnAdminGroup() { return __PRETTY_FUNCTION__; }
  const char* Query() const { return __PRETTY_FUNCTION__; }
  const char* operator()(int) { return __PRETTY_FUNCTION__; }
  template <typename T>
  const char* Typed(T) {
    return __PRETTY_FUNCTION__;
  }
  std::string InLambda() {
    // The lambda's signature is nested inside InLambda's, and InLambda is the name the test
    // expects back.
    auto lambda = [](int) { return __PRETTY_FUNCTION__; };
    return lambda(1);
  }
  const char* constructed_as;
};
namespace {
const char* Hidden() { return __PRETTY_FUNCTION__; }
}  // namespace
}  // namespace lite_installer

namespace installer {
const char* StoreValueInRegistry(const wchar_t*, int) { return __PRETTY_FUNCTION__; }
namespace win10_default_browser {
namespace {
const char* SafeCheck(const std::wstring&) { return __PRETTY_FUNCTION__; }
}  // namespace
}  // namespace win10_default_browser
}  // namespace installer

int wWinMainLike(int, char**) { return 0; }
const char* WinMainName() { return __PRETTY_FUNCTION__; }

namespace base {
namespace {

// The expectations show the rules: return types and parameter lists go, 'virtual' and 'static'
// stay, and the lite_installer:: prefix is dropped while installer:: and its nested namespaces
// stay. Both '{anonymous}' and '(anonymous namespace)' come out as '(anonymous namespace)'.
TEST(LogFunctionName, NamesCompilerSignaturesAsTheCodeStatesThem) {
  lite_installer::Installer installer;
  struct Case {
    std::string pretty;
    const char* expected;
  } cases[] = {
      {installer.Download(1, ""), "virtual Installer::Download"},
      {lite_installer::Installer::IsUserAnAdminGroup(), "static Installer::IsUserAnAdminGroup"},
      {installer.constructed_as, "Installer::Installer"},
      {installer.Query(), "Installer::Query"},
      {installer(1), "Installer::operator()"},
      {installer.Typed(1.5), "Installer::Typed"},
      {installer.InLambda(), "Installer::InLambda"},
      {lite_installer::Hidden(), "(anonymous namespace)::Hidden"},
      {installer::win10_default_browser::SafeCheck(L""),
       "installer::win10_default_browser::(anonymous namespace)::SafeCheck"},
      {"bool {anonymous}::Top(int)", "(anonymous namespace)::Top"},
      {"bool lite_installer::(anonymous namespace)::Clang(int)", "(anonymous namespace)::Clang"},
      {installer::StoreValueInRegistry(L"", 0), "installer::StoreValueInRegistry"},
      {WinMainName(), "WinMainName"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogFunctionName(c.pretty), c.expected) << c.pretty;
}

TEST(LogFunctionName, HandWrittenNamesPassThrough) {
  for (const char* name :
       {"wWinMain", "installer::StoreValueInRegistry", "virtual Installer::Download",
        "static InstallUACUtil::IsUserAnAdminGroup", "BrandPackageInfo::ApplyBrandInfo",
        "(anonymous namespace)::GetProcessToken", "install_util::(anonymous namespace)::ReadAllBytesFromFile"}) {
    EXPECT_EQ(LogFunctionName(name), name);
  }
  EXPECT_EQ(LogFunctionName(""), "");
  // A calling convention, a return type holding a nested template, and the lite_installer:: prefix
  // are all removed; a conversion operator keeps 'operator bool' as its name.
  EXPECT_EQ(LogFunctionName("int __stdcall wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)"), "wWinMain");
  EXPECT_EQ(LogFunctionName("std::map<int, std::basic_string<char> > lite_installer::Get()"), "Get");
  EXPECT_EQ(LogFunctionName("lite_installer::Foo::operator bool() const"), "Foo::operator bool");
}

}  // namespace
}  // namespace base
