// How a long engine operation reports its progress and learns that it should stop. The
// progress window is one implementation; a console line is another; the engine itself never
// needs a window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TShredProgress {
 public:
  virtual ~TShredProgress() = default;
  // What is being done ("Tamberlock (Gutmann pass 3/35) C:\x.txt"), and a line below it.
  virtual void SetTitle(const std::wstring& title) = 0;
  virtual void SetStatusText(const std::wstring& text) = 0;
  // Bytes (or items) of the current step: its total, then how far it got.
  virtual void SetTotal(int64_t total) = 0;
  virtual int64_t Total() const = 0;
  virtual void SetDone(int64_t done) = 0;
  virtual int64_t Done() const = 0;
  virtual bool CancelRequested() const = 0;
  // A window shows itself only when the operation is not silent.
  virtual void Show() {}
  virtual void Hide() {}
  // Ready for the next operation: nothing done, no cancel pending.
  virtual void Reset() {}
  // Operations follow one another quickly (the entries of a job): a window may update its
  // title less often than it is set.
  virtual void SetInJob(bool) {}
  // A job of several entries: how many, and the bytes all their passes will write (0 when not
  // known); then which entry is in hand, by its path as the user knows it. A window shows the
  // whole job's progress from these; the steps of each entry still come through SetTotal and
  // SetDone, one pass at a time.
  virtual void BeginEntries(int /*count*/, int64_t /*bytes*/) {}
  virtual void StartEntry(int /*index*/, const std::wstring& /*path*/) {}
  virtual void EndEntries() {}
};

// A silent operation's progress: it counts and never asks to stop. No window at all.
class TSilentProgress : public TShredProgress {
 public:
  void SetTitle(const std::wstring&) override {}
  void SetStatusText(const std::wstring&) override {}
  void SetTotal(int64_t total) override { FTotal = total, FDone = 0; }
  int64_t Total() const override { return FTotal; }
  void SetDone(int64_t done) override { FDone = done; }
  int64_t Done() const override { return FDone; }
  bool CancelRequested() const override { return false; }

 private:
  int64_t FTotal = 0, FDone = 0;
};

// Hands every call on to a progress the caller owns (the console's line, say).
class TForwardedProgress : public TShredProgress {
 public:
  explicit TForwardedProgress(TShredProgress& target) : FTarget(target) {}
  void SetTitle(const std::wstring& title) override { FTarget.SetTitle(title); }
  void SetStatusText(const std::wstring& text) override { FTarget.SetStatusText(text); }
  void SetTotal(int64_t total) override { FTarget.SetTotal(total); }
  int64_t Total() const override { return FTarget.Total(); }
  void SetDone(int64_t done) override { FTarget.SetDone(done); }
  int64_t Done() const override { return FTarget.Done(); }
  bool CancelRequested() const override { return FTarget.CancelRequested(); }

 private:
  TShredProgress& FTarget;
};
