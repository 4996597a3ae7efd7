// Confirmation dialog shown for paths handed over from Explorer: it names what "&Yes" destroys.
#pragma once

#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"

#include <cstdint>
#include <string>
#include <vector>

// The lines that name the entries under the question: "name (folder)" for each of them.
std::vector<std::wstring> AskedEntryLines(const std::vector<std::wstring>& paths);
// Bytes in the files, and in everything inside the folders (links are not followed).
int64_t TotalSizeOf(const std::vector<std::wstring>& paths);

class TConfirmDialog : public tk::TForm {
 public:
  explicit TConfirmDialog(tk::TComponent* AOwner);
  std::wstring ClassName() const override { return L"TConfirmDialog"; }

  // Lines the list shows at once; it scrolls for more.
  static constexpr size_t kNamedEntries = 10;

  tk::TLabel* questionLabel;
  tk::TListBox* entryList;  // what "&Yes" destroys
  tk::TLabel* totalLabel;   // "Total size: 1.5 MB"
  tk::TButton *yesButton, *noButton;

  // Names the paths under the question and fits the dialog to them.
  void SetPaths(const std::vector<std::wstring>& paths);
  const std::vector<std::wstring>& Paths() const { return FPaths; }

  void FormShow(tk::TComponent* Sender);
  void OnYesClick(tk::TComponent* Sender);
  void OnNoClick(tk::TComponent* Sender);

 private:
  // The folder part of a line shortened with an ellipsis so that the line fits the list.
  std::wstring FittedLine(const std::wstring& name, const std::wstring& folder) const;
  std::vector<std::wstring> FPaths;
};

extern TConfirmDialog* ConfirmDialog;
