// Registry keys: overwrite every value, then delete the key with everything below it.
#include "engine/ShredRegistry.h"

#include "engine/Shredder.h"
#include "fsutil/Text.h"
#include "fsutil/Handles.h"

#include <stdexcept>
#include <vector>

// Compares the start of the key, case-sensitively, with each abbreviated root in turn, trailing
// backslash included, and splits it into root, matched prefix and remaining path; for example
// "HKCU\\Software\\X" gives HKEY_CURRENT_USER, "HKCU\\" and "Software\\X", while "hkcu\\..."
// matches nothing and yields nullopt.
std::optional<TRegKeyTarget> ResolveRegKey(const std::wstring& key) {
  struct Prefix { const wchar_t* text; HKEY root; };
  static const Prefix kPrefixes[] = {
      {L"HKCR\\", HKEY_CLASSES_ROOT}, {L"HKCU\\", HKEY_CURRENT_USER}, {L"HKLM\\", HKEY_LOCAL_MACHINE},
      {L"HKU \\", HKEY_USERS},        {L"HKU\\", HKEY_USERS},         {L"HKCC\\", HKEY_CURRENT_CONFIG},
      {L"HKDD\\", HKEY_DYN_DATA},
  };
  for (const Prefix& p : kPrefixes) {
    const std::wstring prefix = p.text;
    // The matched prefix is kept so DestroyRegKey can rebuild a full key string for each subkey
    // and resolve it again.
    if (key.compare(0, prefix.size(), prefix) == 0) return TRegKeyTarget{p.root, prefix, key.substr(prefix.size())};
  }
  return std::nullopt;
}

namespace {

// Throws on the first failed write, which stops OverwriteRegValues and propagates out of
// DestroyRegKey before RegDeleteTreeW runs.
void SetValue(HKEY key, const std::wstring& name, DWORD type, const void* data, DWORD size) {
  if (::RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS)
    throw std::runtime_error("Failed to set data for '" + fsutil::ToUtf8(name) + "'");
}

}  // namespace

void OverwriteRegValues(HKEY key) {
  // Names are gathered first and written afterwards, since changing a key's values while
  // enumerating it by index is not supported by the registry API.
  std::vector<std::wstring> names;
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    // Reset on every iteration because RegEnumValueW overwrites it with the name's length; any
    // failure, including ERROR_NO_MORE_ITEMS, ends the listing.
    DWORD length = 16384;
    if (::RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  for (const auto& name : names) {
    DWORD type = 0, size = 0;
    // Queries only the type and the byte size; a value that vanished since it was listed is
    // skipped.
    if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) continue;
    switch (type) {
      case REG_SZ:
      case REG_EXPAND_SZ: {
        // As many spaces as the stored bytes less one; an empty value stays empty.
        const std::wstring spaces(size > 0 ? size - 1 : 0, L' ');
        // The byte size is used as a character count: 8 stored bytes give 7 spaces plus the
        // terminator, written as 16 bytes.
        SetValue(key, name, type, spaces.c_str(), static_cast<DWORD>((spaces.size() + 1) * sizeof(wchar_t)));
        break;
      }
      case REG_DWORD: {
        const DWORD zero = 0;
        SetValue(key, name, REG_DWORD, &zero, sizeof(zero));
        break;
      }
      case REG_BINARY: {
        // Same byte count, every byte 0xFF; a zero-length value is written back with zero length.
        const std::vector<BYTE> ones(size, 0xFF);
        SetValue(key, name, REG_BINARY, ones.data(), size);
        break;
      }
      // Other types are not overwritten here and go only when the tree is deleted.
      default:
        break;
    }
  }
}

// Depth-first: lists this key's subkeys, overwrites and flushes its values, recurses into each
// child, then deletes the whole tree.
void TShredder::DestroyRegKey(const std::wstring& key) {
  const auto target = ResolveRegKey(key);
  // An unknown root would address some unrelated key; an empty path, a whole hive.
  if (!target || target->path.empty()) return;
  std::vector<std::wstring> subKeys;
  {
    // The scope closes the handle before recursing and deleting; if opening fails, nothing is
    // overwritten, yet deletion is still attempted.
    tk::UniqueRegKey opened;
    if (::RegOpenKeyExW(target->root, target->path.c_str(), 0, KEY_READ | KEY_WRITE, opened.Put()) ==
        ERROR_SUCCESS) {
      for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        if (::RegEnumKeyExW(opened.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
          break;
        subKeys.emplace_back(name, length);
      }
      OverwriteRegValues(opened.Get());
      ::RegFlushKey(opened.Get());
    }
  }
  for (const auto& sub : subKeys) DestroyRegKey(target->prefix + target->path + L"\\" + sub);
  ::RegDeleteTreeW(target->root, target->path.c_str());
}
