// The network library's log: ACE's logger configured once per session object,
// writing to standard error and to a file in the folder "log" below the
// current directory, named after the moment the object was constructed.
//
// ACE keeps a logger per thread. The thread that builds the log and the
// threads ACE starts from it write to the file; any other thread (a client
// thread making a request) reaches the file only inside a ThreadScope.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

class LogSetup {
 public:
  // Where the time comes from; tests pass a fixed clock.
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Reads the time and opens the logger for standard error only, under the
  // program name "qvr".
  explicit LogSetup(Clock clock = {});
  ~LogSetup();
  LogSetup(const LogSetup&) = delete;
  LogSetup& operator=(const LogSetup&) = delete;

  void set_program_name(const std::string& name);
  // Stores the mask and makes it the logger's process-wide priority mask.
  void set_priority_mask(int mask);
  // Opens "log/<program name><date text>.out" for appending (created with
  // mode 0600, an existing one set to 0600) and adds it to the logger's
  // outputs. A symbolic link, or anything but a regular file of the user, in
  // the file's place is refused (and logged). 0, or -1 when the file cannot
  // be opened or is refused: the logger then writes to standard error only.
  // The file holds at most 64 MiB (what it held before counts): the lines
  // that would pass that go on in the next part, "log/<name><date text>_<n>
  // .out". Once the file is open, and at each new part, the oldest files in
  // its folder go (LogFolder.h).
  int open_file();
  // Removes the file from the logger's outputs and closes it.
  void close_file();
  // Adds standard error to the logger's outputs.
  void echo_to_stderr();

  // "log/" + program name + "%d%d%d_%d%d%d" of the date and time (no padding)
  // + ".out": 2 June 2005, 04:13:03 gives "log/qvr200562_4133.out".
  static std::string make_file_name(const std::string& programName, int year, int month, int day, int hour,
                                    int minute, int second);

  const std::string& file_name() const { return fileName; }
  int priority_mask() const { return priorityMask; }

  // Gives the calling thread's logger this log's outputs (the file, and
  // standard error when it is echoed) for the scope's life, and restores the
  // thread's own outputs afterwards.
  class ThreadScope {
   public:
    explicit ThreadScope(const LogSetup& log);
    ~ThreadScope();
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

   private:
    unsigned long flags_ = 0;
    std::ostream* stream_ = nullptr;
  };

 private:
  void read_time();

  std::string fileName;
  std::string programName;
  int priorityMask = 0;
  int day = 0, month = 0, year = 0;
  int hour = 0, minute = 0, second = 0, microsecond = 0;
  std::unique_ptr<std::ostream> logStream;
  bool echo = false;  // lines are copied to standard error
  Clock clock_;
};
