// TSingleInstance: one running instance; a second start hands its parameters to the first one
// (one copy-data message), asks it to come to the front, and ends.
#pragma once

#include "toolkit/Forms.h"
#include "fsutil/Handles.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Names other instances rely on: they must never change.
inline constexpr wchar_t kInstanceMutexName[] = L"My_Unique_Application_Mutex_Name";
inline constexpr wchar_t kEnsureRestoreMessageName[] = L"USINGLEINST_ENSURERESTORE";
// How long a start that finds the mutex held waits for the holder's window.
inline constexpr DWORD kHandOverWaitMs = 10000;

using TSingleInstanceParamHandler = std::function<void(const std::wstring& Param)>;

// A window message with its parameters and result.
struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};

// The parameters of a command line after the program name: blanks and control characters
// separate them, double quotes group and are dropped, an empty pair of quotes at the start of
// a parameter is skipped, and the list ends at the first empty parameter.
std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine);

class TSingleInstance {
 public:
  TSingleInstance();
  virtual ~TSingleInstance();

  virtual std::wstring MainWindowClassName() const { return L"SingleInst.MainWdw"; }
  virtual uint32_t CopyDataSignature() const { return 0; }
  // The windows a running instance receives in, of the class MainWindowClassName: its main
  // windows first, then the message-only windows that listen while it starts.
  virtual std::vector<HWND> RunningInstanceWindows() const;
  // Sends the parameters (an empty list too); true when the window took them, which tells a
  // window of ours from another program's window of the same class.
  virtual bool ForwardParameters(HWND wnd) const;
  virtual void BringAppToFront(HWND Wdw);
  virtual void ReceiveParameters(TMessage& Msg);

  // Gives the main window the class name by which a second instance finds it.
  void CreateParams(tk::TCreateParams& Params) const;
  // The main window calls this first for every message; true when it was handled here.
  bool HandleMessages(HWND Wdw, TMessage& Msg);
  // True when this instance should start; false when it handed over to a running one.
  bool CanStartApp();
  // For a start that found the mutex held: waits up to timeoutMs for a window of the holder and
  // hands over to it (false: end now). True when this process should start after all: the
  // mutex came free and `mutex` now owns it, or no window took the parameters in time and the
  // holder is someone else (`mutex` is then empty).
  bool CanStartAfterWaiting(tk::UniqueKernelHandle& mutex, DWORD timeoutMs);

  // A message-only window of the main window's class that takes hand-overs from the moment
  // this instance has passed the gate, before its main window exists.
  void OpenReceiver();
  void CloseReceiver();
  HWND ReceiverHandle() const;

  const TSingleInstanceParamHandler& OnProcessParam() const { return FOnProcessParam; }
  // Parameters that arrived while no handler was set go to the new handler first, in order.
  void SetOnProcessParam(TSingleInstanceParamHandler h);

  // The parameters to hand over; this process's own command line by default.
  void SetParameters(std::vector<std::wstring> params) { FParameters = std::move(params); }
  const std::vector<std::wstring>& Parameters() const { return FParameters; }

 protected:
  bool HandOverToRunningInstance(HWND wnd);

 private:
  TSingleInstanceParamHandler FOnProcessParam;
  UINT FEnsureRestoreMsg;
  std::vector<std::wstring> FParameters;
  std::vector<std::wstring> FHeldParameters;  // arrived before a handler was set
  class TReceiverWindow;
  std::unique_ptr<TReceiverWindow> FReceiver;
};

// The one manager of the process, of the class last named with UseSingleInstanceClass.
TSingleInstance& SingleInstanceManager();
void UseSingleInstanceClass(std::function<std::unique_ptr<TSingleInstance>()> factory);
template <typename T>
void UseSingleInstanceClass() {
  UseSingleInstanceClass([] { return std::unique_ptr<TSingleInstance>(new T()); });
}

// The start-up gate: true when this process starts, false when it handed over to a running
// instance and must end with exit code 0. A start that finds the mutex held waits for the
// holder's window; if none takes the parameters in time it starts all the same, so another
// program holding a mutex of that name blocks nothing. A starting process holds `mutex` (when
// it could get it) and listens for hand-overs at once (OpenReceiver).
bool PassSingleInstanceGate(tk::UniqueKernelHandle& mutex, DWORD waitMs = kHandOverWaitMs);
