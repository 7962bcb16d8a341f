/*
 * Converts between the installer's wide strings and the fixed UTF-16 slots of the shared
 * DelayedParams block, checks that values fit, describes them for the log, stores them, and turns
 * a block back into setup switches. StoreDelayedParams checks every value with DelayedParamsFit
 * before writing, so a write changes either all slots or none. ApplyDelayedParams reads each slot
 * through ReadSlot, which never reads past the slot's end, and filters paths and times before they
 * become switches. Nothing here reads or writes setup_error_kind.
 */
#include "lite_installer/elevation/delayed_params.h"

#include <algorithm>
#include <cstring>

#include "base/utf_string.h"
#include "lite_installer/command_line.h"
#include "lite_installer/elevation/local_file_path.h"
#include "lite_installer/switches.h"

namespace lite_installer {

namespace {

// The UTF-16 form of |text|. Where wide strings are UTF-32, characters beyond the basic plane
// become surrogate pairs, so lengths count what the slot holds.
std::u16string ToUtf16(const std::wstring& text) {
  std::u16string utf16;
  utf16.reserve(text.size());
  for (wchar_t c : text) {
    const uint32_t code = static_cast<uint32_t>(c);
    // Only where wchar_t is wider than UTF-16 are characters split into pairs; for example 0x1F600
    // gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    if (sizeof(wchar_t) > 2 && code > 0xFFFF && code <= 0x10FFFF) {
      utf16.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      utf16.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      // With a 16-bit wchar_t the text is already UTF-16, so each unit, a surrogate half included,
      // is copied unchanged.
      utf16.push_back(static_cast<char16_t>(code));
    }
  }
  return utf16;
}

// The text of a slot: up to its first zero, never beyond its end, whatever another process left in it.
template <size_t kCapacity>
std::wstring ReadSlot(const char16_t (&slot)[kCapacity]) {
  // std::find returns slot + kCapacity when there is no zero, so an unterminated slot yields
  // kCapacity units and nothing beyond them.
  const char16_t* end = std::find(slot, slot + kCapacity, u'\0');
  std::wstring text;
  text.reserve(static_cast<size_t>(end - slot));
  for (const char16_t* p = slot; p != end; ++p) {
    const uint32_t code = *p;
    // Only a high surrogate followed by a low one inside the text is joined, e.g. 0xD83D, 0xDE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone half passes through as one unit.
    if (sizeof(wchar_t) > 2 && code >= 0xD800 && code <= 0xDBFF && p + 1 != end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      text.push_back(static_cast<wchar_t>(0x10000 + ((code - 0xD800) << 10) + (p[1] - 0xDC00)));
      ++p;
    } else {
      text.push_back(static_cast<wchar_t>(code));
    }
  }
  return text;
}

template <size_t kCapacity>
void WriteSlot(const std::u16string& text, char16_t (&slot)[kCapacity]) {
  // Requires text.size() < kCapacity, which DelayedParamsFit establishes first, so the zero lands
  // inside the slot. Units of an older, longer text past the zero remain but ReadSlot stops before
  // them.
  std::copy(text.begin(), text.end(), slot);
  slot[text.size()] = u'\0';
}

// A slot holds one character more than the longest text it admits: the terminating zero.
bool Fits(const std::wstring& text, size_t capacity) { return ToUtf16(text).size() < capacity; }

}  // namespace

bool DelayedParamsFit(const DelayedParamsValues& values) {
  const std::wstring* const paths[] = {
      &values.archive_path,
      &values.clids_path,
      &values.icon_path,
      &values.installer_data_path,
      &values.brand_package_path,
      &values.partner_package_path,
      &values.partner_package_override_path,
  };
  // The first path that does not fit ends the check; the seven paths share one capacity and the
  // two times another.
  for (const std::wstring* path : paths) {
    if (!Fits(*path, kDelayedPathCapacity)) return false;
  }
  return Fits(values.download_time, kDelayedTimeCapacity) && Fits(values.start_time, kDelayedTimeCapacity);
}

std::string DescribeDelayedParams(const DelayedParamsValues& values) {
  const std::pair<const char*, const std::wstring*> texts[] = {
      {" browser_arc_path=", &values.archive_path},
      {" clids_file_path=", &values.clids_path},
      {" korvel_website_icon_file_path=", &values.icon_path},
      {" installer_data_path=", &values.installer_data_path},
      {" brand_package_path=", &values.brand_package_path},
      {" partner_package_path=", &values.partner_package_path},
      {" partner_package_override_path=", &values.partner_package_override_path},
      {" histogram_download_time=", &values.download_time},
      {" histogram_full_time=", &values.start_time},
  };
  std::string text;
  // Each label starts with a space, so the description begins with one, ready to follow a log
  // message.
  for (const auto& [label, value] : texts) text.append(label).append(base::WideToUtf8(*value));
  // std::to_string receives the uint8_t promoted to an integer, so a flag prints as digits such as
  // "1", not as a character.
  text.append(" send_statistics=").append(std::to_string(values.send_statistics));
  text.append(" make_default=").append(std::to_string(values.make_default));
  text.append(" install_kvpin=").append(std::to_string(values.install_kvpin));
  return text;
}

bool StoreDelayedParams(const DelayedParamsValues& values, DelayedParams* block) {
  // Checking everything before the first write keeps the block unchanged on failure; writing first
  // would leave earlier slots overwritten when a later value is too long.
  if (!DelayedParamsFit(values)) return false;
  WriteSlot(ToUtf16(values.archive_path), block->archive_path);
  WriteSlot(ToUtf16(values.clids_path), block->clids_path);
  WriteSlot(ToUtf16(values.icon_path), block->icon_path);
  WriteSlot(ToUtf16(values.installer_data_path), block->installer_data_path);
  WriteSlot(ToUtf16(values.brand_package_path), block->brand_package_path);
  WriteSlot(ToUtf16(values.partner_package_path), block->partner_package_path);
  WriteSlot(ToUtf16(values.partner_package_override_path), block->partner_package_override_path);
  WriteSlot(ToUtf16(values.download_time), block->download_time);
  WriteSlot(ToUtf16(values.start_time), block->start_time);
  block->send_statistics = values.send_statistics;
  block->make_default = values.make_default;
  block->install_kvpin = values.install_kvpin;
  return true;
}

void ApplyDelayedParams(const DelayedParams& block, const FileHasContent& icon_has_content, CommandLine* command_line) {
  // The archive becomes the program whatever it is: the copy refuses anything but a verified local
  // file before it runs it.
  const std::wstring archive_path = ReadSlot(block.archive_path);
  // An empty slot leaves the program the command line already had.
  if (!archive_path.empty()) command_line->SetProgram(archive_path);

  // Whoever can map this file's image can write the block, so every other path is handed to setup
  // (which runs elevated) only when it is a plain local file path, and the times only when they are
  // (signed) decimal numbers.
  const auto local_path = [](const char16_t(&slot)[kDelayedPathCapacity]) {
    std::wstring path = ReadSlot(slot);
    return IsPlainLocalFilePath(path) ? path : std::wstring();
  };
  const auto number = [](const char16_t(&slot)[kDelayedTimeCapacity]) {
    std::wstring text = ReadSlot(slot);
    // A leading minus is allowed, so "-12" passes, while "", "-" and "+5" become empty and are
    // left out.
    const size_t digits_from = (!text.empty() && text[0] == L'-') ? 1 : 0;
    const bool decimal = text.size() > digits_from && std::all_of(text.begin() + digits_from, text.end(),
                                                                  [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    return decimal ? text : std::wstring();
  };

  const std::wstring installer_data_path = local_path(block.installer_data_path);
  if (!installer_data_path.empty()) command_line->AppendSwitchNative(switches::kInstallerData, installer_data_path);
  const std::wstring clids_path = local_path(block.clids_path);
  if (!clids_path.empty()) command_line->AppendSwitchNative(switches::kClidsFile, clids_path);
  const std::wstring icon_path = local_path(block.icon_path);
  // The content check runs only on a path that already passed the local-path filter.
  if (!icon_path.empty() && icon_has_content(icon_path)) {
    command_line->AppendSwitchNative(switches::kKorvelWebsiteIconFile, icon_path);
  }

  const std::pair<const char*, std::wstring> optional[] = {
      {switches::kBrandPackage, local_path(block.brand_package_path)},
      {switches::kPartnerPackage, local_path(block.partner_package_path)},
      {switches::kOverridePartnerPackage, local_path(block.partner_package_override_path)},
      {switches::kInstallStartTimeNoUac, number(block.start_time)},
  };
  for (const auto& [name, value] : optional) {
    if (!value.empty()) command_line->AppendSwitchNative(name, value);
  }

  // Any nonzero byte sets the switch and zero removes it.
  command_line->SetOrRemoveSwitch(switches::kSendStatistics, block.send_statistics != 0);
  command_line->SetOrRemoveSwitch(switches::kMakeBrowserDefaultAfterImport, block.make_default != 0);
  // Inverted: a zero install_kvpin sets the disabling switch.
  command_line->SetOrRemoveSwitch(switches::kDisableKvpin, block.install_kvpin == 0);
  // Unlike the start time, which goes through the optional list, this switch is added even when
  // the slot is empty or not a number.
  command_line->AppendSwitchNative(switches::kHistogramDownloadTime, number(block.download_time));
}

}  // namespace lite_installer
