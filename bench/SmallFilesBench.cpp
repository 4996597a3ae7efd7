// Measures shredding many small files (1 KiB, one zero pass) as a job does it, against a bare
// loop doing the same system calls per file (open, write, flush, three renames through names
// like the engine's, truncate, set times, delete), alternating, and the job with its progress
// window shown against silent, each round in another order.
// Prints the median milliseconds per file and "ratio small-files <engine/bare>" and
// "ratio small-files-window <shown/silent>" (throughput ratios, the median of the rounds').
//   SmallFilesBench [files=300] [rounds=7] [folder=%TEMP%]
#include "BenchTiming.h"
#include "dialogs/DialogProgress.h"
#include "engine/Shredder.h"
#include "toolkit/Application.h"
#include "fsutil/Handles.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> MakeFiles(const std::wstring& folder, int count) {
  ::CreateDirectoryW(folder.c_str(), nullptr);
  std::vector<std::wstring> files;
  const std::string content(1024, 'x');
  for (int i = 0; i < count; ++i) {
    files.push_back(folder + L"\\file" + std::to_wstring(i) + L".txt");
    tk::UniqueKernelHandle h(::CreateFileW(files.back().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    ::WriteFile(h.Get(), content.data(), DWORD(content.size()), &written, nullptr);
  }
  return files;
}

double Bare(const std::vector<std::wstring>& files) {
  const std::vector<char> zeros(1024, 0);
  const double t = Seconds();
  for (const std::wstring& f : files) {
    {
      tk::UniqueKernelHandle h(::CreateFileW(f.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
      DWORD written = 0;
      ::WriteFile(h.Get(), zeros.data(), DWORD(zeros.size()), &written, nullptr);
      ::FlushFileBuffers(h.Get());
    }
    // The names a shredded file passes through: same length, then long, then one letter.
    const std::wstring folder = f.substr(0, f.rfind(L'\\') + 1);
    std::wstring scrambled = f.substr(folder.size());
    for (size_t i = 0; i + 4 < scrambled.size(); ++i) scrambled[i] = L'Q';
    const std::wstring a = folder + scrambled, b = TShredder::LongObscureName(folder), c = folder + L"a.";
    ::MoveFileW(f.c_str(), a.c_str());
    ::MoveFileW(a.c_str(), b.c_str());
    ::MoveFileW(b.c_str(), c.c_str());
    {
      tk::UniqueKernelHandle h(::CreateFileW(c.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      ::SetEndOfFile(h.Get());
      FILETIME ft{};
      ::SetFileTime(h.Get(), &ft, &ft, &ft);
    }
    ::DeleteFileW(c.c_str());
  }
  return Seconds() - t;
}

double Engine(TShredder& engine, const std::vector<std::wstring>& files, bool silent) {
  const double t = Seconds();
  {
    TShredJob job{engine};  // as the program's Start does
    for (const std::wstring& f : files) engine.DestroyFileOrDir(f, false, silent, false);
  }
  return Seconds() - t;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int count = argc > 1 ? std::max(1, _wtoi(argv[1])) : 300;
  const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 7;
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  const std::wstring base = argc > 3 ? std::wstring(argv[3]) : std::wstring(temp);
  const std::wstring folder = base + (base.back() == L'\\' ? L"" : L"\\") + L"tamberlock-small-files";
  tk::Application().Initialize();
  TShredder engine;
  engine.SetMethod(smZeros);
  TDialogProgress window;  // as the program gives its engine
  engine.SetProgress(&window);
  // Each round runs all three back to back, each round in another order, so that none of them
  // always comes first or last; the ratios are taken per round, so that a machine that slows
  // down for a while slows down both sides of a ratio.
  std::vector<double> bare, silent, shown, engineRatio, windowRatio;
  for (int r = 0; r < rounds; ++r) {
    double times[3] = {};
    for (int k = 0; k < 3; ++k) {
      const int which = (r + k) % 3;
      const std::vector<std::wstring> files = MakeFiles(folder, count);
      times[which] = which == 0 ? Bare(files) : Engine(engine, files, which == 1);
    }
    bare.push_back(times[0]);
    silent.push_back(times[1]);
    shown.push_back(times[2]);
    engineRatio.push_back(bare.back() / silent.back());
    windowRatio.push_back(silent.back() / shown.back());
  }
  ::RemoveDirectoryW(folder.c_str());
  const double perFile = 1000.0 / count;
  std::printf("%d files of 1 KiB, %d rounds: bare %.2f ms, silent %.2f ms, window shown %.2f ms per file\n", count,
              rounds, Median(bare) * perFile, Median(silent) * perFile, Median(shown) * perFile);
  std::printf("ratio small-files %.2f\n", Median(engineRatio));
  std::printf("ratio small-files-window %.2f\n", Median(windowRatio));
  return 0;
}
