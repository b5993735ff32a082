#pragma once
// Desktop services that do not belong to a movie: the clock, host facts, the alert
// sound, the clipboard, the main event loop's timers, transfers and files.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/files.h"
#include "host/imaging.h"
#include "host/printing.h"
#include "host/transfer.h"
#include "platform/dates.h"
#include "platform/quickdraw.h"

namespace pelo::host {

class Clock {
 public:
  virtual ~Clock() = default;
  // Ticks of 1/60 s since start-up; wraps around as an unsigned 32-bit count.
  virtual uint32_t Ticks() const = 0;
  // Seconds since midnight, 1 January 1904, local time.
  virtual uint32_t SecondsSince1904() const = 0;
};

class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  virtual int32_t ProcessorSpeedMHz() const = 0;
  // Free bytes of the default volume, or nothing when the volume cannot be asked.
  virtual std::optional<uint64_t> FreeDiskBytes() const = 0;
  // The name of the process that hosts the component, or nothing when it cannot be asked.
  virtual std::optional<std::string> HostProcessName() const = 0;
  virtual int32_t SystemScriptLanguage() const = 0;
  virtual void Beep() = 0;
  // The area of the main screen that windows may take, in global coordinates; nothing
  // when it cannot be asked.
  virtual std::optional<platform::Rect> MainScreenArea() const { return std::nullopt; }
  // The user's conventions for dates and times, and the time zone.
  virtual platform::DateConventions DateConventions() const { return {"en_US_POSIX", "Etc/UTC"}; }
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual bool HoldsText() const = 0;
  virtual std::optional<std::string> Text() const = 0;
  virtual void Clear() = 0;
  virtual void PutText(std::string_view text) = 0;
};

class EventLoop {
 public:
  using TimerID = uint64_t;
  virtual ~EventLoop() = default;
  // A repeating timer: first firing after firstDelay seconds, then every interval seconds.
  virtual TimerID InstallTimer(double firstDelay, double interval, std::function<void()> fire) = 0;
  virtual void RemoveTimer(TimerID timer) = 0;
};

// Everything the host offers an instance beyond its movies.
class Host {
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
  virtual Clock& GetClock() = 0;
  virtual SystemInfo& GetSystemInfo() = 0;
  virtual Clipboard& GetClipboard() = 0;
  virtual EventLoop& GetEventLoop() = 0;
};

// The component instance as the runtime's component manager sees it: it keeps the
// instance's globals, which the component makes at open, and hands them back with every
// call.
class ComponentInstance {
 public:
  virtual ~ComponentInstance() = default;
  virtual void SetGlobals(void* globals) = 0;
  virtual Host& GetHost() = 0;
};

}  // namespace pelo::host
