// Hosts have neither a registry nor an installer file with a tag; the host build carries the class
// for its parsing and queries, whose text comes from SetRawText.
#include "lite_installer/config/distrib_info_params.h"

namespace lite_installer {

bool DistribInfoParams::StoreToRegistry() const { return false; }

std::wstring DistribInfoParams::GetInstallerFilePath() const { return std::wstring(); }

}  // namespace lite_installer
