// TSettingsFile: remembers the input controls of one form in the per-user settings file
// (<local application data>\Tamberlock\settings.ini, one section per form, one key per control).
#pragma once

#include "settings/IniAccessor.h"

#include <memory>
#include <string>

namespace tk {
class TForm;
}

enum TSettingsTransfer { stLoad, stSave };

// A shell special folder by number (28: the local application-data folder); empty on failure.
std::wstring SpecialFolderPath(int folder);

class TSettingsFile {
 public:
  // The parameter takes no part: the file is always the one in the data folder.
  explicit TSettingsFile(const std::wstring& pfilename = std::wstring());
  virtual ~TSettingsFile() = default;

  void SetForm(tk::TForm* pForm) { form = pForm; }
  // stLoad loads the file into the controls, stSave writes the controls into the file. Check boxes
  // changed by a load run their OnClick; combo boxes do not run OnChange. A refused write
  // raises EIniFileError and stops the save there.
  void Transfer(TSettingsTransfer Command);

  const std::wstring& FileName() const { return filename; }
  // Class names that are never stored (a substring test).
  const std::wstring& Excluded() const { return excludedClasses; }

 private:
  std::wstring filename;
  tk::TForm* form = nullptr;
  std::unique_ptr<TIniAccessor> config;
  std::wstring excludedClasses = L"TLabel, TButton";
};
