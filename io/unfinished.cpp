// Removing a run's unfinished files on a signal.
#include "unfinished.hpp"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace tessel {

namespace {

struct Unfinished {
  std::recursive_mutex lock;
  std::unordered_map<std::string, int> paths;  // how many objects list each path
};

// Never destroyed: a signal may come while the process runs its exit.
Unfinished& unfinished() {
  static Unfinished* const listed = new Unfinished;
  return *listed;
}

sigset_t endingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
  return signals;
}

[[noreturn]] void removeAndEnd(int signal) {
  Unfinished& listed = unfinished();
  listed.lock.lock();  // held until the process ends
  for (const auto& [path, count] : listed.paths) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  // The signal again, now with its default action, on this thread, where it
  // is no longer blocked: the process ends as that signal ends it.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace

void removeUnfinishedOnSignals() {
  const sigset_t signals = endingSignals();
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  unfinished();
  std::thread([signals] {
    int signal = 0;
    while (::sigwait(&signals, &signal) != 0) {
    }
    removeAndEnd(signal);
  }).detach();
}

void UnfinishedPath::list(std::string path) {
  release();
  Unfinished& listed = unfinished();
  const std::lock_guard<std::recursive_mutex> hold(listed.lock);
  path_ = std::move(path);
  ++listed.paths[path_];
  listed_ = true;
}

void UnfinishedPath::release() {
  if (!listed_) return;
  Unfinished& listed = unfinished();
  const std::lock_guard<std::recursive_mutex> hold(listed.lock);
  const auto entry = listed.paths.find(path_);
  if (entry != listed.paths.end() && --entry->second == 0) listed.paths.erase(entry);
  listed_ = false;
}

SignalsWait::SignalsWait() { unfinished().lock.lock(); }

SignalsWait::~SignalsWait() { unfinished().lock.unlock(); }

}  // namespace tessel
