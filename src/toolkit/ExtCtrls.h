// TTimer and TTrayIcon (the notification-area icon with balloons and a pop-up menu).
#pragma once

#include "fsutil/Component.h"
#include "toolkit/Events.h"
#include "fsutil/Handles.h"

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>

namespace tk {

// Only declared here; TTrayIcon stores a pointer to one.
class TPopupMenu;

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner = nullptr);
  ~TTimer() override;
  std::wstring ClassName() const override { return L"TTimer"; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  UINT Interval() const { return FInterval; }
  void SetInterval(UINT value);
  TNotifyEvent OnTimer() const { return FOnTimer; }
  void SetOnTimer(TNotifyEvent h);

 private:
  // A static callback receives no object, only the timer id, which is the value kept in FTimerId.
  static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD);
  void Update();
  bool FEnabled = true;
  UINT FInterval = 1000;
  UINT_PTR FTimerId = 0;
  TNotifyEvent FOnTimer;
};

// Each value equals the shell's matching NIIF_ constant, so it can go into a balloon's flags
// unchanged.
enum TBalloonFlags { bfNone = NIIF_NONE, bfInfo = NIIF_INFO, bfWarning = NIIF_WARNING, bfError = NIIF_ERROR };

class TTrayIcon : public TComponent {
 public:
  explicit TTrayIcon(TComponent* AOwner = nullptr);
  ~TTrayIcon() override;
  std::wstring ClassName() const override { return L"TTrayIcon"; }

  // The icon is copied; the caller keeps its own.
  void SetIcon(HICON icon);
  const std::wstring& Hint() const { return FHint; }
  void SetHint(const std::wstring& value);
  const std::wstring& BalloonTitle() const { return FBalloonTitle; }
  void SetBalloonTitle(const std::wstring& value) { FBalloonTitle = value; }
  const std::wstring& BalloonHint() const { return FBalloonHint; }
  void SetBalloonHint(const std::wstring& value) { FBalloonHint = value; }
  TBalloonFlags BalloonFlags() const { return FBalloonFlags; }
  void SetBalloonFlags(TBalloonFlags value) { FBalloonFlags = value; }
  void ShowBalloonHint();
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* menu) { FPopupMenu = menu; }
  TNotifyEvent OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent h) { FOnClick = std::move(h); }
  // The window FWindow, not a TWinControl handle.
  HWND Handle() const { return FWindow; }

  // Replaces Shell_NotifyIconW for every tray icon (tests record the calls); nullptr restores it.
  using TNotifyFunction = std::function<BOOL(DWORD message, const NOTIFYICONDATAW& data)>;
  // Static: one function for all tray icons at once.
  static void SetNotifyFunction(TNotifyFunction f);

 private:
  // Static, so it gets only the window handle and must find the TTrayIcon from that.
  static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Notify(DWORD message, UINT flags);
  void Refresh();

  HWND FWindow = nullptr;
  // Owns the copy that SetIcon makes.
  UniqueIcon FIcon;
  std::wstring FHint;
  std::wstring FBalloonTitle;
  std::wstring FBalloonHint;
  TBalloonFlags FBalloonFlags = bfNone;
  bool FVisible = false;
  bool FAdded = false;
  // Not owned; stored as given to SetPopupMenu.
  TPopupMenu* FPopupMenu = nullptr;
  TNotifyEvent FOnClick;
};

}  // namespace tk
