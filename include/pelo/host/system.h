#pragma once
// Desktop services that do not belong to a movie: the clock, host facts, the alert
// sound, the clipboard, the main event loop's timers, transfers and files.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pelo/export.h"
#include "pelo/host/files.h"
#include "pelo/host/imaging.h"
#include "pelo/host/printing.h"
#include "pelo/host/transfer.h"
#include "pelo/platform/dates.h"
#include "pelo/platform/quickdraw.h"

namespace pelo::host {

class PELO_API Clock {
 public:
  virtual ~Clock() = default;
  // Ticks of 1/60 s since start-up; wraps around as an unsigned 32-bit count.
  virtual uint32_t Ticks() const = 0;
  // Seconds since midnight, 1 January 1904, local time.
  virtual uint32_t SecondsSince1904() const = 0;
};

// Each query has an answer for a host that cannot be asked: 0, nothing, English.
class PELO_API SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  virtual int32_t ProcessorSpeedMHz() const { return 0; }
  // Free bytes of the default volume, or nothing when the volume cannot be asked.
  virtual std::optional<uint64_t> FreeDiskBytes() const { return std::nullopt; }
  // The name of the process that hosts the component, or nothing when it cannot be asked.
  virtual std::optional<std::string> HostProcessName() const { return std::nullopt; }
  virtual int32_t SystemScriptLanguage() const { return 0; }  // the runtime's language code
  virtual void Beep() {}
  // The area of the main screen that windows may take, in global coordinates; nothing
  // when it cannot be asked.
  virtual std::optional<platform::Rect> MainScreenArea() const { return std::nullopt; }
  // The user's conventions for dates and times, and the time zone.
  virtual platform::DateConventions DateConventions() const { return {"en_US_POSIX", "Etc/UTC"}; }
};

// A host without a clipboard holds no text and drops what is put there.
class PELO_API Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual bool HoldsText() const { return false; }
  virtual std::optional<std::string> Text() const { return std::nullopt; }
  virtual void Clear() {}
  virtual void PutText(std::string_view /*text*/) {}
};

// The main event loop's timers. A host without an event loop never fires one: events
// and print jobs then never run, and a transfer moves only when its URL's status is asked.
class PELO_API EventLoop {
 public:
  using TimerID = uint64_t;
  virtual ~EventLoop() = default;
  // A repeating timer: first firing after firstDelay seconds, then every interval seconds.
  virtual TimerID InstallTimer(double /*firstDelay*/, double /*interval*/, std::function<void()> /*fire*/) {
    return 0;
  }
  virtual void RemoveTimer(TimerID /*timer*/) {}
};

// Everything the host offers an instance beyond its movies.
class PELO_API Host {
 public:
  virtual ~Host() = default;
  // How much memory an instance's objects may hold; nothing leaves the component's own
  // default.
  virtual std::optional<uint64_t> MemoryBudget() const { return std::nullopt; }
  // The folder that keeps the user's preferences, the cookie file among them; nothing when
  // there is none. The host creates it when missing.
  virtual std::optional<std::filesystem::path> PreferencesFolder() { return std::nullopt; }
  // Offscreens and drawing; a host without any answers every request with nothing.
  virtual Imaging& GetImaging() {
    static Imaging none;
    return none;
  }
  // Downloads and the desktop's files; a host without them refuses every transfer and
  // has no folders, volumes or dialogs.
  virtual TransferService& GetTransfers() {
    static TransferService none;
    return none;
  }
  virtual FileServices& GetFileServices() {
    static FileServices none;
    return none;
  }
  // Print sessions; a host that cannot print answers every request with nothing.
  virtual Printing& GetPrinting() {
    static Printing none;
    return none;
  }
  // The one service every host gives.
  virtual Clock& GetClock() = 0;
  virtual SystemInfo& GetSystemInfo() {
    static SystemInfo none;
    return none;
  }
  virtual Clipboard& GetClipboard() {
    static Clipboard none;
    return none;
  }
  virtual EventLoop& GetEventLoop() {
    static EventLoop none;
    return none;
  }
};

// The component instance as the runtime's component manager sees it: it keeps the
// instance's globals, which the component makes at open, and hands them back with every
// call.
class PELO_API ComponentInstance {
 public:
  virtual ~ComponentInstance() = default;
  virtual void SetGlobals(void* globals) = 0;
  virtual Host& GetHost() = 0;
};

}  // namespace pelo::host
