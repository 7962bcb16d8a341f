/*
 * Reads the trust list out of the archive itself and checks the archive against it with one
 * verifier.
 */
#include "lite_installer/install/verify_setup_archive_win.h"

#include "install_util/trust_verifier_win.h"

namespace lite_installer {

bool VerifySetupArchive(const std::wstring& path) {
  const install_util::KorvelTrustVerifier verifier(install_util::KorvelTrustVerifier::GetTrustJsonFromModule(path));
  return verifier.VerifyModule(path, /*is_prevents_net_usage=*/false);
}

}  // namespace lite_installer
